// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "VersionInfo.h"
#include "VersionRecord.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ElfImage.h"
#include "TempDir.h"

using platform::findElfSection;
using platform::makeVersionQuery;
using platform::parseVersionRecord;

namespace {

// Checks how a version record is got out of a file: findElfSection finds a named section in an ELF
// image, parseVersionRecord reads the record's lines, and a version query starts from a path.
// ElfImageBuilder makes images in both word sizes and byte orders, whose header fields can be
// damaged one at a time, while the fixture libraries and the running test program serve as real
// files. A missing or damaged section or record is expected to give an empty result.
const std::string kFixtureDir = PLATFORM_FIXTURE_DIR;

struct ElfKind {
  bool is64;
  bool bigEndian;
};

class SyntheticElf : public testing::TestWithParam<ElfKind> {
 protected:
  // Must stay declared before image, which is built with it; members are initialized in the order
  // of declaration.
  ElfImageBuilder builder{GetParam().is64, GetParam().bigEndian};
  std::string image =
      builder.build({{".text", "code"}, {RAVELSTONE_VERSION_SECTION, "record"}, {".bss", "", 8}});
  // Where section `index`'s header lies (section 0 is the empty one).
  std::size_t entry(std::size_t index) const {
    // The section headers are the last thing in the image, five of them: the empty one, the three
    // given above and the name table. With 64-byte headers, entry(2) lies 192 bytes before the
    // end. Adding a section to image means changing the 5.
    return image.size() - 5 * builder.entrySize() + index * builder.entrySize();
  }
};

TEST_P(SyntheticElf, FindsSectionsByName) {
  EXPECT_EQ(findElfSection(image, RAVELSTONE_VERSION_SECTION), "record");
  EXPECT_EQ(findElfSection(image, ".text"), "code");
  EXPECT_FALSE(findElfSection(image, ".data"));
  EXPECT_FALSE(findElfSection(image, ".bss"));  // no contents in the file
  EXPECT_FALSE(findElfSection(image, ""));      // the empty section 0 is not a section
}

// Each case damages one field in a fresh copy of a good image, so a failure points at the one
// check that let it through.
TEST_P(SyntheticElf, DamagedHeadersGiveNothing) {
  struct Damage {
    const char* what;
    std::size_t at;
    unsigned width;
    std::uint64_t value;
  };
  // The largest number a word of this class holds. A table offset of huge - 8 wraps round to a
  // small number once more than 8 is added in that word size, so a bounds check on offset plus
  // length could be fooled by it.
  const std::uint64_t huge = GetParam().is64 ? ~0ull : 0xFFFFFFFFull;
  // The sections are numbered 0 to 4, so 5 is the first index out of range.
  const Damage damages[] = {
      {"table offset past the end", builder.shoffAt(), builder.wordSize(), image.size()},
      {"table offset near the top", builder.shoffAt(), builder.wordSize(), huge - 8},
      {"name table index out of range", builder.shstrndxAt(), 2, 5},
      {"section count past the table", builder.shnumAt(), 2, 200},
      {"section offset past the end", entry(2) + builder.sectionOffsetAt(), builder.wordSize(),
       image.size()},
      {"section size past the end", entry(2) + builder.sectionSizeAt(), builder.wordSize(), huge},
      {"name offset past the name table", entry(2), 4, 100000},
      {"name table without an end", entry(4) + builder.sectionSizeAt(), builder.wordSize(), 3},
  };
  for (const Damage& d : damages) {
    SCOPED_TRACE(d.what);
    std::string damaged = image;
    builder.put(damaged, d.at, d.width, d.value);
    EXPECT_FALSE(findElfSection(damaged, RAVELSTONE_VERSION_SECTION));
  }
}

TEST_P(SyntheticElf, EveryTruncationStaysInsideTheImage) {
  for (std::size_t length = 0; length < image.size(); ++length) {
    // A copy of exactly `length` bytes, so that a read past it is caught by the sanitizer.
    const std::string truncated = image.substr(0, length);
    const auto section = findElfSection(truncated, RAVELSTONE_VERSION_SECTION);
    // Either answer is accepted for a cut image. What counts is that a section that is found lies
    // wholly within the bytes passed in; the result is a view of them, so they must outlive it.
    if (section) {
      EXPECT_GE(section->data(), truncated.data());
      EXPECT_LE(section->data() + section->size(), truncated.data() + truncated.size());
    }
  }
}

// The TEST_P bodies above run only through this line, once for each pair of word size and byte
// order.
INSTANTIATE_TEST_SUITE_P(ClassesAndByteOrders, SyntheticElf,
                         testing::Values(ElfKind{false, false}, ElfKind{false, true},
                                         ElfKind{true, false}, ElfKind{true, true}));

TEST(FindElfSection, RefusesWhatIsNotElf) {
  EXPECT_FALSE(findElfSection("", ".text"));
  // The literal is split because E is a hexadecimal digit and would otherwise be read as part of
  // the \x escape. The four bytes are the ELF mark with no header after it.
  EXPECT_FALSE(
      findElfSection("\x7F"
                     "ELF",
                     ".text"));
  EXPECT_FALSE(findElfSection("MZ this is not ELF at all", ".text"));
  std::string wrongClass = ElfImageBuilder(true, false).build({{".text", "x"}});
  // Byte 4 of an ELF file is its class, 1 for 32-bit and 2 for 64-bit, so 3 is no known class.
  wrongClass[4] = 3;
  EXPECT_FALSE(findElfSection(wrongClass, ".text"));
}

TEST(FindElfSection, ReadsRealFilesOfThisMachine) {
  const std::string self = readWholeFile("/proc/self/exe");
  ASSERT_FALSE(self.empty());
  EXPECT_THAT(findElfSection(self, ".text"), testing::Optional(testing::Not(testing::IsEmpty())));
  EXPECT_FALSE(findElfSection(self, RAVELSTONE_VERSION_SECTION));

  const std::string library = readWholeFile(kFixtureDir + "/Versioned.so");
  const auto record = findElfSection(library, RAVELSTONE_VERSION_SECTION);
  ASSERT_TRUE(record);
  EXPECT_THAT(std::string(*record),
              testing::StartsWith(RAVELSTONE_VERSION_MAGIC "\nFIXED 3.1.4.1\n"));
}

TEST(ParseVersionRecord, ReadsEveryItem) {
  // The text mixes both line endings and both letter cases of hexadecimal digits, all of which
  // have to be accepted.
  const auto info = parseVersionRecord(
      "RAVELSTONE-VERSION 1\r\n"
      "FIXED 1.0.65535.7\r\n"
      "TRANSLATION 0409 04e4\n"
      "TRANSLATION 0000 0000\n"
      "STRING 040904E4 FileVersion=1.0.1.0\n"
      "STRING 040904e4 LegalCopyright=a=b \n"
      "STRING 040904E4 Empty=\n"
      "STRING 040904E4 fileversion=1.0.1.1\n"
      "STRING 04070000 FileVersion=2\n"
      "COMMENT later kinds of line are passed over\n"
      "\n");
  ASSERT_TRUE(info);
  // The four numbers are packed in pairs of 16 bits: 1.0 gives 0x00010000, and 65535.7 gives
  // 0xFFFF0007.
  EXPECT_EQ(info->fileVersionMS, 0x00010000u);
  EXPECT_EQ(info->fileVersionLS, 0xFFFF0007u);
  EXPECT_EQ(info->translations,
            (std::vector<std::pair<std::uint16_t, std::uint16_t>>{{0x0409, 0x04E4}, {0, 0}}));
  // Table and item names are matched without regard to letter case, so FileVersion and fileversion
  // are one item.
  EXPECT_EQ(info->string("040904E4", "FILEVERSION"), "1.0.1.1");  // the later line wins
  // The value starts after the first "=", so a second one belongs to it, as does the space at the
  // end.
  EXPECT_EQ(info->string("040904e4", "LegalCopyright"), "a=b ");  // kept as stored
  // An item with an empty value is present; an item that is not there gives no value at all.
  EXPECT_EQ(info->string("040904E4", "Empty"), "");
  EXPECT_EQ(info->string("04070000", "FileVersion"), "2");
  EXPECT_FALSE(info->string("040904E4", "ProductVersion"));
  EXPECT_FALSE(info->string("041104B0", "FileVersion"));
}

TEST(ParseVersionRecord, MagicAloneIsAnEmptyRecord) {
  // Only the magic line is required; without a FIXED line the version stays 0.
  const auto info = parseVersionRecord(RAVELSTONE_VERSION_MAGIC);
  ASSERT_TRUE(info);
  EXPECT_TRUE(info->translations.empty());
  EXPECT_TRUE(info->stringTables.empty());
  EXPECT_EQ(info->fileVersionMS, 0u);
}

TEST(ParseVersionRecord, DamagedRecordIsNoRecord) {
  // One bad line discards the whole record. The magic must come first, FIXED needs exactly four
  // numbers from 0 to 65535, TRANSLATION two groups of four hexadecimal digits, and STRING a
  // table, a name that is not empty and an "=".
  const char* const texts[] = {
      "",
      "RAVELSTONE-VERSION 2\nFIXED 1.0.0.0",
      "FIXED 1.0.0.0\nRAVELSTONE-VERSION 1",
      "RAVELSTONE-VERSION 1\nFIXED 1.0.0",
      "RAVELSTONE-VERSION 1\nFIXED 1.0.0.0.0",
      "RAVELSTONE-VERSION 1\nFIXED 1.0.0.65536",
      "RAVELSTONE-VERSION 1\nFIXED 1.-1.0.0",
      "RAVELSTONE-VERSION 1\nFIXED 1..0.0",
      "RAVELSTONE-VERSION 1\nTRANSLATION 409 04E4",
      "RAVELSTONE-VERSION 1\nTRANSLATION 0409 04G4",
      "RAVELSTONE-VERSION 1\nTRANSLATION 0409",
      "RAVELSTONE-VERSION 1\nSTRING 040904E4 FileVersion",
      "RAVELSTONE-VERSION 1\nSTRING 040904E4 =1.0",
      "RAVELSTONE-VERSION 1\nSTRING 040904E4",
  };
  for (const char* text : texts) {
    EXPECT_FALSE(parseVersionRecord(text)) << text;
  }
}

TEST(VersionQuery, ReadsTheRecordOfAFileWithoutLoadingIt) {
  const auto info =
      makeVersionQuery()->read(kFixtureDir + "/VERSIONED.SO");  // stored as Versioned.so
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileVersionMS, 3u << 16 | 1);
  EXPECT_EQ(info->fileVersionLS, 4u << 16 | 1);
  EXPECT_EQ(info->string("040904E4", "LegalCopyright"), "Fixture notice");
}

