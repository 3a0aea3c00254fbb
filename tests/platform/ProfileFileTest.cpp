#include "ProfileFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <vector>

#include <sys/stat.h>
#include <unistd.h>

#include "LineEnds.h"
#include "TempDir.h"

using namespace std::string_literals;
using platform::profileRead;
using platform::profileWrite;
namespace fs = std::filesystem;

namespace {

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
  const struct {
    const char* section;
    const char* key;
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
  for (const char* end : {"\n", "\r\n", "\r"}) {
    const std::string text = withLineEnds(kSettings, end);
    for (const auto& c : cases) {
      EXPECT_EQ(profileRead(text, c.section, c.key, "ERROR"), c.expected)
          << "[" << c.section << "] " << c.key << " line end " << testing::PrintToString(end);
    }
  }
}

TEST(ProfileRead, CutsValuesAndDefaultsToTheReadBuffer) {
  const std::string exact(2047, 'v');
  const std::string longer(3000, 'w');
  EXPECT_EQ(profileRead("[S]\nK=" + exact + "\n", "S", "K", ""), exact);
  EXPECT_EQ(profileRead("[S]\nK=" + longer + "\n", "S", "K", ""), longer.substr(0, 2047));
  EXPECT_EQ(profileRead("", "S", "K", longer), longer.substr(0, 2047));
  EXPECT_EQ(profileRead("", "S", "K", " ERROR \t "), " ERROR");  // trailing blanks go
}

TEST(ProfileWrite, ChangesOnlyItsOwnLine) {
  const struct {
    const char* what;
    std::string before;
    const char* section;
    const char* key;
    const char* value;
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
      {"names are trimmed", "", " Init ", " A ", " v ", "[Init]\r\nA= v \r\n"},
      {"a line without = is no key", "[Init]\nA\n", "Init", "A", "1", "[Init]\nA=1\nA\n"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(profileWrite(c.before, c.section, c.key, c.value), c.after) << c.what;
  }
}

TEST(ProfileWrite, RefusesEntriesThatWouldReadBackAsSomethingElse) {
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
    EXPECT_FALSE(profileWrite("[Init]\nA=0\n", c.section, c.key, c.value))
        << c.section << " " << c.key;
  }
}

TEST(ProfileWrite, WhatIsWrittenReadsBack) {
  const std::string texts[] = {"", withLineEnds(kSettings, "\r\n"), "[Init]",
                               "junk without sections\n", "[Table]\nTABLELEVEL=4\n[Init]\n"};
  const std::pair<const char*, const char*> entries[] = {{"Init", "LANGDRIVER"},
                                                         {"init", "maxbufsize"},
                                                         {"Table", "NEWKEY"},
                                                         {"Fresh", "KEY"},
                                                         {"Last", "NoFinalLineEnd"}};
  const std::string values[] = {
      "x", "", "a=b;c", std::string(2047, 'z'), "caf\xe9", "\"inner\" quotes"};
  for (const std::string& text : texts) {
    for (const auto& [section, key] : entries) {
      for (const std::string& value : values) {
        const auto written = profileWrite(text, section, key, value);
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
  std::string loneCr = crLf;
  std::erase(loneCr, '\n');
  const std::string odd = "\r\nkey=outside\r\n[]\r\nkey=unnamed section\r\n[Paths]\r\n=no name\r\n";
  const struct {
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
  const std::string nulsFirst = "Notes \0 kept \0 as \0 they are"s;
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
    EXPECT_EQ(profileWrite(c.text, "Date", c.key, read), c.text) << c.what;
  }
}

class ProfileFileOnDisk : public testing::Test {
 protected:
  TempDir dir;
  std::string path = dir.file("ravelstone.INI");
  std::unique_ptr<platform::ProfileFile> profile = platform::makeProfileFile();

  mode_t modeOf(const std::string& file) const {
    struct stat info {};
    ::stat(file.c_str(), &info);
    return info.st_mode & 07777;
  }
  std::vector<std::string> folderEntries(const fs::path& folder) const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder))
      names.push_back(entry.path().filename().string());
    return names;
  }
};

TEST_F(ProfileFileOnDisk, CreatesTheFileAndReadsItBack) {
  EXPECT_EQ(profile->readString(path, "Init", "LANGDRIVER", "ERROR"), "ERROR");
  EXPECT_FALSE(fs::exists(path));  // a read creates nothing

  ASSERT_TRUE(profile->writeString(path, "Init", "LANGDRIVER", "LATINTB0"));
  ASSERT_TRUE(profile->writeString(path, "Init", "LOCALSHARE", "FALSE"));
  ASSERT_TRUE(profile->writeString(path, "Table", "TABLELEVEL", std::string(3000, '4')));
  EXPECT_EQ(readWholeFile(path),
            "[Init]\r\nLANGDRIVER=LATINTB0\r\nLOCALSHARE=FALSE\r\n[Table]\r\nTABLELEVEL=" +
                std::string(3000, '4') + "\r\n");
  EXPECT_EQ(profile->readString(path, "init", "localshare", "ERROR"), "FALSE");
  EXPECT_EQ(profile->readString(path, "Table", "TABLELEVEL", "ERROR"), std::string(2047, '4'));

  const mode_t mask = ::umask(0);
  ::umask(mask);
  EXPECT_EQ(modeOf(path), 0666 & ~mask);
  EXPECT_THAT(folderEntries(dir.path()),
              testing::ElementsAre("ravelstone.INI"));  // no temporary left
}

TEST_F(ProfileFileOnDisk, ReplacingKeepsOtherLinesAndPermissionBits) {
  dir.write("ravelstone.INI", "; mine\n[Init]\nLANGDRIVER=old\n[Other]\nX=1\n");
  ::chmod(path.c_str(), 0640);
  ASSERT_TRUE(profile->writeString(path, "Init", "LANGDRIVER", "new"));
  EXPECT_EQ(readWholeFile(path), "; mine\n[Init]\nLANGDRIVER=new\n[Other]\nX=1\n");
  EXPECT_EQ(modeOf(path), 0640u);
}

TEST_F(ProfileFileOnDisk, ReadOnlyFileIsNeverReplaced) {
  const std::string before = "[Init]\r\nLANGDRIVER=old\r\n";
  dir.write("ravelstone.INI", before);
  ::chmod(path.c_str(), 0444);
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
  dir.write("locked/old.INI", "[Init]\nA=1\n");
  ::chmod(locked.c_str(), 0555);

  EXPECT_FALSE(profile->writeString((locked / "new.INI").string(), "Init", "A", "1"));
  EXPECT_FALSE(profile->writeString(existing, "Init", "A", "2"));
  EXPECT_FALSE(profile->writeString(dir.file("absent/new.INI"), "Init", "A", "1"));
  EXPECT_FALSE(
      profile->writeString(dir.path().string(), "Init", "A", "1"));  // a folder, not a file
  EXPECT_EQ(readWholeFile(existing), "[Init]\nA=1\n");
  EXPECT_THAT(folderEntries(locked), testing::ElementsAre("old.INI"));
  EXPECT_FALSE(fs::exists(dir.file("absent")));
}

TEST_F(ProfileFileOnDisk, RefusedEntryLeavesTheFileAlone) {
  EXPECT_FALSE(profile->writeString(path, "Init", "A", "two\nlines"));
  EXPECT_FALSE(fs::exists(path));
}

TEST_F(ProfileFileOnDisk, UnreadableOrOddPathsGiveTheDefault) {
  EXPECT_EQ(profile->readString(dir.path().string(), "Init", "A", "ERROR"), "ERROR");
  EXPECT_EQ(profile->readString(dir.file("absent/x.INI"), "Init", "A", "ERROR"), "ERROR");
}

}  // namespace

