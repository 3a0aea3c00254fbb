// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The about box's texts, worked out without a dialog.
#include "AboutText.h"
#include "Exceptions.h"
#include "VersionInfo.h"

#include <gtest/gtest.h>
#include <ostream>

namespace editor {
namespace {

struct VersionCase {
  const char* text;
  const char* shown;
};

class VersionWithoutBuildTest : public ::testing::TestWithParam<VersionCase> {};

// Empty pieces vanish before the count: "1..2.3" has three pieces left and comes back joined as
// "1.2.3". Five pieces are not four, so "1.2.3.4.5" stays whole. A dropped fourth piece may carry
// a sign and may reach either end of the 32-bit range.
TEST_P(VersionWithoutBuildTest, DropsOnlyTheFourthOfFourPieces) {
  EXPECT_EQ(VersionWithoutBuild(GetParam().text), GetParam().shown);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, VersionWithoutBuildTest,
    ::testing::Values(VersionCase{"1.0.1.0", "1.0.1"}, VersionCase{"2.5.1", "2.5.1"},
                      VersionCase{"1.2.3.4.5", "1.2.3.4.5"}, VersionCase{"1..2.3", "1.2.3"},
                      VersionCase{".1.2.3.", "1.2.3"}, VersionCase{"1.2.3.-7", "1.2.3"},
                      VersionCase{"1.2.3.+2147483647", "1.2.3"},
                      VersionCase{"1.2.3.-2147483648", "1.2.3"}, VersionCase{"", ""}));

// 2147483648 is one more than the largest 32-bit integer, so it is refused like a piece with
// letters. A sign without digits, two signs and a leading blank are refused as well.
TEST(VersionWithoutBuild, RefusesAFourthPieceThatIsNoWholeNumber) {
  for (const char* text : {"1.0.1.x", "1.0.1.2147483648", "1.0.1.+-1", "1.0.1.-", "1.0.1. 1"}) {
    // Each text starts with the six characters "1.0.1.", so the rest is the fourth piece exactly
    // as the message must quote it, blank included. A new text needs a start of the same length.
    const std::string piece = std::string(text).substr(6);
    try {
      VersionWithoutBuild(text);
      ADD_FAILURE() << text << " was accepted";
    } catch (const dbe::EConvertError& e) {
      EXPECT_EQ(e.message(), "'" + piece + "' is not a valid integer value") << text;
    }
  }
}

platform::VersionInfo recordWith(const char* fileVersion, const char* copyright) {
  platform::VersionInfo info;
  // The string table's key is this pair written as eight hexadecimal digits, 0409 and then 04E4.
  // Change both together, or the strings no longer belong to the listed translation.
  info.translations = {{0x0409, 0x04E4}};
  info.stringTables["040904E4"] = {{"FileVersion", fileVersion}, {"LegalCopyright", copyright}};
  // Each half holds two 16-bit numbers, here 9 and 8, then 7 and 6. They differ from the versions
  // given as strings, so a test can tell which source was read.
  info.fileVersionMS = 0x00090008;
  info.fileVersionLS = 0x00070006;
  return info;
}

TEST(VersionLine, ReadsTheProgramsRecord) {
  const auto record = recordWith("1.0.1.0", "(C) The Ravelstone project");
  EXPECT_EQ(VersionLine(record), "Version 1.0.1");
  EXPECT_EQ(NoticeLine(record), "(C) The Ravelstone project");
}

TEST(VersionLine, FallsBackToTheFixedVersionWhenTheStringIsEmpty) {
  EXPECT_EQ(VersionLine(recordWith("", "")), "Version 9.8.7");
}

TEST(VersionLine, IsBareWithoutARecord) {
  // The blank after the word stays even when no version follows.
  EXPECT_EQ(VersionLine(std::nullopt), "Version ");
  EXPECT_EQ(NoticeLine(std::nullopt), "");
}

TEST(NoticeLine, IsEmptyWhenTheRecordHasNoNotice) {
  platform::VersionInfo info = recordWith("1.0.1.0", "");
  // Removes the entry itself, which is a different case from an entry holding an empty text.
  info.stringTables["040904E4"].erase("LegalCopyright");
  EXPECT_EQ(NoticeLine(info), "");
}

// Bytes are divided by 1024 and rounded down: 1023 bytes more do not change 65536, and 1023 alone
// give 0. The last case is beyond 32 bits in bytes and needs two separators, here a no-break
// space.
TEST(MemoryText, GroupsWholeKilobytesWithTheUsersSeparator) {
  EXPECT_EQ(MemoryText(65536ull * 1024, ","), "65,536 Kb");
  EXPECT_EQ(MemoryText(65536ull * 1024 + 1023, "."), "65.536 Kb");
  EXPECT_EQ(MemoryText(999ull * 1024, ","), "999 Kb");
  EXPECT_EQ(MemoryText(1023, ","), "0 Kb");
  EXPECT_EQ(MemoryText(25'165'824ull * 1024, QString(QChar(0x00A0))),
            QString("25\u00A0165\u00A0824 Kb"));
}

struct OsCase {
  OsVersion os;
  const char* line;
};

// Names each case by the line it expects, so a failure says which platform it was.
void PrintTo(const OsCase& c, std::ostream* out) { *out << '"' << c.line << '"'; }

class OsLineTest : public ::testing::TestWithParam<OsCase> {};

// On platform 1 only the low 16 bits of the build are shown: 0x040A08AE gives 0x08AE, which is
// 2222. Any service text goes in after a colon and a blank, so " B" yields two blanks.
TEST_P(OsLineTest, NamesTheSystemAndItsVersion) {
  EXPECT_EQ(OsLine(GetParam().os), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, OsLineTest,
    ::testing::Values(
        OsCase{{1, 4, 0, 0x040003B6, "", ""}, "Windows 95 4.0 (Build 950)"},
        OsCase{{1, 4, 0, 0x040003B6, " B", ""}, "Windows 95 4.0 (Build 950:  B)"},
        OsCase{{1, 4, 10, 0x040A08AE, "", ""}, "Windows 98 4.10 (Build 2222)"},
        OsCase{{1, 4, 89, 3000, "", ""}, "Windows 98 4.89 (Build 3000)"},
        OsCase{{1, 4, 90, 0x045A0BB8, "", ""}, "Windows Millennium 4.90 (Build 3000)"},
        OsCase{{2, 4, 0, 1381, "", ""}, "Windows NT 4.0 (Build 1381)"},
        OsCase{{2, 4, 0, 1381, "Service Pack 6", ""},
               "Windows NT 4.0 (Build 1381: Service Pack 6)"},
        OsCase{{2, 5, 0, 2195, "", ""}, "Windows 2000 5.0 (Build 2195)"},
        OsCase{{2, 5, 0, 2195, "Service Pack 4", ""}, "Windows 2000 (Build 2195: Service Pack 4)"},
        OsCase{{2, 5, 1, 2600, "", ""}, "Windows XP 5.1 (Build 2600)"},
        OsCase{{2, 5, 1, 2600, "Service Pack 2", ""}, "Windows XP (Build 2600: Service Pack 2)"},
        OsCase{{2, 6, 1, 7601, "", ""}, "Windows XP 6.1 (Build 7601)"},
        OsCase{{2, 5, 2, 3790, "Service Pack 1", ""}, " 5.2 (Build 3790: Service Pack 1)"},
        OsCase{{2, 3, 51, 1057, "", ""}, " 3.51 (Build 1057)"},
        OsCase{{0, 6, 1, 0, "", "Linux"}, "Linux 6.1"},
        OsCase{{3, 10, 0, 19045, "Service Pack 1", "Other"}, "Other 10.0"}));

}  // namespace
}  // namespace editor
