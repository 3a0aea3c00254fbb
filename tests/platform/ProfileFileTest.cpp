// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ProfileFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>

#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "LineEnds.h"
#include "TempDir.h"

using namespace std::string_literals;
using platform::profileRead;
using platform::profileWrite;
namespace fs = std::filesystem;

namespace {

// Checks a reader and a writer of INI-style settings at two levels. The first tests treat
// profileRead and profileWrite as functions on text, comparing values or the full resulting text.
// The later ones go through the object from makeProfileFile to real files in a scratch folder,
// then look at bytes, inode, mode, owner, attributes and leftover names. The kLayouts table feeds
// two of those tests: its rows build a file arrangement and name the outcome a write must have
// there. Where a write must run as another user, under a size limit or be killed, a forked child
// does it and the parent inspects the disk.
const char* const kSettings =
    "; written by hand\n"
    "Orphan=before any section\n"
    "[Init]\n"
    "LANGDRIVER=LATINTB0\n"
    "  MaxBufSize \t=  2048  \n"
    "Quoted=\"  spaced  \"\n"
    "Single='x'\n"
    "Mismatched=\"x'\n"
    "LoneQuote=\"\n"
    "Empty=\n"
    ";Commented=1\n"
    "Dup=first\n"
    "dup=second\n"
    "NoEquals\n"
    "Inline=a ; not a comment\n"
    "Latin=caf\xe9\n"
    "Equals=a=b\n"
    "[ table ]\n"
    "TABLELEVEL=4\n"
    "[INIT]\n"
    "Later=only in the second Init\n"
    "[Last]\n"
    "NoFinalLineEnd=yes";

TEST(ProfileRead, FollowsTheProfileRules) {
  // Names match without regard to case or outer blanks, so " MAXBUFSIZE\t" finds the line "
  // MaxBufSize \t=  2048  " and gives "2048". One matching pair of quotes is stripped after the
  // outer blanks, which keeps the blanks inside "  spaced  ". A mismatched pair or a single quote
  // character is part of the value.
  const struct {
    const char* section;
    const char* key;
    // The default passed in is "ERROR", so a key that is missing can be told from "Empty=", which
    // is found and gives an empty string.
    std::string expected;
  } cases[] = {
      {"Init", "LANGDRIVER", "LATINTB0"},
      {"init", "langDriver", "LATINTB0"},
      {" Init ", " MAXBUFSIZE\t", "2048"},
      {"Init", "Quoted", "  spaced  "},
      {"Init", "Single", "x"},
      {"Init", "Mismatched", "\"x'"},
      {"Init", "LoneQuote", "\""},
      {"Init", "Empty", ""},
      {"Init", "Commented", "ERROR"},
      {"Init", "Dup", "first"},
      {"Init", "NoEquals", "ERROR"},
      {"Init", "Inline", "a ; not a comment"},
      {"Init", "Latin", "caf\xe9"},
      {"Init", "Equals", "a=b"},
      {"Table", "TABLELEVEL", "4"},
      {"Init", "Later", "ERROR"},  // only the first section of a name is looked in
      {"Init", "Orphan", "ERROR"},
      {"Init", "TABLELEVEL", "ERROR"},
      {"Last", "NoFinalLineEnd", "yes"},
      {"Missing", "LANGDRIVER", "ERROR"},
      {"Init", "", "ERROR"},
  };
  // LF, CR LF and a lone CR must all end a line, with the same answers for the same table.
  for (const char* end : {"\n", "\r\n", "\r"}) {
    // kSettings ends without a line end, so the key in [Last] also tests a final line that just
    // stops at the end of the text.
    const std::string text = withLineEnds(kSettings, end);
    for (const auto& c : cases) {
      // PrintToString shows the line end escaped, since a raw CR or LF would garble the failure
      // message.
      EXPECT_EQ(profileRead(text, c.section, c.key, "ERROR"), c.expected)
          << "[" << c.section << "] " << c.key << " line end " << testing::PrintToString(end);
    }
  }
}

// A read gives at most 2047 bytes here: 2047 come back whole, while 3000 are cut to the first
// 2047.
TEST(ProfileRead, CutsValuesAndDefaultsToTheReadBuffer) {
  const std::string exact(2047, 'v');
  const std::string longer(3000, 'w');
  EXPECT_EQ(profileRead("[S]\nK=" + exact + "\n", "S", "K", ""), exact);
  EXPECT_EQ(profileRead("[S]\nK=" + longer + "\n", "S", "K", ""), longer.substr(0, 2047));
  // With no text there is no section, so the default is returned, and it is held to the same limit
  // as a stored value.
  EXPECT_EQ(profileRead("", "S", "K", longer), longer.substr(0, 2047));
  EXPECT_EQ(profileRead("", "S", "K", " ERROR \t "), " ERROR");  // trailing blanks go
}

TEST(ProfileWrite, ChangesOnlyItsOwnLine) {
  // A replacement keeps the line up to and including its "=", then puts the new value before the
  // old line end. For key "B" and value "x", "  b = 2 " becomes "  b =x": the indent and the
  // file's own spelling stay, the old value and its blanks go.
  const struct {
    const char* what;
    std::string before;
    // When no section matches, a new heading is added at the end. When several match, the first
    // one takes the change, and within it the first of duplicate keys.
    const char* section;
    const char* key;
    // Quotes are added when a plain read would strip something: " v " is stored as "\" v \"" and
    // 'v' gets an outer pair of double quotes. A value such as "\"v' x", whose ends do not match,
    // is stored bare. If the existing line already reads back as the value, its bytes are left as
    // they are.
    const char* value;
    // A new key goes right after the section's last key line, ahead of blank lines and comments
    // that follow it. Added lines take the first line end found in the text, or CR LF when there
    // is none, so "[Init]" becomes "[Init]\r\nA=1\r\n". A last line without an end is given one
    // first, but a lone CR already counts as an end.
    std::string after;
  } cases[] = {
      {"new file", "", "Init", "LANGDRIVER", "LATINTB0", "[Init]\r\nLANGDRIVER=LATINTB0\r\n"},
      {"replace in place", "; c\n[Init]\nA=1\n  b = 2 \nC=3\n", "init", "B", "x",
       "; c\n[Init]\nA=1\n  b =x\nC=3\n"},
      {"key after the section's last key", "[Init]\r\nA=1\r\n\r\n; note\r\n[Date]\r\nMODE=0\r\n",
       "Init", "B", "2", "[Init]\r\nA=1\r\nB=2\r\n\r\n; note\r\n[Date]\r\nMODE=0\r\n"},
      {"key in a section without keys", "[Init]\r\n[Date]\r\n", "Init", "A", "1",
       "[Init]\r\nA=1\r\n[Date]\r\n"},
      {"section at the end", "[Init]\nA=1\n", "Time", "AMSTRING", "AM",
       "[Init]\nA=1\n[Time]\nAMSTRING=AM\n"},
      {"key after a last line without end", "[Init]\nA=1", "Init", "B", "2", "[Init]\nA=1\nB=2\n"},
      {"section after a last line without end", "[Init]\nA=1", "Date", "MODE", "0",
       "[Init]\nA=1\n[Date]\nMODE=0\n"},
      {"heading without line end", "[Init]", "Init", "A", "1", "[Init]\r\nA=1\r\n"},
      {"key after a last line ending in a lone CR", "[Init]\nA=1\r", "Init", "B", "2",
       "[Init]\nA=1\rB=2\n"},
      {"section after a last line ending in a lone CR", "[Init]\nA=1\r", "Date", "MODE", "0",
       "[Init]\nA=1\r[Date]\nMODE=0\n"},
      {"lone CR line ends kept", "[Init]\rA=1\rB=2\r", "Init", "A", "x", "[Init]\rA=x\rB=2\r"},
      {"new lines take a lone CR", "[Init]\rA=1\r", "Init", "B", "2", "[Init]\rA=1\rB=2\r"},
      {"a stored value keeps its blanks and quotes", "[Init]\nA = \"x\" \n", "Init", "A", "x",
       "[Init]\nA = \"x\" \n"},
      {"first of duplicates", "[Init]\nA=1\nA=2\n[init]\nA=3\n", "INIT", "a", "9",
       "[Init]\nA=9\nA=2\n[init]\nA=3\n"},
      {"mixed line ends kept", "[Init]\r\nA=1\nB=2\r\n", "Init", "A", "x",
       "[Init]\r\nA=x\nB=2\r\n"},
      {"new line takes the first line end", "[Init]\nA=1\r\n", "Init", "B", "2",
       "[Init]\nA=1\r\nB=2\n"},
      {"bytes above 0x7F", "[Init]\nA=\xe9\n", "Init", "B", "\xff", "[Init]\nA=\xe9\nB=\xff\n"},
      {"empty value", "[Init]\nA=1\n", "Init", "A", "", "[Init]\nA=\n"},
      {"names are trimmed", "", " Init ", " v ", "v", "[Init]\r\nv=v\r\n"},
      {"a value a read would strip is quoted", "[Init]\nA=1\n", "Init", "A", " v ",
       "[Init]\nA=\" v \"\n"},
      {"a quoted value keeps its quotes", "[Init]\nA=1\n", "Init", "A", "'v'",
       "[Init]\nA=\"'v'\"\n"},
      {"an unquoted value stays unquoted", "[Init]\nA=1\n", "Init", "A", "\"v' x",
       "[Init]\nA=\"v' x\n"},
      {"a value already read back keeps its line", "[Init]\nA = \" v \" \n", "Init", "A", " v ",
       "[Init]\nA = \" v \" \n"},
      {"a value whose read differs is rewritten", "[Init]\nA = v \n", "Init", "A", " v ",
       "[Init]\nA =\" v \"\n"},
      {"a line without = is no key", "[Init]\nA\n", "Init", "A", "1", "[Init]\nA=1\nA\n"},
  };
  for (const auto& c : cases) {
    // Comparing the full text is what proves that the other lines kept their bytes. A refused
    // write carries no text and so fails the comparison too.
    EXPECT_EQ(profileWrite(c.before, c.section, c.key, c.value), c.after) << c.what;
  }
}

TEST(ProfileWrite, RefusesEntriesThatWouldReadBackAsSomethingElse) {
  // These entries would change meaning once stored. Key "A=B" with value "1" would read as key "A"
  // with value "B=1"; a key starting with "[" or ";" would become a heading or a comment; a line
  // break would split the entry in two. Key "  " is refused because nothing is left after
  // trimming.
  const struct {
    const char* section;
    const char* key;
    const char* value;
  } cases[] = {
      {"In]it", "A", "1"},  {"In\nit", "A", "1"},  {"Init", "A=B", "1"},
      {"Init", "", "1"},    {"Init", "  ", "1"},   {"Init", "[A", "1"},
      {"Init", ";A", "1"},  {"Init", "A\rB", "1"}, {"Init", "A", "1\n[Other]"},
      {"Init", "A", "1\r"},
  };
  for (const auto& c : cases) {
    // Section and key A already exist in the text, so the refusal must come from the entry itself
    // and not from a failed lookup.
    EXPECT_FALSE(profileWrite("[Init]\nA=0\n", c.section, c.key, c.value))
        << c.section << " " << c.key;
  }
}

TEST(ProfileWrite, WhatIsWrittenReadsBack) {
  // The starting texts cover an empty file, a full one, a heading without a line end, lines
  // outside any section, and a wanted section that is empty and last.
  const std::string texts[] = {"", withLineEnds(kSettings, "\r\n"), "[Init]",
                               "junk without sections\n", "[Table]\nTABLELEVEL=4\n[Init]\n"};
  // Depending on the text, the same pair replaces a line, adds a key to a section or adds a new
  // section. "init" and "maxbufsize" differ in case from kSettings.
  const std::pair<const char*, const char*> entries[] = {{"Init", "LANGDRIVER"},
                                                         {"init", "maxbufsize"},
                                                         {"Table", "NEWKEY"},
                                                         {"Fresh", "KEY"},
                                                         {"Last", "NoFinalLineEnd"}};
  // The longest values stop at 2047 characters, because a longer one would be cut on reading and
  // could not match. The last value, 2046 letters and a blank, needs quotes to keep its blank: the
  // stored form is 2049 bytes long, yet it must read back whole, so the limit applies after the
  // quotes are taken off.
  const std::string values[] = {"x",
                                "",
                                "a=b;c",
                                std::string(2047, 'z'),
                                "caf\xe9",
                                "\"inner\" quotes",
                                " ",
                                " AM ",
                                "\tAM",
                                "AM\t",
                                "\"AM\"",
                                "'AM'",
                                "\"",
                                "'",
                                "\"\"",
                                "\" \"",
                                "=",
                                ";",
                                "; x",
                                std::string(126, 'y') + " ",
                                std::string(2046, 'z') + " "};
  for (const std::string& text : texts) {
    for (const auto& [section, key] : entries) {
      for (const std::string& value : values) {
        // Every value is written into the unchanged starting text, not on top of the previous
        // result, so a failure points at one text, entry and value.
        const auto written = profileWrite(text, section, key, value);
        // The result is dereferenced on the next line, so a refusal has to stop the test here.
        ASSERT_TRUE(written);
        EXPECT_EQ(profileRead(*written, section, key, "ERROR"), value)
            << text << "|" << section << "|" << key;
      }
    }
  }
}

// Cases from the peer's conformance suite for the profile functions
// (dlls/kernel32/tests/profile.c), in our own data: file text in, value or file text out.
TEST(ProfileRead, AgreesWithThePlatformsPublishedCases) {
  const std::string crLf =
      "[Paths]\r\nhome=/srv\r\nquoted=\"/opt\"\r\nbare\r\nshort=a\r\n[Empty]\r\n";
  // Dropping the LF from each CR LF pair leaves the same lines ended by lone CRs.
  std::string loneCr = crLf;
  std::erase(loneCr, '\n');
  // Holds a key before any heading, the same key under "[]", and a line with nothing before its
  // "=". An empty section name must find the "[]" section and not the leading line, and an empty
  // key name must find "=no name". In crLf neither exists, so the same empty names give the
  // default.
  const std::string odd = "\r\nkey=outside\r\n[]\r\nkey=unnamed section\r\n[Paths]\r\n=no name\r\n";
  const struct {
    // Used only as the failure message, to tell which row went wrong.
    const char* peerCase;
    std::string text;
    const char* section;
    const char* key;
    const char* defaultValue;
    std::string expected;
  } cases[] = {
      {"test_GetPrivateProfileString: successful case", crLf, "Paths", "home", "dflt", "/srv"},
      {"test_GetPrivateProfileString: case does not match", crLf, "PATHS", "HoMe", "dflt", "/srv"},
      {"test_GetPrivateProfileString: quotation marks stripped", crLf, "Paths", "quoted", "dflt",
       "/opt"},
      {"test_GetPrivateProfileString: output is 1 character", crLf, "Paths", "short", "dflt", "a"},
      {"test_GetPrivateProfileString: key missing", crLf, "Paths", "nokey", "dflt", "dflt"},
      {"test_GetPrivateProfileString: line without =", crLf, "Paths", "bare", "dflt", "dflt"},
      {"test_GetPrivateProfileString: section missing", crLf, "None", "home", "dflt", "dflt"},
      {"test_GetPrivateProfileString: empty section name", crLf, "", "home", "dflt", "dflt"},
      {"test_GetPrivateProfileString: empty key name", crLf, "Paths", "", "dflt", "dflt"},
      {"test_GetPrivateProfileString: section without keys", crLf, "Empty", "x", "", ""},
      {"test_GetPrivateProfileString: default loses trailing blanks", crLf, "", "x", "one two  ",
       "one two"},
      {"test_GetPrivateProfileString: CR only, successful case", loneCr, "Paths", "home", "dflt",
       "/srv"},
      {"test_GetPrivateProfileString: CR only, quotation marks", loneCr, "Paths", "quoted", "dflt",
       "/opt"},
      {"test_GetPrivateProfileString: CR only, line without =", loneCr, "Paths", "bare", "dflt",
       "dflt"},
      {"test_profile_string: a key before any section", odd, "", "key", "dflt", "unnamed section"},
      {"test_profile_string: a line with no key name", odd, "Paths", "", "dflt", "no name"},
      {"test_profile_sections_names: blanks inside the brackets", "[ Paths ]\r\nhome=/srv\r\n",
       "Paths", "home", "dflt", "/srv"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profileRead(c.text, c.section, c.key, c.defaultValue), c.expected) << c.peerCase;
  }
}

TEST(ProfileWrite, AgreesWithThePlatformsPublishedCases) {
  const std::string built =
      "[Init]\r\nLANGDRIVER=LATINTB0\r\nLOCALSHARE=FALSE\r\n[Date]\r\nMODE=0\r\n";
  // The s suffix builds the string with its full length. From a plain literal the std::string
  // would end at the first NUL and the case would test nothing but "Notes ".
  const std::string nulsFirst = "Notes \0 kept \0 as \0 they are"s;
  // Ends in an explicit NUL after the last line end. The new key must go after D=4 and before that
  // NUL, which stays the last byte.
  const std::string keysThenNul = "[Init]\r\nA=1\r\nB=\r\nC\r\nD=4\r\n\0"s;
  const struct {
    const char* peerCase;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
    std::string after;
  } cases[] = {
      {"test_WritePrivateProfileString: empty lpString", "", "Date", "MODE", "",
       "[Date]\r\nMODE=\r\n"},
      {"test_WritePrivateProfileString: a new section goes last", built, "Time", "AMSTRING", "AM",
       built + "[Time]\r\nAMSTRING=AM\r\n"},
      {"test_WritePrivateProfileString: a new key goes after its section's keys", built, "Init",
       "MEMSIZE", "16",
       "[Init]\r\nLANGDRIVER=LATINTB0\r\nLOCALSHARE=FALSE\r\nMEMSIZE=16\r\n[Date]\r\nMODE=0\r\n"},
      {"test_WritePrivateProfileString: NULs before the first section are kept", nulsFirst, "Init",
       "A", "1", nulsFirst + "\r\n[Init]\r\nA=1\r\n"},
      {"test_profile_string: a key added to a file that ends in a NUL", keysThenNul, "Init", "E",
       "5", "[Init]\r\nA=1\r\nB=\r\nC\r\nD=4\r\nE=5\r\n\0"s},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profileWrite(c.before, c.section, c.key, c.value), c.after) << c.peerCase;
  }
}

