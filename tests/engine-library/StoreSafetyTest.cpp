// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the store survives: a journal left by a store that is gone, damage that reading
// does not meet, pages cut short or moved, a start killed while the store is being made.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kInit = "\\SYSTEM\\INIT\\";

// Runs `sql` on `database` and returns the first column of the first row, if any.
std::string query(const fs::path &database, const char *sql) {
  sqlite3 *db = nullptr;
  std::string first;
  if (sqlite3_open_v2(database.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt *statement = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW && sqlite3_column_text(statement, 0) != nullptr)
      first = reinterpret_cast<const char *>(sqlite3_column_text(statement, 0));
    sqlite3_finalize(statement);
  }
  sqlite3_close(db);
  return first;
}

class StoreSafetyTest : public EngineLibraryTest {
 protected:
  void SetUp() override { ASSERT_FALSE(list(kInit).empty()); }

  // Leaves a hot journal beside the store, as a process killed in the middle of a large
  // change does: with a tiny page cache the change spills into the store file itself.
  void leaveHotJournal() {
    ChildProcess killed([this] {
      sqlite3 *db = nullptr;
      sqlite3_open(storeFile.c_str(), &db);
      sqlite3_exec(db,
                   "PRAGMA cache_size = 2; BEGIN;"
                   "UPDATE entries SET value = 'torn' WHERE is_node = 0;"
                   "CREATE TABLE filler(x);"
                   "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 300)"
                   " INSERT INTO filler SELECT randomblob(2000) FROM n;",
                   nullptr, nullptr, nullptr);
      ::raise(SIGKILL);
      return 1;
    });
    ASSERT_EQ(-SIGKILL, killed.wait());
    ASSERT_TRUE(fs::file_size(storeFile.string() + "-journal") > 0);
  }
};

TEST_F(StoreSafetyTest, OrphanedJournalIsSetAsideNotPlayedIntoTheNewStore) {
  ASSERT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "99"));
  leaveHotJournal();
  const fs::path journal = storeFile.string() + "-journal";
  const auto journalBytes = readBytes(journal);
  // Deleting the store is how an administrator goes back to the defaults.
  fs::remove(storeFile);

  EXPECT_EQ("32", get(kInit, "MEMSIZE"));
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "24"));
  EXPECT_EQ("24", get(kInit, "MEMSIZE"));
  EXPECT_EQ("ok", query(storeFile, "PRAGMA integrity_check"));
  // Kept for the administrator, under a name SQLite never pairs with the store.
  const fs::path aside = journal.string() + ".orphaned-1";
  EXPECT_EQ(journalBytes, readBytes(aside));
  EXPECT_EQ("", readBytes(journal)) << "the store's own journal, kept empty";

  // A second orphan does not replace the first one set aside.
  leaveHotJournal();
  fs::remove(storeFile);
  EXPECT_EQ("32", get(kInit, "MEMSIZE"));
  EXPECT_EQ(journalBytes, readBytes(aside));
  EXPECT_TRUE(fs::exists(journal.string() + ".orphaned-2"));
}

TEST_F(StoreSafetyTest, StoresOwnJournalStillUndoesTheKilledChange) {
  ASSERT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "99"));
  leaveHotJournal();
  EXPECT_EQ("99", get(kInit, "MEMSIZE"));
  EXPECT_EQ("ok", query(storeFile, "PRAGMA integrity_check"));
  EXPECT_EQ(std::vector<std::string>{storeFile.filename().string()}, storeFolderFiles(storeFolder));
}

