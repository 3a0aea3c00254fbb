#include "ProfileFile.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>

#include <sys/stat.h>

#include "TempDir.h"

using platform::profileRead;
using platform::profileWrite;
namespace fs = std::filesystem;

namespace {

std::string withLineEnds(std::string_view text, std::string_view end) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += end;
    else
      out += c;
  }
  return out;
}

const char* const kSettings =
    "; written by hand\n"
    "Orphan=before any section\n"
    "[Init]\n"
    "LANGDRIVER=ascii\n"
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
    "[ paradox ]\n"
    "PARADOXLEVEL=4\n"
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
      {"Init", "LANGDRIVER", "ascii"},
      {"init", "langDriver", "ascii"},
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
      {"Paradox", "PARADOXLEVEL", "4"},
      {"Init", "Later", "ERROR"},  // only the first section of a name is looked in
      {"Init", "Orphan", "ERROR"},
      {"Init", "PARADOXLEVEL", "ERROR"},
      {"Last", "NoFinalLineEnd", "yes"},
      {"Missing", "LANGDRIVER", "ERROR"},
      {"Init", "", "ERROR"},
  };
  for (const char* end : {"\n", "\r\n"}) {
    const std::string text = withLineEnds(kSettings, end);
    for (const auto& c : cases) {
      EXPECT_EQ(profileRead(text, c.section, c.key, "ERROR"), c.expected)
          << "[" << c.section << "] " << c.key << (end[0] == '\r' ? " CRLF" : " LF");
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
      {"new file", "", "Init", "LANGDRIVER", "ascii", "[Init]\r\nLANGDRIVER=ascii\r\n"},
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
       "[Init]\nA=1\r\r\nB=2\n"},
      {"section after a last line ending in a lone CR", "[Init]\nA=1\r", "Date", "MODE", "0",
       "[Init]\nA=1\r\r\n[Date]\nMODE=0\n"},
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
                               "junk without sections\n", "[Paradox]\nPARADOXLEVEL=4\n[Init]\n"};
  const std::pair<const char*, const char*> entries[] = {{"Init", "LANGDRIVER"},
                                                         {"init", "maxbufsize"},
                                                         {"Paradox", "NEWKEY"},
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

  ASSERT_TRUE(profile->writeString(path, "Init", "LANGDRIVER", "ascii"));
  ASSERT_TRUE(profile->writeString(path, "Init", "LOCALSHARE", "FALSE"));
  ASSERT_TRUE(profile->writeString(path, "Paradox", "PARADOXLEVEL", std::string(3000, '4')));
  EXPECT_EQ(readWholeFile(path),
            "[Init]\r\nLANGDRIVER=ascii\r\nLOCALSHARE=FALSE\r\n[Paradox]\r\nPARADOXLEVEL=" +
                std::string(3000, '4') + "\r\n");
  EXPECT_EQ(profile->readString(path, "init", "localshare", "ERROR"), "FALSE");
  EXPECT_EQ(profile->readString(path, "Paradox", "PARADOXLEVEL", "ERROR"), std::string(2047, '4'));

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
