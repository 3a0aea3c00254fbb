// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The store the engine makes on its first start, and how it finds it.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <set>

#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

// Checks what a first start leaves behind: the default values, their order, the layout of the
// records handed out, and the rules for finding the store through the registry. Most tests go
// through the fixture's list, get and set, which start and stop the engine on each call, so values
// are read back across restarts. The tests of records, refused starts and start counting call the
// engine directly, because they depend on single statuses or on a session staying open.
struct CatalogueValue {
  const char *node;
  const char *name;
  const char *value;
};

// The 26 values the settings window edits, with the engine's defaults.
const CatalogueValue kCatalogue[] = {
    {"\\SYSTEM\\INIT\\", "LANGDRIVER", "LATINUS0"},
    {"\\SYSTEM\\INIT\\", "LOCAL SHARE", "FALSE"},
    {"\\SYSTEM\\INIT\\", "MAXBUFSIZE", "4096"},
    {"\\SYSTEM\\INIT\\", "MAXFILEHANDLES", "64"},
    {"\\SYSTEM\\INIT\\", "MEMSIZE", "32"},
    {"\\SYSTEM\\INIT\\", "MINBUFSIZE", "256"},
    {"\\SYSTEM\\INIT\\", "SHAREDMEMLOCATION", ""},
    {"\\SYSTEM\\INIT\\", "SHAREDMEMSIZE", "4096"},
    {"\\DRIVERS\\TABLE\\INIT\\", "NET DIR", ""},
    {"\\DRIVERS\\TABLE\\INIT\\", "LANGDRIVER", "LATINTB0"},
    {"\\DRIVERS\\TABLE\\TABLE CREATE\\", "LEVEL", "2"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "FOURDIGITYEAR", "TRUE"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "LEADINGZEROD", "TRUE"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "LEADINGZEROM", "TRUE"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "MODE", "2"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "SEPARATOR", "-"},
    {"\\SYSTEM\\FORMATS\\DATE\\", "YEARBIASED", "TRUE"},
    {"\\SYSTEM\\FORMATS\\TIME\\", "AMSTRING", "AM"},
    {"\\SYSTEM\\FORMATS\\TIME\\", "MILSECONDS", "FALSE"},
    {"\\SYSTEM\\FORMATS\\TIME\\", "PMSTRING", "PM"},
    {"\\SYSTEM\\FORMATS\\TIME\\", "SECONDS", "TRUE"},
    {"\\SYSTEM\\FORMATS\\TIME\\", "TWELVEHOUR", "TRUE"},
    {"\\SYSTEM\\FORMATS\\NUMBER\\", "DECIMALDIGITS", "2"},
    {"\\SYSTEM\\FORMATS\\NUMBER\\", "DECIMALSEPARATOR", "."},
    {"\\SYSTEM\\FORMATS\\NUMBER\\", "LEADINGZERON", "TRUE"},
    {"\\SYSTEM\\FORMATS\\NUMBER\\", "THOUSANDSEPARATOR", ","},
};

using DefaultStoreTest = EngineLibraryTest;

TEST_F(DefaultStoreTest, FirstStartCreatesEveryCatalogueValueWithItsDefault) {
  // The fixture makes the folder but no store, so the first get in the loop is the start that
  // creates it; the later ones read what that start wrote.
  ASSERT_FALSE(fs::exists(storeFile));
  std::set<std::string> nodes;
  for (const auto &row : kCatalogue) {
    EXPECT_EQ(row.value, get(row.node, row.name)) << row.node << row.name;
    nodes.insert(row.node);
  }
  // Guards the table itself: its 26 rows must cover six different nodes, so a mistyped node cannot
  // slip in as a seventh.
  EXPECT_EQ(6u, nodes.size());
  // Only the store itself is left: the file it was built in is gone.
  EXPECT_EQ(std::vector<std::string>{"config.db"}, storeFolderFiles(storeFolder));
}

