// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <thread>

#include "LineEnds.h"
#include "TempDir.h"

using namespace std::string_literals;
using platform::makeRegistryFile;
using platform::RegistryFormatError;
using platform::RegType;

namespace {

// Checks how a registry kept as a text file is read: which keys and values it holds, with what
// type and bytes, and how unreadable files are refused. Tests typically write a file into a
// temporary folder, open it through makeRegistryFile, and compare a value's type and raw bytes
// with what is expected. Most go through readValue, which makes a new registry for every call and
// so shares nothing between two readings. The tests about changing files instead keep one registry
// object across several openKey calls, because what it remembers between them is the point. Damage
// to a file's header or encoding throws RegistryFormatError, while a faulty value line only makes
// that value missing.
constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";
// The blank inside the last part matters: one test asks for "SOFTWARE\\Database", the text before
// it, to show that a key is matched by whole path parts.
constexpr const char* kBde = "SOFTWARE\\Database Engine";

// The bytes are kept exactly as valueData returns them. String types therefore include their
// closing NUL, and a dword is four bytes, lowest first.
struct Stored {
  RegType type;
  // Can hold NUL bytes anywhere. Expected values need the s suffix on their literals, since a
  // plain literal would be cut at its first NUL when turned into a std::string.
  std::string data;
};

// Type and data of one value, read the way the program reads it: size first, then data.
std::optional<Stored> readValue(const std::string& file, const char* keyPath, const char* name) {
  // What makeRegistryFile returns is a temporary that ends with this statement, so the calls below
  // use the key without holding on to its registry.
  auto key = makeRegistryFile(file)->openKey(kRoot, keyPath);
  if (!key) return std::nullopt;
  auto info = key->valueInfo(name);
  if (!info) return std::nullopt;
  // The size must be the one valueInfo reported: valueData returns nothing for a smaller or a
  // larger one.
  auto data = key->valueData(name, info->size);
  if (!data) return std::nullopt;
  return Stored{info->type, *data};
}

// Turns ASCII text into the bytes of a little-endian UTF-16 file: the byte-order mark FF FE, then
// each character followed by a zero byte, so "A" becomes 41 00. Bytes above 7F must not be passed
// in, because each would become a character of its own instead of part of a UTF-8 sequence.
std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

// Backslashes are escaped twice, once for C++ and once for the registry format: four here are two
// in the file and one in the value. The hex lists of string types hold one byte per character, as
// the REGEDIT4 header requires; under a version 5 header the same lists would be read as UTF-16.
// Several tests share this text, and the last one expects no line of it to be passed over, so a
// line added here must be one the reader accepts.
const char* const kVersion4File =
    "REGEDIT4\r\n"
    "\r\n"
    "; the engine's installation record\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\r\n"
    "\"DLLPATH\"=\"C:\\\\Program Files\\\\Common Files\\\\DBE\\\\\"\r\n"
    "\"CONFIGFILE01\"=hex(2):25,44,42,45,25,5c,64,62,65,2e,63,66,67,00\r\n"
    "\"Empty\"=\"\"\r\n"
    "\"Quoted\"=\"say \\\"hi\\\"\"\r\n"
    "\"Count\"=dword:0000001f\r\n"
    "\"Raw\"=hex:01,02,ff\r\n"
    "\"Long\"=hex:00,01,02,03,04,05,06,07,08,09,0a,0b,0c,0d,0e,0f,10,11,12,13,14,\\\r\n"
    "  15,16\r\n"
    "\"List\"=hex(7):61,00,62,63,00,00\r\n"
    "\"WithNul\"=hex(1):61,62,00,63,64,00\r\n"
    "\"Other\"=hex(b):01,00,00,00,00,00,00,00\r\n"
    "@=\"default\"\r\n"
    "\r\n"
    "[-HKEY_LOCAL_MACHINE\\SOFTWARE\\Gone]\r\n";

// Covers each way of writing data: quoted text, dword, plain hex, and hex with a type number in
// parentheses.
TEST(RegistryFile, ReadsEachValueTypeOfARegedit4File) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  struct Case {
    const char* name;
    RegType type;
    std::string data;
  };
  // The number in hex(...) is itself hexadecimal and becomes the type, so hex(b) gives type 11,
  // and hex(1) gives an ordinary string that may hold a NUL in its middle. A dword is stored
  // lowest byte first: 0000001f becomes 1f 00 00 00. "Long" runs over two lines and must come out
  // as one list of 23 bytes, 00 to 16. The default value, written @ in the file, is asked for by
  // the empty name.
  const Case cases[] = {
      {"DLLPATH", RegType::String, "C:\\Program Files\\Common Files\\DBE\\\0"s},
      {"CONFIGFILE01", RegType::ExpandString, "%DBE%\\dbe.cfg\0"s},
      {"Empty", RegType::String, "\0"s},
      {"Quoted", RegType::String, "say \"hi\"\0"s},
      {"Count", RegType::DWord, "\x1f\0\0\0"s},
      {"Raw", RegType::Binary, "\x01\x02\xff"s},
      {"Long", RegType::Binary,
       "\x00\x01\x02\x03\x04\x05\x06\x07\x08\x09\x0a\x0b\x0c\x0d\x0e\x0f\x10\x11\x12\x13\x14\x15\x16"s},
      {"List", RegType::MultiString, "a\0bc\0\0"s},
      {"WithNul", RegType::String, "ab\0cd\0"s},
      {"Other", static_cast<RegType>(11), "\x01\0\0\0\0\0\0\0"s},
      {"", RegType::String, "default\0"s},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto value = readValue(file, kBde, c.name);
    // Ends the test at a missing value, since the two checks below would otherwise look into an
    // empty optional.
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
  }
}