TEST(VersionQuery, FilesWithoutARecordGiveNothing) {
  TempDir dir;
  auto query = makeVersionQuery();
  EXPECT_FALSE(query->read(kFixtureDir + "/NeedsDependency.so"));  // ELF without a record
  EXPECT_FALSE(query->read(dir.write("text.dll", "not a program")));
  EXPECT_FALSE(query->read(dir.file("absent.dll")));
  EXPECT_FALSE(query->read(dir.path().string() + "/"));
  // A damaged record inside a well-formed file.
  EXPECT_FALSE(query->read(dir.write(
      "bad.dll", ElfImageBuilder(true, false)
                     .build({{RAVELSTONE_VERSION_SECTION, "RAVELSTONE-VERSION 1\nFIXED x"}}))));
}

TEST(VersionQuery, RecordEndsAtItsFirstNul) {
  TempDir dir;
  // The NUL is appended as a character because inside the literal it would end the string. The
  // "FIXED x" after it would spoil the record if it were read, so a result shows that reading
  // stopped at the NUL.
  const std::string record =
      std::string(RAVELSTONE_VERSION_MAGIC "\nFIXED 1.2.3.4\n") + '\0' + "FIXED x";
  const std::string file = dir.write(
      "lib.so", ElfImageBuilder(false, true).build({{RAVELSTONE_VERSION_SECTION, record}}));
  const auto info = makeVersionQuery()->read(file);
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileVersionLS, 3u << 16 | 4);
}