// Changes one byte of the row id held by the last entry of the index `index`, so that
// the index points at a row that is not there: the last entry of the node TABLE CREATE,
// which no reading of another node meets.
void damageIndexEntry(const fs::path &store, const std::string &index) {
  const int page = std::stoi(
      query(store, ("SELECT rootpage FROM sqlite_master WHERE name = '" + index + "'").c_str()));
  const int pageSize = std::stoi(query(store, "PRAGMA page_size"));
  auto bytes = readBytes(store);
  const std::size_t start = static_cast<std::size_t>(page - 1) * pageSize;
  ASSERT_EQ(0x0A, bytes.at(start)) << "a leaf page of an index";
  auto byteAt = [&](std::size_t offset) {
    return static_cast<std::size_t>(static_cast<unsigned char>(bytes.at(offset)));
  };
  const std::size_t cells = byteAt(start + 3) << 8 | byteAt(start + 4);
  const std::size_t pointer = start + 8 + 2 * (cells - 1);
  const std::size_t lastCell = byteAt(pointer) << 8 | byteAt(pointer + 1);
  const std::size_t payload = byteAt(start + lastCell);
  ASSERT_LT(payload, 0x80u) << "a one-byte payload size";
  // The row id is the record's last column, small enough to fit its last byte.
  bytes.at(start + lastCell + payload) ^= 0x40;
  writeBytes(store, bytes);
}

constexpr const char *kTableCreate = "\\DRIVERS\\TABLE\\TABLE CREATE\\";

TEST_F(StoreSafetyTest, DamagedIndexIsReportedOnReadingAndNeverWrittenOver) {
  const auto sound = readBytes(storeFile);
  for (const char *index : {"entries_by_parent", "entries_check"}) {
    SCOPED_TRACE(index);
    writeBytes(storeFile, sound);
    damageIndexEntry(storeFile, index);
    unpublish(storeFile);
    const auto damaged = readBytes(storeFile);

    // Nothing of a damaged store is published for reading, nor changed.
    EXPECT_EQ(DBIERR_STORE_DAMAGED, engine.init(DBI_INTERFACE_VERSION, nullptr));
    EXPECT_EQ(DBIERR_STORE_DAMAGED, set(kTableCreate, "LEVEL", "3"));
    EXPECT_EQ(damaged, readBytes(storeFile));
    EXPECT_EQ("", readBytes(storeFile.string() + "-journal"));
  }
}

// The reading that placed the cursor was sound; the damage comes before the change.
TEST_F(StoreSafetyTest, ChangeIsRefusedWhenTheStoreWasDamagedAfterItsReading) {
  const auto sound = readBytes(storeFile);
  for (const char *index : {"entries_by_parent", "entries_check"}) {
    SCOPED_TRACE(index);
    writeBytes(storeFile, sound);
    ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
    hDBICur cursor = nullptr;
    CFGDesc record;
    ASSERT_EQ(DBIERR_NONE, openAt(kInit, "MEMSIZE", cursor, record));
    damageIndexEntry(storeFile, index);
    const auto damaged = readBytes(storeFile);
    std::strcpy(record.szValue, "48");
    // Taken by the session; its writer meets the damage before it writes anything.
    EXPECT_EQ(DBIERR_NONE, engine.modifyRecord(cursor, &record, 0));
    engine.closeCursor(&cursor);
    EXPECT_EQ(DBIERR_STORE_DAMAGED, engine.exit());
    EXPECT_EQ(damaged, readBytes(storeFile));
  }
}

// Each node's entries as the callers read them, or the status that ended the reading.
std::vector<Entry> readNode(EngineLibrary &engine, const char *node, DBIResult &status) {
  std::vector<Entry> entries;
  hDBICur cursor = nullptr;
  status = engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor);
  CFGDesc record;
  while (status == DBIERR_NONE &&
         (status = engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr)) == DBIERR_NONE)
    entries.push_back({record.szNodeName, record.szValue, record.bHasSubnodes == 1});
  if (status == DBIERR_EOF) status = DBIERR_NONE;
  if (cursor) engine.closeCursor(&cursor);
  return entries;
}