// The root, the key path and the value name are each asked for in a letter case other than the
// file's. DLLPATH2 shows that a longer name does not match on the stored name it begins with.
TEST(RegistryFile, KeyAndValueNamesIgnoreLetterCase) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  auto key = makeRegistryFile(file)->openKey("hkey_local_machine", "software\\database ENGINE");
  ASSERT_TRUE(key);
  auto info = key->valueInfo("dllPath");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, RegType::String);
  EXPECT_FALSE(key->valueInfo("DLLPATH2"));
}

// SOFTWARE has no line of its own in the file; it exists because a key below it is named. A line
// that deletes a key, as for Gone, does not bring that key into being, and the same path under
// another root is a different key.
TEST(RegistryFile, ParentOfANamedKeyExistsButUnknownKeysDoNot) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  auto registry = makeRegistryFile(file);
  EXPECT_TRUE(registry->openKey(kRoot, "SOFTWARE"));
  EXPECT_FALSE(registry->openKey(kRoot, "SOFTWARE\\Database"));
  EXPECT_FALSE(registry->openKey(kRoot, "SOFTWARE\\Gone"));
  EXPECT_FALSE(registry->openKey("HKEY_CURRENT_USER", kBde));
}

// Count is a dword and so has four bytes: 4 is accepted, 3 and 5 are not. Asking for a missing
// value with size 0 also returns nothing, which keeps a missing value apart from one with empty
// data.
TEST(RegistryFile, ValueDataRefusesASizeOtherThanTheStoredOne) {
  TempDir dir;
  auto key = makeRegistryFile(dir.write("machine.reg", kVersion4File))->openKey(kRoot, kBde);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->valueData("Count", 4), "\x1f\0\0\0"s);
  EXPECT_FALSE(key->valueData("Count", 3));
  EXPECT_FALSE(key->valueData("Count", 5));
  EXPECT_FALSE(key->valueData("Missing", 0));
}

// The version 5 header, not the encoding of the file, decides that hex lists of string types are
// UTF-16. The pair e9,00 becomes the single byte e9, and the closing 00,00 becomes one NUL. Plain
// hex is binary and stays byte for byte, which the odd count of three bytes in "Raw" shows.
TEST(RegistryFile, ReadsAVersion5FileInUtf16WithUnicodeStringData) {
  TempDir dir;
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\r\n"
      "\"DLLPATH\"=hex(2):25,00,44,00,42,00,45,00,25,00,5c,00,e9,00,00,00\r\n"
      "\"CONFIGFILE01\"=\"C:\\\\DBE\\\\dbe.cfg\"\r\n"
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Raw\"=hex:01,00,02\r\n";
  // The same text as UTF-16 with its byte-order mark, as UTF-8 with its mark, and as plain bytes
  // without one. The text is pure ASCII, so all three must read alike.
  for (const std::string& bytes : {utf16le(text), "\xEF\xBB\xBF"s + text, text}) {
    const std::string file = dir.write("machine.reg", bytes);
    EXPECT_EQ(readValue(file, kBde, "DLLPATH")->data, "%DBE%\\\xe9\0"s);
    EXPECT_EQ(readValue(file, kBde, "DLLPATH")->type, RegType::ExpandString);
    EXPECT_EQ(readValue(file, kBde, "CONFIGFILE01")->data, "C:\\DBE\\dbe.cfg\0"s);
    EXPECT_EQ(readValue(file, kBde, "List")->data, "a\0b\0\0"s);
    EXPECT_EQ(readValue(file, kBde, "Raw")->data, "\x01\x00\x02"s);
  }
}

// The byte-order mark makes the text UTF-8 even though the header is REGEDIT4. The two bytes C3 A9
// are one character, U+00E9, and come back as the single byte E9.
TEST(RegistryFile, NonAsciiTextOfAUtf8OrUtf16FileBecomesSingleByte) {
  TempDir dir;
  // "é" as UTF-8 in a file with a UTF-8 byte-order mark.
  const std::string file = dir.write(
      "machine.reg", "\xEF\xBB\xBFREGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"N\"=\"caf\xC3\xA9\"\n");
  EXPECT_EQ(readValue(file, "K", "N")->data, "caf\xe9\0"s);
}

// A missing file holds no keys; a folder or device in its place is reported as such, not
// taken for a missing file.
TEST(RegistryFile, MissingFileHoldsNoKeysAndAFolderIsReported) {
  TempDir dir;
  EXPECT_FALSE(makeRegistryFile(dir.file("absent.reg"))->openKey(kRoot, kBde));
  // The message is expected to be the path followed directly by this text, with no line number,
  // because the fault lies in the file as a whole. Reading /dev/null gives zero bytes, so without
  // a check of the file's kind it would look like an empty file.
  const struct {
    std::string path;
    const char* reported;
  } others[] = {{dir.path().string(), ": a folder, not a registry file"},
                {"/dev/null", ": not a regular file"}};
  for (const auto& other : others) {
    try {
      makeRegistryFile(other.path)->openKey(kRoot, kBde);
      // Reached only if openKey returns normally. An exception of another type is not caught here,
      // and the test framework reports it as a failure.
      ADD_FAILURE() << other.path << " read as a registry";
    } catch (const RegistryFormatError& error) {
      EXPECT_EQ(std::string(error.what()), other.path + other.reported);
    }
  }
}