TEST_F(DefaultStoreTest, NodesAreListedAsRecordsWithSubnodes) {
  // The vectors are compared in order, so this also fixes the order of the nodes, which is not
  // alphabetical: SYSTEM comes before DRIVERS, and TIME before NUMBER.
  const std::vector<Entry> root{{"SYSTEM", "", true}, {"DRIVERS", "", true}};
  const std::vector<Entry> formats{{"DATE", "", true}, {"TIME", "", true}, {"NUMBER", "", true}};
  EXPECT_EQ(root, list("\\"));
  EXPECT_EQ(formats, list("\\SYSTEM\\FORMATS\\"));
  const auto table = list("\\DRIVERS\\TABLE\\");
  EXPECT_EQ((std::vector<Entry>{{"INIT", "", true}, {"TABLE CREATE", "", true}}), table);
}

TEST_F(DefaultStoreTest, OrderStaysTheSameAcrossChangesAndRestarts) {
  const auto before = list("\\SYSTEM\\INIT\\");
  // Makes index 3 valid below, and shows that the node holds more than the eight values kCatalogue
  // lists for it.
  ASSERT_GT(before.size(), 8u);
  ASSERT_EQ(DBIERR_NONE, set("\\SYSTEM\\INIT\\", before[3].name, "changed"));
  auto after = list("\\SYSTEM\\INIT\\");
  ASSERT_EQ(before.size(), after.size());
  EXPECT_EQ("changed", after[3].value);
  // Putting the old value back lets one comparison cover the whole list: any other entry that
  // moved or changed makes it fail.
  after[3].value = before[3].value;
  EXPECT_EQ(before, after);
}

TEST_F(DefaultStoreTest, RecordIsFilledWholeWithZerosAfterEachText) {
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  hDBICur cursor = nullptr;
  ASSERT_EQ(DBIERR_NONE, engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT,
                                                "\\SYSTEM\\", &cursor));
  // strnlen stops at the field's size, so a text without a terminator gives length equal to size
  // and fails the assertion instead of reading past the field. For "INIT" the bytes from index 4
  // to the end must be zero.
  auto expectZerosAfterText = [](const char *field, std::size_t size) {
    const std::size_t length = ::strnlen(field, size);
    ASSERT_LT(length, size);
    for (std::size_t i = length; i < size; ++i) EXPECT_EQ(0, field[i]) << "byte " << i;
  };
  CFGDesc record;
  // The 0xAA pattern makes bytes the engine leaves unwritten show up as non-zero. Without it,
  // leftovers on the stack might happen to be zero and hide a partly filled record.
  std::memset(&record, 0xAA, sizeof record);
  ASSERT_EQ(DBIERR_NONE, engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr));
  EXPECT_STREQ("INIT", record.szNodeName);
  EXPECT_EQ(DBI_CFG_TYPE_NODE, record.iDataType);
  EXPECT_EQ(1, record.bHasSubnodes);
  expectZerosAfterText(record.szNodeName, sizeof record.szNodeName);
  expectZerosAfterText(record.szDescription, sizeof record.szDescription);
  expectZerosAfterText(record.szValue, sizeof record.szValue);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));

  ASSERT_EQ(DBIERR_NONE, engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT,
                                                "\\SYSTEM\\FORMATS\\TIME\\", &cursor));
  // The pattern is laid again, since the first record's zeros would otherwise still be there and
  // pass for the engine's own.
  std::memset(&record, 0xAA, sizeof record);
  ASSERT_EQ(DBIERR_NONE, engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr));
  EXPECT_EQ(DBI_CFG_TYPE_TEXT, record.iDataType);
  EXPECT_EQ(0, record.bHasSubnodes);
  expectZerosAfterText(record.szNodeName, sizeof record.szNodeName);
  expectZerosAfterText(record.szDescription, sizeof record.szDescription);
  expectZerosAfterText(record.szValue, sizeof record.szValue);
  // An empty value would satisfy the zero check trivially, so this makes sure that a real text
  // came before the zeros.
  EXPECT_GT(std::strlen(record.szValue), 0u);
  EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
}