namespace {

struct FileId {
  ino_t inode = 0;
  mode_t mode = 0;
  uid_t owner = 0;
  gid_t group = 0;
};

FileId idOf(const std::string& file) {
  struct stat info {};
  if (::stat(file.c_str(), &info) != 0) return {};
  return {info.st_ino, static_cast<mode_t>(info.st_mode & 07777), info.st_uid, info.st_gid};
}

bool isSymbolicLink(const std::string& file) {
  struct stat info {};
  return ::lstat(file.c_str(), &info) == 0 && S_ISLNK(info.st_mode);
}

std::vector<std::string> allEntries(const fs::path& folder) {
  std::vector<std::string> names;
  std::error_code ignored;
  for (auto it = fs::recursive_directory_iterator(folder, ignored);
       it != fs::recursive_directory_iterator(); it.increment(ignored)) {
    names.push_back(it->path().lexically_relative(folder).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// A settings file as it may stand on disk: the path the program writes, and where the
// text really lives.
struct Layout {
  const char* what;
  void (*make)(const TempDir& dir);
  const char* path;    // what the program writes to, inside the scratch folder
  const char* target;  // where the text lives
  bool written;
  const char* keepsOldText;  // another name that must still hold the old text, if any
};

constexpr const char* kOld = "; kept\r\n[Init]\r\nLANGDRIVER=old\r\n";
constexpr const char* kNew = "; kept\r\n[Init]\r\nLANGDRIVER=new\r\n";

void makeFile(const TempDir& dir, const char* name, mode_t mode) {
  fs::create_directories((dir.path() / name).parent_path());
  dir.write(name, kOld);
  ::chmod(dir.file(name).c_str(), mode);
  // A root-owned program writing for a user: the file stays the user's.
  if (::geteuid() == 0) (void)::chown(dir.file(name).c_str(), 4321, 4322);
}

void makeLink(const TempDir& dir, const char* name, const std::string& target) {
  fs::create_directories((dir.path() / name).parent_path());
  fs::create_symlink(target, dir.path() / name);
}

const Layout kLayouts[] = {
    {"plain file", [](const TempDir& d) { makeFile(d, "bin/ravelstone.INI", 0640); },
     "bin/ravelstone.INI", "bin/ravelstone.INI", true, nullptr},
    {"hard link: this name is replaced, the other keeps the old text",
     [](const TempDir& d) {
       makeFile(d, "bin/ravelstone.INI", 0640);
       fs::create_hard_link(d.path() / "bin/ravelstone.INI", d.path() / "bin/other.INI");
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", true, "bin/other.INI"},
    {"relative symbolic link into another folder",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0640);
       makeLink(d, "bin/ravelstone.INI", "../etc/settings.INI");
     },
     "bin/ravelstone.INI", "etc/settings.INI", true, nullptr},
    {"chain of an absolute and a relative link",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0600);
       makeLink(d, "mid/settings.INI", "../etc/settings.INI");
       makeLink(d, "bin/ravelstone.INI", d.file("mid/settings.INI"));
     },
     "bin/ravelstone.INI", "etc/settings.INI", true, nullptr},
    {"read-only file", [](const TempDir& d) { makeFile(d, "bin/ravelstone.INI", 0444); },
     "bin/ravelstone.INI", "bin/ravelstone.INI", false, nullptr},
    {"read-only folder",
     [](const TempDir& d) {
       makeFile(d, "bin/ravelstone.INI", 0640);
       ::chmod(d.file("bin").c_str(), 0555);
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", false, nullptr},
    {"link into a read-only folder",
     [](const TempDir& d) {
       makeFile(d, "etc/settings.INI", 0640);
       ::chmod(d.file("etc").c_str(), 0555);
       makeLink(d, "bin/ravelstone.INI", "../etc/settings.INI");
     },
     "bin/ravelstone.INI", "etc/settings.INI", false, nullptr},
    {"missing folder", [](const TempDir&) {}, "absent/ravelstone.INI", "absent/ravelstone.INI",
     false, nullptr},
    {"loop of links",
     [](const TempDir& d) {
       makeLink(d, "bin/ravelstone.INI", "loop.INI");
       makeLink(d, "bin/loop.INI", "ravelstone.INI");
     },
     "bin/ravelstone.INI", "bin/ravelstone.INI", false, nullptr},
};

TEST(ProfileFileLayouts, EachLayoutIsWrittenThroughOrLeftAlone) {
  for (const Layout& layout : kLayouts) {
    SCOPED_TRACE(layout.what);
    TempDir dir;
    layout.make(dir);
    const std::string path = dir.file(layout.path);
    const std::string target = dir.file(layout.target);
    const bool wasLink = isSymbolicLink(path);
    const FileId before = idOf(target);
    const std::string textBefore = readWholeFile(target);
    const std::vector<std::string> entriesBefore = allEntries(dir.path());

    EXPECT_EQ(platform::makeProfileFile()->writeString(path, "Init", "LANGDRIVER", "new"),
              layout.written);

    const FileId after = idOf(target);
    EXPECT_EQ(readWholeFile(target), layout.written ? kNew : textBefore);
    EXPECT_EQ(readWholeFile(path), readWholeFile(target));
    EXPECT_EQ(isSymbolicLink(path), wasLink);
    EXPECT_EQ(after.inode != before.inode, layout.written) << "replaced, not rewritten in place";
    EXPECT_EQ(after.mode, before.mode);
    EXPECT_EQ(after.owner, before.owner);
    EXPECT_EQ(after.group, before.group);
    if (layout.keepsOldText) {
      EXPECT_EQ(readWholeFile(dir.file(layout.keepsOldText)), kOld);
    }
    EXPECT_EQ(allEntries(dir.path()), entriesBefore) << "no temporary file left";
  }
}

TEST(ProfileFileLayouts, LinkToAMissingFileCreatesItsTarget) {
  TempDir dir;
  makeLink(dir, "bin/ravelstone.INI", "../etc/settings.INI");
  fs::create_directories(dir.path() / "etc");
  ASSERT_TRUE(
      platform::makeProfileFile()->writeString(dir.file("bin/ravelstone.INI"), "Init", "A", "1"));
  EXPECT_TRUE(isSymbolicLink(dir.file("bin/ravelstone.INI")));
  EXPECT_EQ(readWholeFile(dir.file("etc/settings.INI")), "[Init]\r\nA=1\r\n");
}

// A reader that opened the file before a write goes on reading the old text whole: the
// new text is put in place by a rename, never written into the file being read.
TEST(ProfileFileLayouts, AReaderOfTheOldFileSeesItWhole) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", kOld);
  std::ifstream reader(path, std::ios::binary);
  ASSERT_TRUE(reader);
  ASSERT_TRUE(platform::makeProfileFile()->writeString(path, "Init", "LANGDRIVER", "new"));
  const std::string seen((std::istreambuf_iterator<char>(reader)),
                         std::istreambuf_iterator<char>());
  EXPECT_EQ(seen, kOld);
  EXPECT_EQ(readWholeFile(path), kNew);
}

}  // namespace