// The registry object is made before its file exists. Finding no file must not be remembered, so
// the same object sees the key once the file is written.
TEST(RegistryFile, FileIsReadAgainAtEveryOpen) {
  TempDir dir;
  auto registry = makeRegistryFile(dir.file("machine.reg"));
  EXPECT_FALSE(registry->openKey(kRoot, kBde));
  dir.write("machine.reg", kVersion4File);
  EXPECT_TRUE(registry->openKey(kRoot, kBde));
}

// The second key line differs only in letter case and so continues the same key: "a" replaces the
// data of "A", and "B"=- removes the value set above it.
TEST(RegistryFile, LaterDefinitionsReplaceEarlierOnesAndDeletedValuesAreGone) {
  TempDir dir;
  const std::string file = dir.write("machine.reg",
                                     "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"B\"=\"x\"\n"
                                     "[HKEY_LOCAL_MACHINE\\k]\n\"a\"=\"2\"\n\"B\"=-\n");
  EXPECT_EQ(readValue(file, "K", "A")->data, "2\0"s);
  EXPECT_FALSE(readValue(file, "K", "B"));
}

// A file that is no registry file at all, or whose text cannot be decoded into single
// bytes, is refused with the file and the line.
TEST(RegistryFile, FileThatCannotBeReadIsReportedWithFileAndLine) {
  struct Case {
    std::string text;
    int line;
  };
  const Case cases[] = {
      {"", 1},
      {"REGEDIT5\n", 1},
      // The editor's own test_invalid_import: these headers import nothing.
      {"regedit4\n", 1},
      {"REGEDIT 4\n", 1},
      {"REGEDIT4 FOO\n", 1},
      {"Windows Registry Editor Version 4.00\n", 1},
      {"WINDOWS REGISTRY EDITOR VERSION 5.00\n", 1},
      {"\xEF\xBB\xBFREGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"\xE4\xB8\xAD\"\n",
       3},                                                  // not single-byte
      {"\xEF\xBB\xBFREGEDIT4\n\xC3\n", 2},                  // a lead byte without its continuation
      {"\xEF\xBB\xBFREGEDIT4\r\n\"A\"=\"\xC1\xA9\"\n", 2},  // overlong "i"
      {"\xEF\xBB\xBFREGEDIT4\r\r\xC0\xAF\n", 3},            // overlong "/", after lone CRs
      {"\xEF\xBB\xBFREGEDIT4\n\xED\xA0\x80\n", 2},          // an encoded surrogate
      {"\xEF\xBB\xBFREGEDIT4\n\xF4\x90\x80\x80\n", 2},      // past U+10FFFF
      {"\xEF\xBB\xBFREGEDIT4\n\n\x80\n", 3},                // a stray continuation byte
      {"\xEF\xBB\xBFREGEDIT4\n\xE4\xB8", 2},                // cut inside a character
      {utf16le("Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n") +
           "\"\0A\0\"\0=\0\"\0\x2d\x4e\"\0"s,
       3},  // U+4E2D
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex(1):41,4e,00,00\n",
       3},  // U+4E41 in UTF-16 string data
  };
  TempDir dir;
  for (const Case& c : cases) {
    // PrintToString escapes control and other unprintable bytes, so a failing case can be told
    // from the trace.
    SCOPED_TRACE(testing::PrintToString(c.text));
    const std::string file = dir.write("machine.reg", c.text);
    try {
      makeRegistryFile(file)->openKey(kRoot, "K");
      ADD_FAILURE() << "no error";
    } catch (const RegistryFormatError& e) {
      // Only the file and line are pinned down; the reason after them may be reworded without
      // touching this test.
      EXPECT_THAT(e.what(), testing::StartsWith(file + ":" + std::to_string(c.line) + ": "));
    }
  }
}

// Expected string value: the text plus the one NUL that the reader keeps or adds. An empty text
// thus gives one byte; a value with no bytes at all is written as Stored{kExpand, ""} instead.
std::optional<Stored> str(std::string_view text, RegType type = RegType::String) {
  return Stored{type, std::string(text) + '\0'};
}
// Builds the four bytes lowest first, whatever the byte order of the machine: 0x1234 becomes 34 12
// 00 00. The shift binds tighter than the mask, so each step first moves byte i down and then cuts
// it out.
std::optional<Stored> dword(std::uint32_t n) {
  std::string bytes(4, '\0');
  for (std::size_t i = 0; i < 4; ++i) bytes[i] = static_cast<char>(n >> (8 * i) & 0xFF);
  return Stored{RegType::DWord, bytes};
}
// Matches the empty result readValue gives for a value that is not there.
const std::optional<Stored> kNotTaken;
const RegType kExpand = RegType::ExpandString;

// Cases from the peer's conformance suite for the registry editor's import
// (programs/regedit/tests/regedit.c), in our own data: the lines below a key line, the
// value asked for, and what it holds; a value the editor would not import is not taken.
struct ImportCase {
  // Appears only in the trace of a failing case, to find its counterpart in the peer's suite.
  const char* peerCase;
  // Written with \n throughout; the test puts a header and a key line for K in front and converts
  // the line ends. A case may bring key lines of its own.
  std::string lines;
  // The name as a program asks for it, with the file's escapes already undone.
  const char* name;
  std::optional<Stored> expected;
  bool textOnly;  // no hex data: the same lines hold in a version 5 file in UTF-16
};