// Whatever a read gives can be written back, and writing it back changes nothing.
TEST(ProfileWrite, WritingBackWhatWasReadChangesNothing) {
  // The read value differs from the stored bytes in several rows, for example "' x '" in the file
  // and " x " as read. The writer must compare by what a read gives, otherwise it would swap the
  // single quotes for double ones and change the file.
  const struct {
    const char* what;
    std::string text;
    const char* key;
    const char* expected;
  } cases[] = {
      {"CR CR LF", "[Date]\r\nMODE=x\r\r\nSEPARATOR=/\r\n", "MODE", "x"},
      {"lone CR", "[Date]\rMODE=x\rSEPARATOR=/\r", "SEPARATOR", "/"},
      {"last line without an end", "[Date]\nMODE=x\nSEPARATOR=/", "SEPARATOR", "/"},
      {"blanks and quotes", "[Date]\n  MODE = ' x ' \n", "MODE", " x "},
      {"empty value", "[Date]\nMODE=\r\n", "MODE", ""},
  };
  for (const auto& c : cases) {
    const std::string read = profileRead(c.text, "Date", c.key, "ERROR");
    EXPECT_EQ(read, c.expected) << c.what;
    // Uses the value just read rather than the expected one, so the round trip is tested as a
    // caller would make it.
    EXPECT_EQ(profileWrite(c.text, "Date", c.key, read), c.text) << c.what;
  }
}