// A store made by an earlier engine (no page checksums, no second index; or pages checked
// without their numbers) is checked whole and converted by its writer before it is
// published, and reads as it did; its first change adds the second index.
TEST_F(StoreSafetyTest, EarlierStoreIsConvertedByItsWriterAndReadsAsBefore) {
  const auto values = list(kInit);
  for (const bool checksums : {false, true}) {
    SCOPED_TRACE(checksums ? "pages checked without their numbers" : "no page checksums");
    makeEarlierStore(storeFile);
    if (checksums) makeEarlierCheckedStore(storeFile);
    ASSERT_EQ(checksums ? 8 : 0, readBytes(storeFile).at(20));
    unpublish(storeFile);

    EXPECT_EQ(values, list(kInit));
    EXPECT_EQ(12, readBytes(storeFile).at(20)) << "every page numbered and checked";
    EXPECT_EQ("ok", query(storeFile, "PRAGMA integrity_check"));
    EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "48"));
    EXPECT_EQ("entries_check",
              query(storeFile, "SELECT name FROM sqlite_master WHERE name = 'entries_check'"));
    EXPECT_EQ("48", get(kInit, "MEMSIZE"));
    // Now checked: one damaged byte of the table's page is refused.
    auto bytes = readBytes(storeFile);
    bytes.at(2 * kPageSize - 100) ^= 1;
    writeBytes(storeFile, bytes);
    EXPECT_EQ(DBIERR_STORE_DAMAGED, set(kInit, "MEMSIZE", "56"));
    fs::remove(storeFile);
    EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "32"));
  }
}

TEST_F(StoreSafetyTest, DamagedEarlierStoreIsRefusedByItsWriter) {
  makeEarlierStore(storeFile);
  damageIndexEntry(storeFile, "entries_by_parent");
  unpublish(storeFile);
  const auto damaged = readBytes(storeFile);
  EXPECT_EQ(DBIERR_STORE_DAMAGED, set(kInit, "MEMSIZE", "48"));
  EXPECT_EQ(damaged, readBytes(storeFile));
}

// A page cut short, or a whole page (with its checksum) copied over another, in the store
// or in its published copy: damage, never zeros or another page's entries.
TEST_F(StoreSafetyTest, PageCutShortOrMovedIsDamage) {
  const auto sound = readBytes(storeFile);
  const fs::path copy = storeFolder / "published" / storeFile.filename();
  ASSERT_GE(sound.size(), std::size_t{4} * kPageSize);
  const struct {
    const char *what;
    std::function<std::string(std::string)> damage;
  } damages[] = {
      {"the file cut short in its second page, which becomes its last",
       [](std::string bytes) { return bytes.substr(0, kPageSize * 3 / 2); }},
      {"every page after the first moved one place",
       [](std::string bytes) {
         std::rotate(bytes.begin() + kPageSize, bytes.begin() + 2 * kPageSize, bytes.end());
         return bytes;
       }},
  };
  for (const auto &damage : damages) {
    SCOPED_TRACE(damage.what);
    // In the store: its writer publishes nothing of it and changes nothing.
    writeBytes(storeFile, damage.damage(sound));
    unpublish(storeFile);
    EXPECT_EQ(DBIERR_STORE_DAMAGED, set(kInit, "MEMSIZE", "48"));
    EXPECT_EQ(damage.damage(sound), readBytes(storeFile));
    // In the published copy: every reading that meets it fails.
    writeBytes(storeFile, sound);
    unpublish(storeFile);
    ASSERT_EQ("32", get(kInit, "MEMSIZE"));
    writeBytes(copy, damage.damage(readBytes(copy)));
    DBIResult status = engine.init(DBI_INTERFACE_VERSION, nullptr);
    if (status == DBIERR_NONE) {
      for (const char *node : {kInit, "\\DRIVERS\\TABLE\\TABLE CREATE\\", "\\SYSTEM\\FORMATS\\"})
        if (status == DBIERR_NONE) readNode(engine, node, status);
      EXPECT_EQ(DBIERR_NONE, engine.exit());
    }
    EXPECT_EQ(DBIERR_STORE_DAMAGED, status);
    unpublish(storeFile);
  }
}