// Rules that are easy to break: # starts a comment only at the beginning of a line, while ; also
// does so after the data. A hex list goes on only after a comma and a backslash, so in Case11d the
// line "54,48," ends it, the following "25,00" is dropped, and the result is "%PATH" with a NUL
// added. An empty list gets no NUL. A value line standing where a continuation is due is used up
// by it, so Case9f is lost with Case9e. A refused key line also ends the key before it, so values
// below it do not fall to K.
const ImportCase kImportCases[] = {
    // Strings
    {"test_basic_import: a string", "\"DLLPATH\"=\"/opt/dbe/\"\n", "DLLPATH", str("/opt/dbe/"),
     true},
    {"test_basic_import: = inside the name", "\"With=Equals\"=\"x\"\n", "With=Equals", str("x"),
     true},
    {"test_basic_import: empty string", "\"Empty string\"=\"\"\n", "Empty string", str(""), true},
    {"test_basic_import: default value", "\"\"=\"/var/lib/dbe\"\n", "", str("/var/lib/dbe"), true},
    {"test_basic_import: blank lines between values", "\"L1\"=\"V1\"\n\n\n\"L2\"=\"V2\"\n\n", "L2",
     str("V2"), true},
    {"test_basic_import: # and ; comment lines", "#comment\n\"A\"=\"1\"\n;comment\n\"B\"=\"2\"\n",
     "B", str("2"), true},
    {"test_basic_import: no newline at the end", "\"Case5\"=\"/etc/dbe.cfg\"", "Case5",
     str("/etc/dbe.cfg"), true},
    {"test_basic_import: escaped quotes", "\"quo\\\"ted\"=\"say \\\"hi\\\" now\"\n", "quo\"ted",
     str("say \"hi\" now"), true},
    {"test_basic_import: escaped backslash before 0", "\"Case23a\"=\"\\\\0\"\n", "Case23a",
     str("\\0"), true},
    {"test_basic_import: backslashes in the name", "\"\\\\foo\\\\bar\"=\"\"\n", "\\foo\\bar",
     str(""), true},
    {"test_invalid_import: \\0 is no escape", "\"Case33a\"=\"Value1\\0\"\n", "Case33a", kNotTaken,
     true},
    {"test_invalid_import: unescaped backslashes", "\"A\"=\"C:\\DBE\\\"\n", "A", kNotTaken, true},
    {"test_invalid_import: no end quote", "\"TestNoEndQuote\"=\"dbe32\n", "TestNoEndQuote",
     kNotTaken, true},
    {"test_invalid_import: no begin quote", "\"TestNoBeginQuote\"=dbe32\"\n", "TestNoBeginQuote",
     kNotTaken, true},
    {"test_invalid_import: name without end quote", "\"NameNoEndQuote=\"dbe32\"\n",
     "NameNoEndQuote", kNotTaken, true},
    {"test_invalid_import: name without quotes", "NameNoQuotes=\"dbe32\"\n", "NameNoQuotes",
     kNotTaken, true},
    {"test_invalid_import: text after the closing quote", "\"Case15a\"=\"foo\"bar\"\n", "Case15a",
     kNotTaken, true},
    {"test_invalid_import: no data", "\"Case16a\"=\n", "Case16a", kNotTaken, true},
    {"test_invalid_import: an escaped quote as data", "\"Case16c\"=\\\"Value\\\"\n", "Case16c",
     kNotTaken, true},
    {"test_invalid_import: a name continued on the next line", "\"Case\\\n17a\"=\"v1\"\n",
     "Case17a", kNotTaken, true},
    {"test_invalid_import: a string continued on the next line", "\"Case18b\"=\"Test \\\nValue\"\n",
     "Case18b", kNotTaken, true},
    {"test_invalid_import: a line after a broken one", "\"Case\\\n17a\"=\"1\"\n\"Case17b\"=\"2\"\n",
     "Case17b", str("2"), true},
    {"test_invalid_import: unknown data type", "\"A\"=float:1\n", "A", kNotTaken, true},
    {"test_comments: ; comment after the string", "\"Case4\"=\"v2\";comment\n", "Case4", str("v2"),
     true},
    {"test_comments: blanks, then ; comment", "\"Case26b\"=\"Value2\"\t\t;comment\n", "Case26b",
     str("Value2"), true},
    {"test_comments: # comment after the string", "\"Case3\"=\"v1\"#comment\n", "Case3", kNotTaken,
     true},
    {"test_comments: blanks, then # comment", "\"Case26c\"=\"Value3\"  #comment\n", "Case26c",
     kNotTaken, true},
    {"test_comments: a value in the comment", "\"Case12\"=\"v7\";\"Other\"=\"v6\"\n", "Other",
     kNotTaken, true},
    {"test_comments: # inside the quotes", "\"Case17\"=\"a#b\"\n", "Case17", str("a#b"), true},
    {"test_comments: ; inside the quotes", "\"Case20\"=\"a ;b\"\n", "Case20", str("a ;b"), true},
    {"test_comments: # before the data", "\"Case13\"=#\"v\"\n", "Case13", kNotTaken, true},
    {"test_comments: a comment line ending in \\", "#comment\\\n\"Case1\"=\"/srv\"\n", "Case1",
     str("/srv"), true},
    {"test_import_with_whitespace: blanks before the name", " \t \"Case3c\"=\"/usr/lib\"\n",
     "Case3c", str("/usr/lib"), true},
    {"test_import_with_whitespace: blanks around =",
     "    \"Case5d\"    \t    =    \t    \"/opt/dbe\"\n", "Case5d", str("/opt/dbe"), true},
    {"test_import_with_whitespace: blanks inside the quotes stay",
     "  \"  Case6c  \"  =  \"  /opt/dbe  \"  \n", "  Case6c  ", str("  /opt/dbe  "), true},
    {"test_import_with_whitespace: trailing blanks", "\"Case8b\"=\"Trailing\"\t  \t\n", "Case8b",
     str("Trailing"), true},
    {"test_import_with_whitespace: default value with blanks", "@  =  \"/opt/dbe/bin\"\n", "",
     str("/opt/dbe/bin"), true},
    {"test_value_deletion: =- withdraws a value", "\"A\"=\"1\"\n\"A\"=  \t-\t  \n", "A", kNotTaken,
     true},
    {"test_value_deletion: =- with ; comment", "\"A\"=\"1\"\n\"A\"=- ;comment\n", "A", kNotTaken,
     true},
    {"test_value_deletion: =- followed by data", "\"A\"=\"1\"\n\"A\"=-\"Test\"\n", "A", str("1"),
     true},
    {"test_value_deletion: =- with # comment", "\"A\"=\"1\"\n\"A\"=- #comment\n", "A", str("1"),
     true},
    // Numbers
    {"test_basic_import: a dword", "\"Count\"=dword:00000017\n", "Count", dword(0x17), true},
    {"test_basic_import: a dword of fewer digits", "\"Case8a\"=dword:1\n", "Case8a", dword(1),
     true},
    {"test_import_with_whitespace: blanks after dword:", "\"Case9b\"=dword:\t\t00000008\n",
     "Case9b", dword(8), true},
    {"test_import_with_whitespace: blanks everywhere", "\t@\t=\tdword:\t00000008\t\n", "", dword(8),
     true},
    {"test_comments: ; comment right after the digits", "\"Case25a\"=dword:1234;5678\n", "Case25a",
     dword(0x1234), true},
    {"test_comments: blanks, then ; comment", "\"Case6\"=dword:02040608 ;comment\n", "Case6",
     dword(0x2040608), true},
    {"test_comments: # comment", "\"Case25d\"=dword:1234 #5678\n", "Case25d", kNotTaken, true},
    {"test_invalid_import: no digits", "\"Case12a\"=dword:\n", "Case12a", kNotTaken, true},
    {"test_invalid_import: not hexadecimal", "\"Case12b\"=dword:hello\n", "Case12b", kNotTaken,
     true},
    {"test_invalid_import: nine digits", "\"Case12d\"=dword:012345678\n", "Case12d", kNotTaken,
     true},
    {"test_invalid_import: digits then letters", "\"Case13a\"=dword:12345678abc\n", "Case13a",
     kNotTaken, true},
    {"test_invalid_import: text after the digits", "\"Case13b\"=dword:12345678 abc\n", "Case13b",
     kNotTaken, true},
    {"test_invalid_import: 0x prefix", "\"Case14a\"=dword:0x123\n", "Case14a", kNotTaken, true},
    {"test_invalid_import: digits apart", "\"Case14b\"=dword:123 456\n", "Case14b", kNotTaken,
     true},
    {"test_invalid_import: a dword continued", "\"Case18a\"=dword:1234\\\n5678\n", "Case18a",
     kNotTaken, true},
    // Expandable strings
    {"test_basic_import: hex(2) with its NUL", "\"Case9a\"=hex(2):4c,69,6e,65,00\n", "Case9a",
     str("Line", kExpand), false},
    {"test_basic_import: hex(2) without its NUL", "\"Case21a\"=hex(2):25,50,41,54,48,25\n",
     "Case21a", str("%PATH%", kExpand), false},
    {"test_basic_import: hex(2) ending in a comma", "\"Case21d\"=hex(2):25,50,41,54,48,25,00,\n",
     "Case21d", str("%PATH%", kExpand), false},
    {"test_basic_import: empty hex(2)", "\"Case22b\"=hex(2):\n", "Case22b", Stored{kExpand, ""},
     false},
    {"test_basic_import: hex(2) continued", "\"Case11b\"=hex(2):25,50,41,\\\n  54,48,25,00\n",
     "Case11b", str("%PATH%", kExpand), false},
    {"test_basic_import: continued after ; comments",
     "\"Case11c\"=hex(2):25,50,41,\\;comment\n  54,48,\\\n  25,00\n", "Case11c",
     str("%PATH%", kExpand), false},
    {"test_basic_import: a line without \\ ends the list",
     "\"Case11d\"=hex(2):25,50,41,\\;comment\n  54,48,\n  25,00\n", "Case11d",
     str("%PATH", kExpand), false},
    {"test_basic_import: a ; comment ends the list",
     "\"Case11e\"=hex(2):25,50,41,\\;comment\n  54,48,;comment\n  25,00\n", "Case11e",
     str("%PATH", kExpand), false},
    {"test_basic_import: \\ first of all", "\"Case16\"=hex(2):\\\n  25,48,4f,4d,45,25,00\n",
     "Case16", str("%HOME%", kExpand), false},
    {"test_basic_import: continued at the end of the file",
     "\"Case17b\"=hex(2):25,50,41,54,48,25,\\", "Case17b", str("%PATH%", kExpand), false},
    {"test_basic_import: no comma before \\", "\"Case9c\"=hex(2):4c,69,6e,65\\\n", "Case9c",
     kNotTaken, false},
    {"test_basic_import: the line after a refused \\",
     "\"Case9c\"=hex(2):4c,69,6e,65\\\n\"Case9d\"=\"v2\"\n", "Case9d", str("v2"), false},
    {"test_basic_import: a value line taken as continuation",
     "\"Case9e\"=hex(2):4c,69,6e,65,\\\n\"Case9f\"=\"v3\"\n", "Case9f", kNotTaken, false},
    {"test_basic_import: three digits", "\"Case22a\"=hex(2):25,50,100,54,48,25,00\n", "Case22a",
     kNotTaken, false},
    {"test_basic_import: hex type too long", "\"Case13i\"=hex(100000000):56,61,00\n", "Case13i",
     kNotTaken, false},
    {"test_basic_import: hex type with 0x", "\"Case13j\"=hex(0x2):56,61,00\n", "Case13j", kNotTaken,
     false},
    {"test_invalid_import: continuation starting with a comma",
     "\"Case20b\"=hex(2):25,50,41\\\n  ,54,48,25,00\n", "Case20b", kNotTaken, false},
    {"test_invalid_import: a byte split over two lines",
     "\"Case20d\"=hex(2):25,50,4\\\n1,54,48,25,00\n", "Case20d", kNotTaken, false},
    {"test_invalid_import: \\# is no continuation",
     "\"Case20f\"=hex(2):25,50,41,\\;comment\n  54,48,\\#comment\n  25,00\n", "Case20f", kNotTaken,
     false},
    {"test_invalid_import: text after \\", "\"Case23c\"=hex(2):25,48\\ ,4f,4d,45,25,00\n",
     "Case23c", kNotTaken, false},
    {"test_invalid_import: a # line inside the list",
     "\"Case25e\"=hex(2):4c,69,6e,65,20,\\\n#comment\n\"Case25f\"=\"/opt/dbe/lib\"\n", "Case25e",
     kNotTaken, false},
    {"test_invalid_import: the line after a # line",
     "\"Case25e\"=hex(2):4c,69,6e,65,20,\\\n#comment\n\"Case25f\"=\"/opt/dbe/lib\"\n", "Case25f",
     str("/opt/dbe/lib"), false},
    {"test_invalid_import: blank line, then a value line",
     "\"Case25g\"=hex(2):4c,69,6e,65,20,\\\n\n\"Case25h\"=\"/opt/dbe/lib\"\n", "Case25h", kNotTaken,
     false},
    {"test_invalid_import: a line of \\ alone", "\"Case29a\"=hex:11,22,33,\\\n\\\n  44,55,66\n",
     "Case29a", kNotTaken, false},
    {"test_comments: blank and ; lines inside the list",
     "\"Case29a\"=hex(2):4c,69,6e,65,20,\\\n\n;comment\n  63,6f,6e,00\n", "Case29a",
     str("Line con", kExpand), false},
    {"test_comments: ; comment after the list",
     "\"Case27a\"=hex(2):25,50,41,54,48,25,00  ;comment\n", "Case27a", str("%PATH%", kExpand),
     false},
    {"test_comments: # comment after the list",
     "\"Case27c\"=hex(2):25,50,41,54,48,25,00  #comment\n", "Case27c", kNotTaken, false},
    {"test_comments: blanks and ; comment after \\",
     "\"Case28c\"=hex(2):25,48,4f,4d,45,25,5c,  \\  ;comment\n  25,50,41,54,48,25,00\n", "Case28c",
     str("%HOME%\\%PATH%", kExpand), false},
    {"test_comments: no comma before blanks and \\",
     "\"Case28d\"=hex(2):25,48,4f,4d,45,25,5c  \\  ;comment\n  25,50,41,54,48,25,00\n", "Case28d",
     kNotTaken, false},
    // Keys
    {"test_key_creation_and_deletion: values below a deleted key",
     "[-HKEY_LOCAL_MACHINE\\K\\Sub]\n\"Case1a\"=dword:12345678\n", "Case1a", kNotTaken, true},
    {"test_key_creation_and_deletion: a key line with a blank after [",
     "[ HKEY_LOCAL_MACHINE\\K]\n\"Case1a\"=dword:12345678\n", "Case1a", kNotTaken, true},
    {"test_import_with_whitespace: blanks before the key line",
     " \t [HKEY_LOCAL_MACHINE\\K]\n\"Case2c\"=\"Value\"\n", "Case2c", str("Value"), true},
};