class ProfileFileOnDisk : public testing::Test {
 protected:
  // Declared before path, which is initialised from it; members are initialised in the order of
  // declaration.
  TempDir dir;
  // This is just a name at first. The file does not exist until a test writes it.
  std::string path = dir.file("ravelstone.INI");
  std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();

  mode_t modeOf(const std::string& file) const {
    struct stat info {};
    ::stat(file.c_str(), &info);
    // Drops the file type and keeps the permission, set-id and sticky bits. If stat fails, the
    // zeroed struct makes the result 0.
    return info.st_mode & 07777;
  }
  // Names come in whatever order the system lists them, so the callers compare folders that should
  // hold a single entry.
  std::vector<std::string> folderEntries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(ProfileFileOnDisk, CreatesTheFileAndReadsItBack) {
  // Must run before the first write, while the file is still absent.
  EXPECT_EQ(profile->readString(path, "Init", "LANGDRIVER", "ERROR"), "ERROR");
  EXPECT_FALSE(fs::exists(path));  // a read creates nothing

  ASSERT_TRUE(profile->writeString(path, "Init", "LANGDRIVER", "LATINTB0"));
  ASSERT_TRUE(profile->writeString(path, "Init", "LOCALSHARE", "FALSE"));
  // All 3000 characters must reach the disk, as the full text compared next shows. The read of the
  // same key further down gives 2047, so the limit belongs to reading and not to writing.
  ASSERT_TRUE(profile->writeString(path, "Table", "TABLELEVEL", std::string(3000, '4')));
  EXPECT_EQ(readWholeFile(path),
            "[Init]\r\nLANGDRIVER=LATINTB0\r\nLOCALSHARE=FALSE\r\n[Table]\r\nTABLELEVEL=" +
                std::string(3000, '4') + "\r\n");
  EXPECT_EQ(profile->readString(path, "init", "localshare", "ERROR"), "FALSE");
  EXPECT_EQ(profile->readString(path, "Table", "TABLELEVEL", "ERROR"), std::string(2047, '4'));

  // The mask can be learned only by setting it, so it is set to 0 and put back at once.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  // A new file gets the usual creation mode: with a mask of 022 that is 0644. A temporary file's
  // tighter mode must not survive the rename.
  EXPECT_EQ(modeOf(path), 0666 & ~mask);
  EXPECT_THAT(folderEntries(dir.path()),
              testing::ElementsAre("ravelstone.INI"));  // no temporary left
}

TEST_F(ProfileFileOnDisk, ReplacingKeepsOtherLinesAndPermissionBits) {
  // The comment, the second section and the LF line ends are there to show up any rewriting of
  // lines that were not asked for.
  dir.write("ravelstone.INI", "; mine\n[Init]\nLANGDRIVER=old\n[Other]\nX=1\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(profile->writeString(path, "Init", "LANGDRIVER", "new"));
  EXPECT_EQ(readWholeFile(path), "; mine\n[Init]\nLANGDRIVER=new\n[Other]\nX=1\n");
  // 0640 differs from the mode a new file gets under the common 022 mask, so a mode lost in the
  // replacement would show.
  EXPECT_EQ(modeOf(path), 0640u);
}

TEST_F(ProfileFileOnDisk, ReadOnlyFileIsNeverReplaced) {
  const std::string before = "[Init]\r\nLANGDRIVER=old\r\n";
  dir.write("ravelstone.INI", before);
  ::chmod(path.c_str(), 0444);
  // The folder is writable, so the system would allow a rename over this file. The refusal has to
  // follow from the file's own mode, both for a key that exists and for a new one.
  EXPECT_FALSE(profile->writeString(path, "Init", "LANGDRIVER", "new"));
  EXPECT_FALSE(profile->writeString(path, "Init", "NEWKEY", "new"));
  EXPECT_EQ(readWholeFile(path), before);
  EXPECT_EQ(modeOf(path), 0444u);
  EXPECT_EQ(profile->readString(path, "Init", "LANGDRIVER", "ERROR"), "old");
  EXPECT_THAT(folderEntries(dir.path()), testing::ElementsAre("ravelstone.INI"));
}

TEST_F(ProfileFileOnDisk, ReadOnlyOrMissingFolderTakesNoWrite) {
  const fs::path locked = dir.path() / "locked";
  fs::create_directory(locked);
  const std::string existing = (locked / "old.INI").string();
  // The file must be in place before the folder loses its write permission.
  dir.write("locked/old.INI", "[Init]\nA=1\n");
  ::chmod(locked.c_str(), 0555);

  // The two system errors tell apart a folder that takes no new file and a folder that is not
  // there.
  EXPECT_EQ(profile->writeEntries((locked / "new.INI").string(), {{"Init", "A", "1"}}).systemError,
            EACCES);
  EXPECT_EQ(profile->writeEntries(dir.file("absent/new.INI"), {{"Init", "A", "1"}}).systemError,
            ENOENT);
  // A folder given as the file is reported through its own flag, not as a system error.
  EXPECT_TRUE(profile->writeEntries(dir.path().string(), {{"Init", "A", "1"}}).notRegularFile);
  EXPECT_THAT(folderEntries(locked), testing::ElementsAre("old.INI"));
  // A failed write must not create the missing folder on its way.
  EXPECT_FALSE(fs::exists(dir.file("absent")));
  // A file of its own that may be written is written in place, whatever its folder.
  EXPECT_TRUE(profile->writeString(existing, "Init", "A", "2"));
  EXPECT_EQ(readWholeFile(existing), "[Init]\nA=2\n");
}

TEST_F(ProfileFileOnDisk, RefusedEntryLeavesTheFileAlone) {
  EXPECT_FALSE(profile->writeString(path, "Init", "A", "two\nlines"));
  // The entry is rejected before anything touches the disk, so not even an empty file appears.
  EXPECT_FALSE(fs::exists(path));
}

// A file that starts with the UTF-8 byte-order mark is UTF-8 text: its first section is
// found, the mark stays, and single-byte values go in as UTF-8.
TEST_F(ProfileFileOnDisk, AFileMarkedAsUtf8KeepsItsMarkAndTakesValuesAsUtf8) {
  // The mark stands directly before "[", so a reader that did not skip it would not recognise the
  // first heading.
  dir.write("ravelstone.INI", "\xEF\xBB\xBF[Init]\r\nLANGDRIVER=old\r\n");
  // The value goes in as the single byte E9 and must be stored as the two bytes C3 A9, matching
  // the encoding of the rest of the file.
  ASSERT_TRUE(profile->writeEntries(path, {{"Init", "LANGDRIVER", "DB\xE9"}}).written);
  EXPECT_EQ(readWholeFile(path), "\xEF\xBB\xBF[Init]\r\nLANGDRIVER=DB\xC3\xA9\r\n");
  const platform::ProfileValues read =
      profile->readKeys(path, {{"Init", "LANGDRIVER"}}, platform::ProfileSource::RegularFile);
  // Values are returned in the file's own encoding, and this flag tells the caller which one that
  // is.
  EXPECT_TRUE(read.utf8);
  EXPECT_EQ(read.values, (std::vector<std::optional<std::string>>{"DB\xC3\xA9"}));
}

// Only the file's characters count toward the read limit, and a character is never cut.
TEST_F(ProfileFileOnDisk, AUtf8ValueIsCutAtACharacter) {
  std::string value;
  // Each round adds one character of two bytes, giving 2100 characters in 4200 bytes, so a limit
  // counted in bytes would give a different length.
  for (int i = 0; i < 2100; ++i) value += "\xC3\xA9";
  dir.write("ravelstone.INI", "\xEF\xBB\xBF[Init]\nA=" + value + "\n");
  const platform::ProfileValues read =
      profile->readKeys(path, {{"Init", "A"}}, platform::ProfileSource::RegularFile);
  ASSERT_TRUE(read.values.at(0));
  // The cut keeps kProfileReadMax characters, which is twice as many bytes here.
  EXPECT_EQ(*read.values[0], value.substr(0, 2 * platform::kProfileReadMax));
}

// Neither a folder in place of the file nor a missing folder is an error to a reader: both count
// as a file without the key.
TEST_F(ProfileFileOnDisk, UnreadableOrOddPathsGiveTheDefault) {
  EXPECT_EQ(profile->readString(dir.path().string(), "Init", "A", "ERROR"), "ERROR");
  EXPECT_EQ(profile->readString(dir.file("absent/x.INI"), "Init", "A", "ERROR"), "ERROR");
}

}  // namespace

namespace {

// A snapshot of a file taken before and after a write. A changed inode shows that a new file was
// put in place, while the other fields must survive either way of writing.
struct FileId {
  dev_t device = 0;
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
  nlink_t links = 0;
};

FileId idOf(const std::string& file) {
  struct stat info {};
  // stat follows links, so this describes the file that holds the text. A path that cannot be
  // resolved gives all zeros, which lets the missing-folder and link-loop layouts compare equal
  // before and after.
  if (::stat(file.c_str(), &info) != 0) return {};
  return {info.st_dev, info.st_ino, static_cast<mode_t>(info.st_mode & 07777),
          info.st_uid, info.st_gid, info.st_nlink};
}

// Every extended attribute of a file (its ACLs among them), by name.
std::map<std::string, std::string> attributesOf(const std::string& file) {
  std::map<std::string, std::string> attributes;
  std::string names(65536, '\0');
  const ssize_t length = ::listxattr(file.c_str(), names.data(), names.size());
  // A file without attributes and a failing call, such as on a missing file, both give an empty
  // map.
  if (length <= 0) return attributes;
  names.resize(static_cast<std::size_t>(length));
  // The names lie one after another, each closed by a NUL. For "user.a\0user.b\0" the offset goes
  // 0, 7, 14, and 14 is the size, so the loop ends. It relies on that closing NUL: without one,
  // find would give npos and adding 1 would start again at 0.
  for (std::size_t at = 0; at < names.size(); at = names.find('\0', at) + 1) {
    const std::string name = names.c_str() + at;
    std::string value(65536, '\0');
    const ssize_t size = ::getxattr(file.c_str(), name.c_str(), value.data(), value.size());
    // An attribute whose value cannot be read stays in the map with an empty value, so its name is
    // still compared.
    value.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    attributes[name] = value;
  }
  return attributes;
}

bool isSymbolicLink(const std::string& file) {
  struct stat info {};
  // lstat looks at the link itself. stat would follow it and report the type of the target.
  return ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::vector<std::string> allEntries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  // The error-code forms are used so that an unreadable folder shortens the list instead of
  // throwing.
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    names.push_back(it->path().lexically_relative(folder).string());
  }
  // Directory order is not fixed, so the names are sorted to make lists from before and after
  // comparable.
  std::sort(names.begin(), names.end());
  return names;
}

// The users the tests write as when they run as the superuser: the file's owner, the
// group that owns it, and a user outside it who is a member of that group.
constexpr uid_t kOwner = 4321;
constexpr gid_t kGroup = 4322;
// This user's own group is kMembersOwnGroup, so access to the test file comes through kGroup as a
// supplementary group and not through the primary one.
constexpr uid_t kMember = 4324;
constexpr gid_t kMembersOwnGroup = 4325;

// Changing a file's owner and becoming another user both need the superuser, so the tests ask here
// before relying on either.
bool runningAsRoot() { return ::geteuid() == 0; }

// Runs `write` in a child process as the group member (or as the test itself when
// `asMember` is false) and gives its result.
bool writeAs(bool asMember, const std::function<bool()>& write) {
  if (!asMember) return write();
  // Giving up the superuser's identity cannot be undone in the same process, so a child does it
  // and the test keeps its rights for the later layouts.
  const pid_t child = ::fork();
  if (child == 0) {
    const gid_t groups[] = {kGroup};
    // The groups must be set before setuid, because afterwards the process no longer has the right
    // to change them. Status 2 marks a failure here, apart from 0 for a write that succeeded and 1
    // for one that was refused.
    if (::setgroups(1, groups) != 0 || ::setgid(kMembersOwnGroup) != 0 || ::setuid(kMember) != 0)
      ::_exit(2);
    ::_exit(write() ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) != 2) << "could not become the member";
  // A child ended by a signal counts as a failed write.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// What a write did to the file: put a new file in its place, wrote into the file itself,
// or nothing.
enum class How { Replaced, InPlace, Refused };

// A settings file as it may stand on disk: the path the program writes, and where the
// text really lives.
struct Layout {
  const char* what;
  // A plain function pointer, so the lambdas in the table cannot capture anything and get the
  // folder as their argument.
  void (*make)(const TempDir& dir);
  const char* path;    // what the program writes to, inside the scratch folder
  // Differs from path when path is a link. Inode, owner, mode and attributes are compared on this
  // file.
  const char* target;  // where the text lives
  How how;
  // Defaulted, like the next field, so that rows without a second name or another user can leave
  // it out.
  const char* alsoNamed = nullptr;  // another name of the same file, which sees the new text
  bool asMember = false;            // written by a member of the file's group, not its owner
};

constexpr const char* kOld = "; kept\r\n[Init]\r\nLANGDRIVER=old\r\n";
// Differs from kOld in the value alone, so any other change to the text fails the comparison.
constexpr const char* kNew = "; kept\r\n[Init]\r\nLANGDRIVER=new\r\n";

// The text is written before the mode is set, since an ordinary user could not write into a file
// already at 0444. Giving the file away comes last and is skipped without the superuser, where it
// would not be permitted.
void makeFile(const TempDir& dir, const char* name, mode_t mode) {
  fs::create_directories((dir.path() / name).parent_path());
  dir.write(name, kOld);
  ::chmod(dir.file(name).c_str(), mode);
  // A root-owned program writing for a user: the file stays the user's.
  if (runningAsRoot()) (void)::chown(dir.file(name).c_str(), kOwner, kGroup);
}

void makeLink(const TempDir& dir, const char* name, const std::string& target) {
  fs::create_directories((dir.path() / name).parent_path());
  // The target is stored as given and need not exist, which the loop and the link to a missing
  // file depend on. A relative target is resolved from the link's own folder:
  // "../etc/settings.INI" in bin means etc/settings.INI.
  fs::create_symlink(target, dir.path() / name);
}

// The folders on the way stay passable for a user who is not the test's.
void openWay(const TempDir& dir, const char* folder) {
  ::chmod(dir.path().c_str(), 0755);
  ::chmod(dir.file(folder).c_str(), 0755);
}

// The expected outcomes follow one pattern. The file is replaced when a new one can stand in its
// folder with the same owner and no second hard link is lost; otherwise it is written in place if
// its own mode allows that. It is refused when the file may not be written or the path leads
// nowhere.
const Layout kLayouts[] = {
    {"plain file", [](const TempDir& d) { makeFile(d, "bin/ravelstone.INI", 0640); },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::Replaced},
    {"hard link: both names see the new text",
     [](const TempDir& d) {
       makeFile(d, "bin/ravelstone.INI", 0640);
       // A rename would give one name a new inode and leave the other on the old text, so the
       // write must go into the shared file.
       fs::create_hard_link(d.path() / "bin/ravelstone.INI", d.path() / "bin/other.INI");
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::InPlace, "bin/other.INI"},
    {"relative symbolic link into another folder",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0640);
       // The new file has to be made and renamed in etc, next to the real text. A rename onto the
       // path in bin would destroy the link and leave the target old.
       makeLink(d, "bin/ravelstone.INI", "../etc/settings.INI");
     },
     "bin/ravelstone.INI", "etc/settings.INI", How::Replaced, "bin/ravelstone.INI"},
    {"chain of an absolute and a relative link",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0600);
       makeLink(d, "mid/settings.INI", "../etc/settings.INI");
       // Resolving takes two steps: the absolute link leads to mid, and the relative one there is
       // taken from mid, not from bin.
       makeLink(d, "bin/ravelstone.INI", d.file("mid/settings.INI"));
     },
     "bin/ravelstone.INI", "etc/settings.INI", How::Replaced, "bin/ravelstone.INI"},
    {"file with an ACL entry and an extended attribute",
     [](const TempDir& d) {
       makeFile(d, "bin/ravelstone.INI", 0640);
       const std::string file = d.file("bin/ravelstone.INI");
       // Adding a user entry also widens the ACL mask, which stat shows as the group bits. The
       // mode is therefore compared with a snapshot taken after this setup, not with 0640.
       ASSERT_EQ(std::system(("setfacl -m u:4326:rw '" + file + "'").c_str()), 0);
       ASSERT_EQ(std::system(("setfattr -n user.origin -v site '" + file + "'").c_str()), 0);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::Replaced},
    {"read-only file", [](const TempDir& d) { makeFile(d, "bin/ravelstone.INI", 0444); },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::Refused},
    {"read-only folder",
     [](const TempDir& d) {
       // The file must exist before its folder becomes read-only. After that no temporary file can
       // be created beside it, which leaves writing in place.
       makeFile(d, "bin/ravelstone.INI", 0640);
       ::chmod(d.file("bin").c_str(), 0555);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::InPlace},
    {"link into a read-only folder",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0640);
       ::chmod(d.file("etc").c_str(), 0555);
       // The link's own folder is writable, but the folder that matters is the one holding the
       // target.
       makeLink(d, "bin/ravelstone.INI", "../etc/settings.INI");
     },
     "bin/ravelstone.INI", "etc/settings.INI", How::InPlace, "bin/ravelstone.INI"},
    {"group-writable file in a read-only folder, written by a member of the group",
     [](const TempDir& d) {
       makeFile(d, "bin/ravelstone.INI", 0664);
       // Must come before the folder is set to 0555, because it sets the same folder to 0755.
       openWay(d, "bin");
       ::chmod(d.file("bin").c_str(), 0555);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::InPlace, nullptr, true},
    {"another user's file in a writable folder, written by a member of its group",
     [](const TempDir& d) {
       // Here the member could create and rename files, but a replacement would belong to the
       // member. Writing in place keeps the owner and group.
       makeFile(d, "bin/ravelstone.INI", 0664);
       openWay(d, "bin");
       ::chmod(d.file("bin").c_str(), 0777);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::InPlace, nullptr, true},
    {"file only its owner may write, for a member of its group",
     [](const TempDir& d) {
       // The group may read but not write. The open folder would still allow a rename, so the
       // refusal has to rest on the file's mode.
       makeFile(d, "bin/ravelstone.INI", 0644);
       openWay(d, "bin");
       ::chmod(d.file("bin").c_str(), 0777);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::Refused, nullptr, true},
    {"missing folder", [](const TempDir&) {}, "absent/ravelstone.INI", "absent/ravelstone.INI",
     How::Refused},
    {"loop of links",
     [](const TempDir& d) {
       // The two links point at each other, so neither path resolves. Both must still be there as
       // links afterwards.
       makeLink(d, "bin/ravelstone.INI", "loop.INI");
       makeLink(d, "bin/loop.INI", "ravelstone.INI");
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", How::Refused},
};

TEST(ProfileFileLayouts, EachLayoutIsReplacedWrittenInPlaceOrLeftAlone) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    if (layout.asMember && !runningAsRoot()) continue;  // needs other users
    // A new folder for each layout, so that modes and links from one row cannot affect the next.
    TempDir dir;
    layout.make(dir);
    const std::string path = dir.file(layout.path);
    const std::string target = dir.file(layout.target);
    const bool wasLink = isSymbolicLink(path);
    const FileId before = idOf(target);
    // These snapshots must be taken after the layout is built and before the write, since building
    // it changes modes, owners and attributes.
    const auto attributesBefore = attributesOf(target);
    const std::string textBefore = readWholeFile(target);
    const std::vector<std::string> entriesBefore = allEntries(dir.path());

    // For a member this runs in a child, where changes to captured variables would be lost. The
    // result comes back through the exit status and the effect is read from the disk.
    const bool written = writeAs(layout.asMember, [&] {
      return platform::makeProfileFile()->writeString(path, "Init", "LANGDRIVER", "new");
    });

    EXPECT_EQ(written, layout.how != How::Refused);
    const FileId after = idOf(target);
    EXPECT_EQ(readWholeFile(target), layout.how == How::Refused ? textBefore : kNew);
    if (layout.alsoNamed) {
      EXPECT_EQ(readWholeFile(dir.file(layout.alsoNamed)), kNew);
    }
    EXPECT_EQ(isSymbolicLink(path), wasLink);
    // The old file still exists while its replacement is being filled, so the two cannot share an
    // inode number. A write in place or a refusal must keep the number.
    EXPECT_EQ(after.inode != before.inode, layout.how == How::Replaced);
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    // Catches a hard link that was cut off, or an additional name left on the file.
    EXPECT_EQ(after.links, before.links);
    EXPECT_EQ(attributesOf(target), attributesBefore);
    EXPECT_EQ(allEntries(dir.path()), entriesBefore) << "no temporary file left";
  }
}

// Every key of a whole set, as the program writes them.
std::vector<platform::ProfileEntry> wholeSet() {
  std::vector<platform::ProfileEntry> entries;
  const char* const sections[] = {"Init", "Table", "Date", "Time", "Number"};
  for (int i = 0; i < 27; ++i) {
    // Integer division spreads the 27 keys over the five sections in order: 0 to 5 go to Init, 6
    // to 10 to Table, 11 to 16 to Date, 17 to 21 to Time and 22 to 26 to Number.
    const std::string section = sections[i * 5 / 27];
    const std::string key = i == 0 ? "LANGDRIVER" : "KEY" + std::to_string(i);
    // Key 3 has an empty value, so the set also covers a line that ends at its "=".
    entries.push_back({section, key, i == 3 ? "" : "value " + std::to_string(i)});
  }
  return entries;
}

// The whole-set writer leaves on disk byte for byte what writing each key in turn
// leaves, whatever the file held and however it stands.
TEST(ProfileFileLayouts, AWholeSetWritesWhatEachKeyInTurnWrites) {
  // The texts hold some of the set's keys in advance: KEY11 and KEY1 with the values they will
  // get, KEY26 and LANGDRIVER with others. Lines that must stay and lines that must change thus
  // occur together.
  const char* const texts[] = {
      "",
      kOld,
      "[Init]\nLANGDRIVER=old\n[Other]\nKEEP=me\n[Date]\nKEY11=value 11",
      "; lone CR\r[Number]\rKEY26=x\r[Init]\r",
      "[init]\r\n  langdriver = 'quoted' \r\nKEY1=value 1\r\n\r\n; tail\r\n",
  };
  // Each layout takes the next text, so that every text and every layout is tried once.
  std::size_t nextText = 0;
  for (const Layout& layout : kLayouts) {
    // Refused layouts leave nothing to compare, and the writes here run as the test's own user.
    if (layout.how == How::Refused || layout.asMember) continue;
    {
      // Seven layouts pass the filter and there are five texts, so the index wraps round and the
      // first two texts are used twice.
      const char* text = texts[nextText++ % std::size(texts)];
      SCOPED_TRACE(std::string(layout.what) + " / " + text);
      TempDir keyByKey, wholeSet_;
      layout.make(keyByKey);
      layout.make(wholeSet_);
      ::chmod(keyByKey.file(layout.target).c_str(), 0644);
      ::chmod(wholeSet_.file(layout.target).c_str(), 0644);
      for (const TempDir* dir : {&keyByKey, &wholeSet_}) {
        // Truncating writes into the existing file, which keeps the links, attributes and owner
        // the layout gave it. The temporary stream closes at the end of the statement, so the text
        // is on file before the profile writer reads it.
        std::ofstream(dir->file(layout.target), std::ios::binary | std::ios::trunc) << text;
      }
      const auto profile = platform::makeProfileFile();
      // 27 separate writes, each reading the result of the one before, against a single call for
      // the whole set in the other folder.
      for (const platform::ProfileEntry& entry : wholeSet())
        ASSERT_TRUE(profile->writeString(keyByKey.file(layout.path), entry.section, entry.key,
                                         entry.value));
      ASSERT_TRUE(profile->writeEntries(wholeSet_.file(layout.path), wholeSet()).written);
      EXPECT_EQ(readWholeFile(wholeSet_.file(layout.target)),
                readWholeFile(keyByKey.file(layout.target)));
    }
  }
}

TEST(ProfileFileLayouts, LinkToAMissingFileCreatesItsTarget) {
  TempDir dir;
  makeLink(dir, "bin/ravelstone.INI", "../etc/settings.INI");
  // The target's folder has to exist, because the writer creates files but not folders.
  fs::create_directories(dir.path() / "etc");
  ASSERT_TRUE(
      platform::makeProfileFile()->writeString(dir.file("bin/ravelstone.INI"), "Init", "A", "1"));
  // The new file must appear at the far end of the link and not in place of the link.
  EXPECT_TRUE(isSymbolicLink(dir.file("bin/ravelstone.INI")));
  EXPECT_EQ(readWholeFile(dir.file("etc/settings.INI")), "[Init]\r\nA=1\r\n");
}

// A reader that opened the file before a write goes on reading the old text whole: the
// new text is put in place by a rename, never written into the file being read.
TEST(ProfileFileLayouts, AReaderOfTheOldFileSeesItWhole) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", kOld);
  // The open stream stays bound to the file it opened, even after the name has been given to
  // another.
  std::ifstream reader(path, std::ios::binary);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(platform::makeProfileFile()->writeString(path, "Init", "LANGDRIVER", "new"));
  // Nothing is read until the write is done, so text written into the same file would show up
  // here.
  const std::string seen((std::istreambuf_iterator<char>(reader)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, kOld);
  EXPECT_EQ(readWholeFile(path), kNew);
}

// A write the system cuts short (here by a file-size limit, with the signal that would
// end the process ignored) fails; the old file stays whole and no temporary is left.
TEST(ProfileFileLayouts, AWriteCutShortFailsAndLeavesTheOldFile) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", kOld);
  // The size limit must not apply to the test process, which still has files of its own to write.
  const pid_t child = ::fork();
  if (child == 0) {
    ::signal(SIGXFSZ, SIG_IGN);
    // The old text is 32 bytes and fits. With 200 letters in place of "old" the new one is 229
    // bytes and passes the limit of 64 partway through the write.
    const rlimit limit{64, 64};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    // The child reports by exit status: 0 if the write claimed success, 1 if it failed with EFBIG,
    // 3 for any other failure.
    const platform::ProfileWriteResult result = platform::makeProfileFile()->writeEntries(
        path, {{"Init", "LANGDRIVER", std::string(200, 'x')}});
    ::_exit(result.written ? 0 : result.systemError == EFBIG ? 1 : 3);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  // Had the signal ended the child, there would be no exit status to judge.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1) << "refused for the file-size limit";
  EXPECT_EQ(readWholeFile(path), kOld);
  EXPECT_EQ(allEntries(dir.path()), std::vector<std::string>{"ravelstone.INI"});
}

// A writer killed at any moment leaves the old text or the new one, never a mix: each
// round kills the writer a little later than the one before.
TEST(ProfileFileLayouts, AKilledWriteLeavesTheOldOrTheNewText) {
  TempDir dir;
  const std::string old = kOld;
  const std::string path = dir.write("ravelstone.INI", old);
  std::string expectedNew;
  {
    TempDir scratch;
    const std::string copy = scratch.write("x.INI", old);
    // The full new text is made by the same writer in a folder of its own, undisturbed, to serve
    // as the second allowed result.
    ASSERT_TRUE(platform::makeProfileFile()->writeEntries(copy, wholeSet()).written);
    expectedNew = readWholeFile(copy);
  }
  // The delay grows by 50 microseconds a round, from 0 to 2950, to move the kill through the
  // stages of the write.
  for (int round = 0; round < 60; ++round) {
    // An earlier round may have finished its write, so the old text is put back first.
    dir.write("ravelstone.INI", old);
    const pid_t child = ::fork();
    if (child == 0) {
      platform::makeProfileFile()->writeEntries(path, wholeSet());
      ::_exit(0);
    }
    ::usleep(static_cast<useconds_t>(round * 50));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    // The child has been waited for by now, so nothing is still writing while the text is read.
    const std::string seen = readWholeFile(path);
    ASSERT_TRUE(seen == old || seen == expectedNew) << "round " << round << ": " << seen;
  }
}

// A FAT volume (a USB stick) keeps no owner, mode or extended attribute: a write there
// creates and replaces the file all the same. Mounted without the kernel's driver.
TEST(ProfileFileOnFat, CreatesAndReplacesTheFile) {
  // Mounting needs the superuser, access to the FUSE device and two outside tools. Where one is
  // missing the test is skipped instead of failing.
  if (!runningAsRoot() || ::access("/dev/fuse", R_OK | W_OK) != 0 ||
      std::system("command -v fusefat mkfs.vfat >/dev/null 2>&1") != 0) {
    GTEST_SKIP() << "needs fusefat, mkfs.vfat and /dev/fuse as the superuser";
  }
  TempDir dir;
  const std::string image = dir.file("fat.img");
  const std::string mount = dir.file("mnt");
  fs::create_directory(mount);
  // Makes an empty 4 MiB image, formats it and mounts it for writing. The commands are joined by
  // &&, so a failing step stops the rest and gives a non-zero status.
  ASSERT_EQ(
      std::system(("truncate -s 4M '" + image + "' && mkfs.vfat '" + image +
                   "' >/dev/null && fusefat -o rw+ '" + image + "' '" + mount + "' >/dev/null")
                      .c_str()),
      0);
  const std::string path = mount + "/RAVELS~1.INI";
  const auto profile = platform::makeProfileFile();
  // The first write creates the file on the volume and the second has to replace it, which covers
  // both paths with one mount.
  const platform::ProfileWriteResult created = profile->writeEntries(path, wholeSet());
  const platform::ProfileWriteResult replaced =
      profile->writeEntries(path, {{"Init", "LANGDRIVER", "changed"}});
  const std::string text = readWholeFile(path);
  const std::vector<std::string> entries = allEntries(mount);
  // Everything needed is read into variables before this, and nothing between mounting and here
  // can end the test early. The volume is thus unmounted before the results are judged and before
  // the scratch folder goes away.
  EXPECT_EQ(std::system(("fusermount -u '" + mount + "'").c_str()), 0);

  EXPECT_TRUE(created.written) << std::strerror(created.systemError);
  EXPECT_TRUE(replaced.written) << std::strerror(replaced.systemError);
  EXPECT_EQ(platform::profileRead(text, "Init", "LANGDRIVER", "ERROR"), "changed");
  // KEY26 is the last key of the set, so finding it shows that the replacement carried over the
  // whole text and not just the changed key.
  EXPECT_EQ(platform::profileRead(text, "Number", "KEY26", "ERROR"), "value 26");
  EXPECT_EQ(entries, std::vector<std::string>{"RAVELS~1.INI"}) << "no temporary file left";
}

}  // namespace