// One damaged byte at every offset of the default store, read through the engine and
// changed: every reading gives the damaged-store status or the values as they were, and
// no change is ever stored onto the damage.
TEST_F(StoreSafetyTest, NoDamagedByteIsReadAsAValueOrChanged) {
  const char *nodes[] = {"\\",
                         "\\SYSTEM\\",
                         kInit,
                         "\\SYSTEM\\FORMATS\\DATE\\",
                         "\\SYSTEM\\FORMATS\\TIME\\",
                         "\\SYSTEM\\FORMATS\\NUMBER\\",
                         "\\DRIVERS\\TABLE\\INIT\\",
                         kTableCreate};
  std::vector<std::vector<Entry>> sound;
  DBIResult status = DBIERR_NONE;
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  for (const char *node : nodes) sound.push_back(readNode(engine, node, status));
  ASSERT_EQ(DBIERR_NONE, engine.exit());

  const auto pristine = readBytes(storeFile);
  int readAsValues = 0;
  int changedOnDamage = 0;
  for (std::size_t offset = 0; offset < pristine.size(); ++offset) {
    auto bytes = pristine;
    bytes[offset] = static_cast<char>(bytes[offset] ^ (offset % 2 == 0 ? 0x01 : 0x80));
    writeBytes(storeFile, bytes);
    // Published again by the next start, each page checked on the way.
    unpublish(storeFile);
    const DBIResult started = engine.init(DBI_INTERFACE_VERSION, nullptr);
    if (started != DBIERR_NONE) {
      EXPECT_EQ(DBIERR_STORE_DAMAGED, started) << "byte " << offset;
      continue;
    }
    for (std::size_t n = 0; n < std::size(nodes); ++n) {
      const auto entries = readNode(engine, nodes[n], status);
      if (status == DBIERR_NONE && entries != sound[n]) ++readAsValues;
      if (status != DBIERR_NONE) {
        EXPECT_EQ(DBIERR_STORE_DAMAGED, status) << "byte " << offset;
      }
    }
    hDBICur cursor = nullptr;
    CFGDesc record;
    if (openAt(kInit, "MEMSIZE", cursor, record) == DBIERR_NONE) {
      std::strcpy(record.szValue, "48");
      engine.modifyRecord(cursor, &record, 0);
      engine.closeCursor(&cursor);
    }
    if (engine.exit() == DBIERR_NONE && readBytes(storeFile) != bytes) ++changedOnDamage;
  }
  EXPECT_EQ(0, readAsValues);
  EXPECT_EQ(0, changedOnDamage);
}

TEST_F(StoreSafetyTest, StartKilledWhileMakingTheStoreLeavesNothingBehind) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delayMicroseconds(0, 4000);
  for (int round = 0; round < 40; ++round) {
    SCOPED_TRACE(round);
    fs::remove(storeFile);
    startKilledAfter(std::chrono::microseconds(delayMicroseconds(random)));
    const auto left = storeFolderFiles(storeFolder);
    if (left.empty()) continue;
    ASSERT_EQ(std::vector<std::string>{storeFile.filename().string()}, left);
    ASSERT_EQ("ok", query(storeFile, "PRAGMA integrity_check"));
  }
  EXPECT_EQ("32", get(kInit, "MEMSIZE"));
}

// What a writer stopped in its publishing leaves: a copy behind the store, and a new copy
// never renamed into place. The next writer publishes the store as it is and removes the
// new copy left, before it applies its own change.
TEST_F(StoreSafetyTest, PublishingCutShortIsMadeGoodByTheNextWriter) {
  const fs::path copy = storeFolder / "published" / storeFile.filename();
  const fs::path leftover =
      storeFolder / "published" / ("." + storeFile.filename().string() + ".new-0123456789abcdef");
  const auto before = readBytes(copy);
  ASSERT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "40"));
  writeBytes(copy, before);
  writeBytes(leftover, "half a copy");
  ASSERT_EQ("32", get(kInit, "MEMSIZE")) << "the copy is behind the store";

  EXPECT_EQ(DBIERR_NONE, set(kInit, "MAXBUFSIZE", "8192"));
  EXPECT_EQ("40", get(kInit, "MEMSIZE"));
  EXPECT_EQ("8192", get(kInit, "MAXBUFSIZE"));
  EXPECT_FALSE(fs::exists(leftover));
}

}  // namespace