// A case with textOnly runs six times, with three line ends under two headers; the others run
// three times, under REGEDIT4 only.
TEST(RegistryFile, ImportsWhatThePlatformsEditorImports) {
  TempDir dir;
  for (const ImportCase& c : kImportCases) {
    for (const char* end : {"\n", "\r\n", "\r"}) {
      for (const char* header : {"REGEDIT4", "Windows Registry Editor Version 5.00"}) {
        const bool version5 = header[0] == 'W';
        // The hex lists in the table hold one byte per character, which a version 5 header would
        // have read as UTF-16.
        if (version5 && !c.textOnly) continue;
        SCOPED_TRACE(std::string(c.peerCase) + (version5 ? ", version 5" : "") + ", line end " +
                     testing::PrintToString(end));
        const std::string text =
            withLineEnds(std::string(header) + "\n\n[HKEY_LOCAL_MACHINE\\K]\n" + c.lines, end);
        const std::string file = dir.write("machine.reg", version5 ? utf16le(text) : text);
        const std::optional<Stored> value = readValue(file, "K", c.name);
        EXPECT_EQ(value.has_value(), c.expected.has_value());
        // Whether the value is there has been checked above; type and data can be compared only
        // when both sides have one. The loop goes on after a failure, so the other combinations
        // still run.
        if (!value || !c.expected) continue;
        EXPECT_EQ(value->type, c.expected->type);
        EXPECT_EQ(value->data, c.expected->data);
      }
    }
  }
}