TEST(VersionQuery, NameOfTheMostCharactersAFolderHolds) {
  TempDir dir;
  const std::string name = std::string(251, 'v') + ".dll";  // 255 characters
  const std::string stored = dir.write(name, readWholeFile(kFixtureDir + "/Versioned.so"));
  // TempDir::write reports no failure, so this makes sure the file really exists before the query
  // is judged by it.
  ASSERT_EQ(readWholeFile(stored).empty(), false);
  EXPECT_TRUE(makeVersionQuery()->read(stored));
}

// Bytes this process has read from files so far, as the kernel counts them.
std::uint64_t bytesReadByThisProcess() {
  // The count takes in bytes served from the page cache, and the reading of this file itself adds
  // a little to it.
  std::ifstream io("/proc/self/io");
  std::string field;
  std::uint64_t value = 0;
  while (io >> field >> value)
    if (field == "rchar:") return value;
  ADD_FAILURE() << "no rchar in /proc/self/io";
  return 0;
}

// The version record is read on every start; a large library (debug information may be
// megabytes) is not read whole to find it.
TEST(VersionQuery, ReadsTheRecordWithoutReadingTheWholeFile) {
  TempDir dir;
  const std::string record = RAVELSTONE_VERSION_MAGIC "\nFIXED 7.0.0.1\n";
  // The record lies between 8 MiB and 1 MiB of other contents, so reading straight through from
  // either end would pass the 64 KiB limit before reaching it.
  const std::string file =
      dir.write("big.dll", ElfImageBuilder(true, false)
                               .build({{".debug_info", std::string(8u << 20, 'd')},
                                       {RAVELSTONE_VERSION_SECTION, record},
                                       {".debug_line", std::string(1u << 20, 'l')}}));
  const auto query = makeVersionQuery();
  // Taken after the file is written and the query made, so that little besides the query's own
  // reading falls between the two counts.
  const std::uint64_t before = bytesReadByThisProcess();
  const auto info = query->read(file);
  const std::uint64_t read = bytesReadByThisProcess() - before;
  ASSERT_TRUE(info);
  EXPECT_EQ(info->fileVersionMS, 7u << 16);
  EXPECT_LT(read, 64u * 1024) << "bytes read to find the record";
}

}  // namespace
