#include "Registry.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "TempDir.h"

using namespace std::string_literals;
using platform::makeRegistryFile;
using platform::RegistryFormatError;
using platform::RegType;

namespace {

constexpr const char* kRoot = "HKEY_LOCAL_MACHINE";
constexpr const char* kBde = "SOFTWARE\\Borland\\Database Engine";

struct Stored {
  RegType type;
  std::string data;
};

// Type and data of one value, read the way the program reads it: size first, then data.
std::optional<Stored> readValue(const std::string& file, const char* keyPath, const char* name) {
  auto key = makeRegistryFile(file)->openKey(kRoot, keyPath);
  if (!key) return std::nullopt;
  auto info = key->valueInfo(name);
  if (!info) return std::nullopt;
  auto data = key->valueData(name, info->size);
  if (!data) return std::nullopt;
  return Stored{info->type, *data};
}

std::string utf16le(std::string_view ascii) {
  std::string out = "\xFF\xFE";
  for (char c : ascii) {
    out += c;
    out += '\0';
  }
  return out;
}

const char* const kVersion4File =
    "REGEDIT4\r\n"
    "\r\n"
    "; the engine's installation record\r\n"
    "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Database Engine]\r\n"
    "\"DLLPATH\"=\"C:\\\\Program Files\\\\Common Files\\\\Borland Shared\\\\BDE\\\\\"\r\n"
    "\"CONFIGFILE01\"=hex(2):25,42,44,45,25,5c,69,64,61,70,69,2e,63,66,67,00\r\n"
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

TEST(RegistryFile, ReadsEachValueTypeOfARegedit4File) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  struct Case {
    const char* name;
    RegType type;
    std::string data;
  };
  const Case cases[] = {
      {"DLLPATH", RegType::String, "C:\\Program Files\\Common Files\\Borland Shared\\BDE\\\0"s},
      {"CONFIGFILE01", RegType::ExpandString, "%BDE%\\idapi.cfg\0"s},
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
    ASSERT_TRUE(value);
    EXPECT_EQ(value->type, c.type);
    EXPECT_EQ(value->data, c.data);
  }
}

TEST(RegistryFile, KeyAndValueNamesIgnoreLetterCase) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  auto key =
      makeRegistryFile(file)->openKey("hkey_local_machine", "software\\BORLAND\\database engine");
  ASSERT_TRUE(key);
  auto info = key->valueInfo("dllPath");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->type, RegType::String);
  EXPECT_FALSE(key->valueInfo("DLLPATH2"));
}

TEST(RegistryFile, ParentOfANamedKeyExistsButUnknownKeysDoNot) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", kVersion4File);
  auto registry = makeRegistryFile(file);
  EXPECT_TRUE(registry->openKey(kRoot, "SOFTWARE\\Borland"));
  EXPECT_FALSE(registry->openKey(kRoot, "SOFTWARE\\Borland\\Database"));
  EXPECT_FALSE(registry->openKey(kRoot, "SOFTWARE\\Gone"));
  EXPECT_FALSE(registry->openKey("HKEY_CURRENT_USER", kBde));
}

TEST(RegistryFile, ValueDataRefusesASizeOtherThanTheStoredOne) {
  TempDir dir;
  auto key = makeRegistryFile(dir.write("machine.reg", kVersion4File))->openKey(kRoot, kBde);
  ASSERT_TRUE(key);
  EXPECT_EQ(key->valueData("Count", 4), "\x1f\0\0\0"s);
  EXPECT_FALSE(key->valueData("Count", 3));
  EXPECT_FALSE(key->valueData("Count", 5));
  EXPECT_FALSE(key->valueData("Missing", 0));
}

TEST(RegistryFile, ReadsAVersion5FileInUtf16WithUnicodeStringData) {
  TempDir dir;
  const std::string text =
      "Windows Registry Editor Version 5.00\r\n\r\n"
      "[HKEY_LOCAL_MACHINE\\SOFTWARE\\Borland\\Database Engine]\r\n"
      "\"DLLPATH\"=hex(2):25,00,42,00,44,00,45,00,25,00,5c,00,e9,00,00,00\r\n"
      "\"CONFIGFILE01\"=\"C:\\\\BDE\\\\idapi.cfg\"\r\n"
      "\"List\"=hex(7):61,00,00,00,62,00,00,00,00,00\r\n"
      "\"Raw\"=hex:01,00,02\r\n";
  for (const std::string& bytes : {utf16le(text), "\xEF\xBB\xBF"s + text, text}) {
    const std::string file = dir.write("machine.reg", bytes);
    EXPECT_EQ(readValue(file, kBde, "DLLPATH")->data, "%BDE%\\\xe9\0"s);
    EXPECT_EQ(readValue(file, kBde, "DLLPATH")->type, RegType::ExpandString);
    EXPECT_EQ(readValue(file, kBde, "CONFIGFILE01")->data, "C:\\BDE\\idapi.cfg\0"s);
    EXPECT_EQ(readValue(file, kBde, "List")->data, "a\0b\0\0"s);
    EXPECT_EQ(readValue(file, kBde, "Raw")->data, "\x01\x00\x02"s);
  }
}