// Each key line is followed by a value V. Where the key must exist, V must be found in it, which
// shows that the line not only created the key but also made it the current one.
TEST(RegistryFile, KeyLinesAsThePlatformsEditorReadsThem) {
  const struct {
    const char* peerCase;
    const char* keyLine;
    // The path asked for can differ from the one in the line: a backslash before ] is dropped, a
    // blank before ] belongs to the name, and letter case does not count.
    const char* opened;
    bool exists;
  } cases[] = {
      {"test_key_creation_and_deletion: no opening bracket", "HKEY_LOCAL_MACHINE\\K\\Sub]",
       "K\\Sub", false},
      {"test_key_creation_and_deletion: no closing bracket", "[HKEY_LOCAL_MACHINE\\K\\Sub",
       "K\\Sub", false},
      {"test_key_creation_and_deletion: a blank after [", "[\tHKEY_LOCAL_MACHINE\\K\\Sub]",
       "K\\Sub", false},
      {"test_key_creation_and_deletion: a blank before ] stays in the name",
       "[HKEY_LOCAL_MACHINE\\K\\Sub ]", "K\\Sub ", true},
      {"test_key_creation_and_deletion: a trailing backslash", "[HKEY_LOCAL_MACHINE\\K\\Sub\\]",
       "K\\Sub", true},
      {"test_key_creation_and_deletion: letter case", "[hkey_LOCAL_machine\\k\\SUB]", "K\\sub",
       true},
  };
  TempDir dir;
  for (const auto& c : cases) {
    const std::string file =
        dir.write("machine.reg", std::string("REGEDIT4\n\n") + c.keyLine + "\n\"V\"=\"1\"\n");
    auto key = makeRegistryFile(file)->openKey(kRoot, c.opened);
    EXPECT_EQ(key != nullptr, c.exists) << c.peerCase;
    if (key) {
      EXPECT_TRUE(key->valueInfo("V")) << c.peerCase;
    }
  }
}