TEST_F(DefaultStoreTest, MissingFolderIsAFailureAndIsNotCreated) {
  const auto missing = scratch.path() / "missing";
  // Only the path in the registry changes; neither the folder nor the file it names exists.
  writeRegistry((missing / "config.db").string());
  EXPECT_EQ(DBIERR_STORE_UNREADABLE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  EXPECT_FALSE(fs::exists(missing));
  EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
}

TEST_F(DefaultStoreTest, StorePathMayBeAnExpandableString) {
  ::setenv("ENGINELIB_STORE_FOLDER", storeFolder.c_str(), 1);
  // The variable must be set before get starts the engine, which expands the name at that point. A
  // separate file name shows that the registry's path was followed and not the fixture's usual
  // config.db.
  writeRegistry("%ENGINELIB_STORE_FOLDER%/expanded.db", true);
  EXPECT_EQ("LATINUS0", get("\\SYSTEM\\INIT\\", "LANGDRIVER"));
  EXPECT_TRUE(fs::exists(storeFolder / "expanded.db"));
  ::unsetenv("ENGINELIB_STORE_FOLDER");
}

TEST_F(DefaultStoreTest, RegistryWithoutTheStorePathIsRefused) {
  const char *header = "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n";
  // Each text breaks one condition: the value must be there, be non-empty, be a string and sit
  // under the engine's own key, in a file that parses as a registry. The file being absent
  // altogether is tried after the loop.
  const std::pair<const char *, std::string> cases[] = {
      {"no value", std::string(header) + "\"DLLPATH\"=\"/x\"\n"},
      {"empty value", std::string(header) + "\"CONFIGFILE01\"=\"\"\n"},
      {"a number", std::string(header) + "\"CONFIGFILE01\"=dword:00000001\n"},
      {"other key", "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Other]\n\"CONFIGFILE01\"=\"/x\"\n"},
      {"not a registry file", "garbage\n"},
  };
  for (const auto &[what, text] : cases) {
    writeBytes(registryFile, text);
    EXPECT_EQ(DBIERR_STORE_NO_REGISTRY, engine.init(DBI_INTERFACE_VERSION, nullptr)) << what;
  }
  fs::remove(registryFile);
  EXPECT_EQ(DBIERR_STORE_NO_REGISTRY, engine.init(DBI_INTERFACE_VERSION, nullptr));
  EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
}

TEST_F(DefaultStoreTest, OnlyInterfaceVersion500Starts) {
  // The neighbours 499 and 501 rule out a comparison by range, and 0 and 0xFFFF cover the ends of
  // the 16-bit type. The store's absence afterwards shows that a wrong version is turned away
  // before anything is created.
  for (std::uint16_t version : {0, 499, 501, 0xFFFF})
    EXPECT_EQ(DBIERR_BAD_VERSION, engine.init(version, nullptr)) << version;
  EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
  EXPECT_FALSE(fs::exists(storeFile));
}

TEST_F(DefaultStoreTest, StartsAreCountedAndTheLastStopClosesCursors) {
  EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
  hDBICur cursor = nullptr;
  EXPECT_EQ(DBIERR_NOT_INITIALIZED,
            engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, "\\", &cursor));
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  ASSERT_EQ(DBIERR_NONE, engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT,
                                                "\\SYSTEM\\", &cursor));
  CFGDesc record;
  // Two starts need two stops: after the first the count is still one and the cursor keeps
  // working, and the second ends the session and closes it.
  EXPECT_EQ(DBIERR_NONE, engine.exit());
  EXPECT_EQ(DBIERR_NONE, engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr));
  EXPECT_EQ(DBIERR_NONE, engine.exit());
  // Cursor calls after the last stop report the dead handle, whereas opening a list without a
  // session reports that the engine is not initialized.
  EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr));
  EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.closeCursor(&cursor));
  EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
  // A handle from before a restart stays dead.
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  EXPECT_EQ(DBIERR_INVALID_HANDLE, engine.setToBegin(cursor));
}

}  // namespace