TEST(RegistryFile, NonAsciiTextOfAUtf8OrUtf16FileBecomesSingleByte) {
  TempDir dir;
  // "é" as UTF-8 in a file with a UTF-8 byte-order mark.
  const std::string file = dir.write(
      "machine.reg", "\xEF\xBB\xBFREGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"N\"=\"caf\xC3\xA9\"\n");
  EXPECT_EQ(readValue(file, "K", "N")->data, "caf\xe9\0"s);
}

TEST(RegistryFile, MissingOrUnreadableFileHoldsNoKeys) {
  TempDir dir;
  EXPECT_FALSE(makeRegistryFile(dir.file("absent.reg"))->openKey(kRoot, kBde));
  EXPECT_FALSE(makeRegistryFile(dir.path().string())->openKey(kRoot, kBde));  // a folder
}

TEST(RegistryFile, FileIsReadAgainAtEveryOpen) {
  TempDir dir;
  auto registry = makeRegistryFile(dir.file("machine.reg"));
  EXPECT_FALSE(registry->openKey(kRoot, kBde));
  dir.write("machine.reg", kVersion4File);
  EXPECT_TRUE(registry->openKey(kRoot, kBde));
}

TEST(RegistryFile, LaterDefinitionsReplaceEarlierOnesAndDeletedValuesAreGone) {
  TempDir dir;
  const std::string file = dir.write("machine.reg",
                                     "REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\"\n\"B\"=\"x\"\n"
                                     "[HKEY_LOCAL_MACHINE\\k]\n\"a\"=\"2\"\n\"B\"=-\n");
  EXPECT_EQ(readValue(file, "K", "A")->data, "2\0"s);
  EXPECT_FALSE(readValue(file, "K", "B"));
}

TEST(RegistryFile, MalformedFileIsReportedWithFileAndLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"", 1},
      {"REGEDIT5\n", 1},
      {"REGEDIT4\n\"A\"=\"1\"\n", 2},                                   // value before any key
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"open\n", 3},         // no closing quote
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"C:\\BDE\\\"\n", 3},  // unescaped backslashes
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"C:\\", 3},           // ends after a backslash
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K\n", 2},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\n\"A\"=dword:123456789\n", 4},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=dword:xyz\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex:1,2\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex:01,02,\\\n", 3},  // ends mid-list
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex:01,\\\n  zz\n", 4},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex(2\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"1\" trailing\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\" \"1\"\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\nA=1\n", 3},
      {"REGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=float:1\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex(1):41\n", 3},
      {"Windows Registry Editor Version 5.00\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=hex(1):41,4e,00,00\n",
       3},
      {"\xEF\xBB\xBFREGEDIT4\n[HKEY_LOCAL_MACHINE\\K]\n\"A\"=\"\xE4\xB8\xAD\"\n",
       3},                                  // not single-byte
      {"\xEF\xBB\xBFREGEDIT4\n\xC3\n", 2},  // broken UTF-8
  };
  TempDir dir;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string file = dir.write("machine.reg", c.text);
    try {
      makeRegistryFile(file)->openKey(kRoot, "K");
      ADD_FAILURE() << "no error";
    } catch (const RegistryFormatError& e) {
      EXPECT_THAT(e.what(), testing::StartsWith(file + ":" + std::to_string(c.line) + ": "));
    }
  }
}

TEST(RegistryFile, OddLengthUtf16FileIsMalformed) {
  TempDir dir;
  const std::string file = dir.write("machine.reg", utf16le("REGEDIT4\n") + "x");
  EXPECT_THROW(makeRegistryFile(file)->openKey(kRoot, "K"), RegistryFormatError);
}

TEST(RegistryFile, OversizedFileIsRefused) {
  TempDir dir;
  const std::string file =
      dir.write("machine.reg", "REGEDIT4\n" + std::string(9 * 1024 * 1024, ';') + "\n");
  EXPECT_THROW(makeRegistryFile(file)->openKey(kRoot, "K"), RegistryFormatError);
}

}  // namespace