// The peer's test_key_creation_and_deletion: a deleted key is gone with its subkeys.
TEST(RegistryFile, ADeletedKeyIsGoneWithItsSubkeys) {
  TempDir dir;
  const std::string file =
      dir.write("machine.reg",
                "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K\\Sub]\n\"V\"=\"1\"\n"
                "[HKEY_LOCAL_MACHINE\\K\\Sub\\Deeper]\n[HKEY_LOCAL_MACHINE\\K]\n"
                "\"W\"=\"2\"\n[-hkey_local_machine\\k\\SUB]\n");
  auto registry = makeRegistryFile(file);
  EXPECT_FALSE(registry->openKey(kRoot, "K\\Sub"));
  EXPECT_FALSE(registry->openKey(kRoot, "K\\Sub\\Deeper"));
  EXPECT_EQ(readValue(file, "K", "W")->data, "2\0"s);
}

// "A" stands before the first key line and belongs to no key; it must not end up in K, which
// follows. The header has blanks in front, which are accepted.
TEST(RegistryFile, ValuesOutsideAnyKeyAreNotTaken) {
  TempDir dir;
  const std::string file =
      dir.write("machine.reg", "  REGEDIT4\n\"A\"=\"1\"\n[HKEY_LOCAL_MACHINE\\K]\n\"B\"=\"2\"\n");
  EXPECT_FALSE(readValue(file, "K", "A"));
  EXPECT_EQ(readValue(file, "K", "B")->data, "2\0"s);
}

// A has two whole UTF-16 units and no NUL, so one is added. B has three bytes, which leaves half a
// unit, and only that value is dropped; the file stays readable, unlike with a character that does
// not fit in one byte. C is empty and stays empty, without a NUL.
TEST(RegistryFile, UnicodeStringDataWithoutItsNulOrWithHalfACharacter) {
  TempDir dir;
  const std::string head = "Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n";
  const std::string file = dir.write(
      "machine.reg", head + "\"A\"=hex(2):25,00,50,00\n\"B\"=hex(2):25,00,50\n\"C\"=hex(2):\n");
  EXPECT_EQ(readValue(file, "K", "A")->data, "%P\0"s);
  EXPECT_FALSE(readValue(file, "K", "B"));
  EXPECT_EQ(readValue(file, "K", "C")->data, "");
}

// The mark takes 2 bytes, the nine characters 18 and the "x" one more, 21 in all, so the last unit
// is cut in half. A cut unit in the file's own text refuses the whole file.
TEST(RegistryFile, OddLengthUtf16FileIsMalformed) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", utf16le("REGEDIT4\n") + "x");
  EXPECT_THROW(makeRegistryFile(file)->openKey(kRoot, "K"), RegistryFormatError);
}

// Apart from its length the text is valid, a header and one long comment line, so only the size
// can be the cause of the error.
TEST(RegistryFile, OversizedFileIsRefused) {
  TempDir dir;
  const std::string file =
      dir.write("machine.reg", "REGEDIT4\n" + std::string(9 * 1024 * 1024, ';') + "\n");
  EXPECT_THROW(makeRegistryFile(file)->openKey(kRoot, "K"), RegistryFormatError);
}

}  // namespace

namespace {

// Takes the registry by reference so that repeated calls go through the same object and whatever
// it kept from its last reading. Each step that can fail returns its own text, so a failed
// comparison shows how far the reading got.
std::string dllPathIn(const platform::Registry& registry) {
  auto key = registry.openKey(kRoot, kBde);
  if (!key) return "(no key)";
  auto info = key->valueInfo("DLLPATH");
  if (!info) return "(no value)";
  return key->valueData("DLLPATH", info->size).value_or("(no data)");
}

// The folder is put between the quotes as it is, so it must hold no backslash or quotation mark.
// The length of the result depends only on the folder's length: "/old/a" and "/new/b" give files
// of the same size.
std::string recordNaming(std::string_view folder) {
  return "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n\"DLLPATH\"=\"" +
         std::string(folder) + "\"\n";
}

}  // namespace

// Waits until the file's last change lies more than `settleTime` in the past, so that a
// reading that begins then is kept.
void waitUntilSettled(const std::string& file, std::chrono::nanoseconds settleTime) {
  struct stat info {};
  // A failure here leaves only this function; the calling test is marked as failed but runs on.
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const auto at = [](const timespec& t) {
    return std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec);
  };
  // The later of the two times counts, because a rename or a change of permissions can move the
  // status time while the modification time stays.
  const auto settled = std::max(at(info.st_mtim), at(info.st_ctim)) + settleTime;
  timespec now{};
  // Sleeps for the rest and then looks at the clock again, since the wall clock may be set while
  // the thread sleeps. With a change at 10.00 s, a settle time of 100 ms and the clock at 10.03 s,
  // it sleeps 70 ms and goes on until the clock is past 10.10 s.
  while (::clock_gettime(CLOCK_REALTIME, &now) == 0 && at(now) <= settled)
    std::this_thread::sleep_for(settled - at(now));
}

// A file read once stays read while unchanged; every way of changing it after that, even
// to the same size within the same second, shows at the next openKey.
TEST(RegistryFile, AChangedFileIsReadAgainEveryWayItChanges) {
  // Well above the step of this machine's file times (a clock tick); shorter than the
  // default, which serves file systems with whole-second times.
  constexpr std::chrono::milliseconds kSettleTime(100);
  TempDir dir;
  const std::string file = dir.write("machine.reg", recordNaming("/old/a"));
  auto registry = makeRegistryFile(file, kSettleTime);
  EXPECT_EQ(dllPathIn(*registry), "/old/a"s + '\0');
  // Only a reading that began well after the file's last change is kept.
  waitUntilSettled(file, kSettleTime);
  // This reading begins after the wait and is the one that can be kept. Without it the changes
  // below would meet a registry with nothing remembered, and the test would prove nothing.
  EXPECT_EQ(dllPathIn(*registry), "/old/a"s + '\0');

  {  // rewritten in place, same size
    // Opening for both input and output keeps the existing contents instead of emptying the file,
    // so the new text overwrites the old byte for byte. The block closes the stream, which writes
    // the text out before the next openKey.
    std::ofstream out(file, std::ios::binary | std::ios::in | std::ios::out);
    out << recordNaming("/new/b");
  }
  EXPECT_EQ(dllPathIn(*registry), "/new/b"s + '\0');

  const std::string replacement = dir.write("replacement.reg", recordNaming("/new/c"));
  // Puts a different file, again of the same size, under the old path, so neither the path nor the
  // size gives the change away.
  ASSERT_EQ(std::rename(replacement.c_str(), file.c_str()), 0);
  EXPECT_EQ(dllPathIn(*registry), "/new/c"s + '\0');

  ASSERT_EQ(std::remove(file.c_str()), 0);
  // A file that has vanished must read as holding no keys, not as the contents last kept.
  EXPECT_FALSE(registry->openKey(kRoot, kBde));
}

namespace {

// A value line the editor would not import is passed over, and the reading tells which
// line of which file and why; lines it imports, or that are no value lines, are not told.
TEST(RegistryFile, ALinePassedOverIsToldWithItsFileLineAndReason) {
  TempDir dir;
  const std::string file = dir.write("machine.reg",
                                     "REGEDIT4\n"
                                     "\n"
                                     "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
                                     "\"DLLPATH\"=\"/usr/lib/ravelstone\n"
                                     "\"CONFIGFILE01\"=\"/var/lib/ravelstone/DBE32.CFG\"\n"
                                     "; a comment\n"
                                     "\"HISTORYSIZE\"=dword:1234567890\n"
                                     "\"BROKEN\n"
                                     "\"NOEQUALS\" \"x\"\n"
                                     "\"BYTES\"=hex:0g\n");
  const auto registry = makeRegistryFile(file);
  EXPECT_EQ(registry->passedOverLines(),
            (std::vector<std::string>{
                file + ":4: the data of \"DLLPATH\" has no closing quotation mark, or an escape "
                       "other than \\\\ and \\\"; the line was passed over",
                file + ":7: the data of \"HISTORYSIZE\" is not a dword of 1 to 8 hexadecimal "
                       "digits; the line was passed over",
                file + ":8: the value's name has no closing quotation mark; the line was "
                       "passed over",
                file + ":9: no \"=\" after the value's name; the line was passed over",
                file + ":10: the data of \"BYTES\" has a list of bytes that is not pairs of "
                       "hexadecimal digits; the line was passed over",
            }));
  // The value passed over reads as missing, the others as they stand.
  auto key = registry->openKey(kRoot, kBde);
  ASSERT_NE(key, nullptr);
  EXPECT_FALSE(key->valueInfo("DLLPATH").has_value());
  EXPECT_TRUE(key->valueInfo("CONFIGFILE01").has_value());
  // Comments, continued lists, the default value and a key deletion are all accepted forms and
  // must cause no message.
  EXPECT_TRUE(makeRegistryFile(dir.write("sound.reg", kVersion4File))->passedOverLines().empty());
}

}  // namespace
