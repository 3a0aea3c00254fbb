// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the store survives: a journal left by a store that is gone, damage that reading
// does not meet, writers queueing for the same store, a start killed while the store is
// being made.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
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
  EXPECT_FALSE(fs::exists(journal));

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
    ASSERT_NE("ok", query(storeFile, "PRAGMA integrity_check"));
    const auto damaged = readBytes(storeFile);

    ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
    hDBICur cursor = nullptr;
    EXPECT_EQ(DBIERR_STORE_DAMAGED,
              engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, kTableCreate,
                                     &cursor));
    EXPECT_EQ(nullptr, cursor);
    EXPECT_EQ(DBIERR_NONE, engine.exit());
    EXPECT_EQ(DBIERR_STORE_DAMAGED, set(kTableCreate, "LEVEL", "3"));
    EXPECT_EQ(damaged, readBytes(storeFile));
    EXPECT_FALSE(fs::exists(storeFile.string() + "-journal"));
    // Nodes the damage is not in are read and changed as before.
    EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "48"));
    EXPECT_EQ("48", get(kInit, "MEMSIZE"));
  }
}

// A store made before the second index existed is read crossed with the table itself,
// and its first change checks it whole and adds the index.
TEST_F(StoreSafetyTest, StoreWithoutCheckIndexIsReadAndGainsItAtItsFirstChange) {
  const auto values = list(kInit);
  query(storeFile, "DROP INDEX entries_check");
  ASSERT_EQ("", query(storeFile, "SELECT name FROM sqlite_master WHERE name = 'entries_check'"));

  EXPECT_EQ(values, list(kInit));
  EXPECT_EQ("", query(storeFile, "SELECT name FROM sqlite_master WHERE name = 'entries_check'"))
      << "reading changes nothing";
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "48"));
  EXPECT_EQ("entries_check",
            query(storeFile, "SELECT name FROM sqlite_master WHERE name = 'entries_check'"));
  EXPECT_EQ("ok", query(storeFile, "PRAGMA integrity_check"));
  EXPECT_EQ("48", get(kInit, "MEMSIZE"));
}

// Whether SQLite finds no damage in the database `bytes`, checked in memory.
bool isSound(const std::string &bytes) {
  sqlite3 *db = nullptr;
  sqlite3_open(":memory:", &db);
  auto *copy = static_cast<unsigned char *>(sqlite3_malloc64(bytes.size()));
  std::memcpy(copy, bytes.data(), bytes.size());
  bool sound = sqlite3_deserialize(db, "main", copy, static_cast<sqlite3_int64>(bytes.size()),
                                   static_cast<sqlite3_int64>(bytes.size()),
                                   SQLITE_DESERIALIZE_FREEONCLOSE) == SQLITE_OK;
  sqlite3_stmt *check = nullptr;
  sound = sound &&
          sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &check, nullptr) == SQLITE_OK &&
          sqlite3_step(check) == SQLITE_ROW && sqlite3_column_text(check, 0) != nullptr &&
          std::strcmp(reinterpret_cast<const char *>(sqlite3_column_text(check, 0)), "ok") == 0;
  sqlite3_finalize(check);
  sqlite3_close(db);
  return sound;
}

// Every one-byte damage that SQLite can find, read through the engine, gives the
// damaged-store status or the values as they were: never other values with success.
TEST_F(StoreSafetyTest, NoDamageIsReadAsValues) {
  const char *nodes[] = {"\\",
                         "\\SYSTEM\\",
                         kInit,
                         "\\SYSTEM\\FORMATS\\DATE\\",
                         "\\SYSTEM\\FORMATS\\TIME\\",
                         "\\SYSTEM\\FORMATS\\NUMBER\\",
                         "\\DRIVERS\\TABLE\\INIT\\",
                         kTableCreate};
  // Each node's entries as the callers read them, or the status that ended the reading.
  auto readNode = [this](const char *node, DBIResult &status) {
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
  };
  std::vector<std::vector<Entry>> sound;
  DBIResult status = DBIERR_NONE;
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  for (const char *node : nodes) sound.push_back(readNode(node, status));
  ASSERT_EQ(DBIERR_NONE, engine.exit());

  const auto pristine = readBytes(storeFile);
  const std::size_t pageSize = std::stoul(query(storeFile, "PRAGMA page_size"));
  int found = 0;
  // The pages after the first, which hold the table and its indexes; every fifth byte,
  // which keeps the run to seconds and still meets every kind of field.
  for (std::size_t offset = pageSize; offset < pristine.size(); offset += 5) {
    auto bytes = pristine;
    bytes[offset] = static_cast<char>(bytes[offset] ^ 0x5A);
    if (isSound(bytes)) continue;
    ++found;
    writeBytes(storeFile, bytes);
    const DBIResult started = engine.init(DBI_INTERFACE_VERSION, nullptr);
    if (started != DBIERR_NONE) {
      EXPECT_EQ(DBIERR_STORE_DAMAGED, started) << "byte " << offset;
      continue;
    }
    for (std::size_t n = 0; n < std::size(nodes); ++n) {
      const auto entries = readNode(nodes[n], status);
      if (status == DBIERR_NONE) {
        EXPECT_EQ(sound[n], entries) << "byte " << offset << " node " << nodes[n];
      } else {
        EXPECT_EQ(DBIERR_STORE_DAMAGED, status) << "byte " << offset << " node " << nodes[n];
      }
    }
    engine.exit();
  }
  EXPECT_GT(found, 100);
  std::printf("damages found by SQLite: %d\n", found);
}

TEST_F(StoreSafetyTest, WritersWaitingForTheLockGetItInTheOrderTheyCame) {
  constexpr int kWriters = 4;
  // Each writer has the engine started and its cursor on the entry, then changes it when
  // told to: one after the other, each some time after the one before.
  std::vector<std::unique_ptr<Signal>> ready;
  std::vector<std::unique_ptr<Signal>> go;
  std::vector<std::unique_ptr<ChildProcess>> writers;
  for (int i = 0; i < kWriters; ++i) {
    ready.push_back(std::make_unique<Signal>());
    go.push_back(std::make_unique<Signal>());
    writers.push_back(std::make_unique<ChildProcess>([&, i] {
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
      hDBICur cursor = nullptr;
      CFGDesc record;
      if (openAt(kInit, "MEMSIZE", cursor, record) != DBIERR_NONE) return 2;
      ready[i]->raise();
      if (!go[i]->awaitRaised()) return 3;
      std::strcpy(record.szValue, std::to_string(100 + i).c_str());
      const DBIResult status = engine.modifyRecord(cursor, &record, 0);
      engine.closeCursor(&cursor);
      engine.exit();
      return status == DBIERR_NONE ? 0 : 10 + (status & 0xff);
    }));
    ASSERT_TRUE(ready[i]->awaitRaised());
  }
  // Another program holds the store's write lock until told to let go.
  Signal held;
  Signal letGo;
  ChildProcess holder([&] {
    sqlite3 *db = nullptr;
    sqlite3_open(storeFile.c_str(), &db);
    if (sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr) != SQLITE_OK) return 1;
    held.raise();
    letGo.awaitRaised();
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    sqlite3_close(db);
    return 0;
  });
  ASSERT_TRUE(held.awaitRaised());
  for (int i = 0; i < kWriters; ++i) {
    go[i]->raise();
    // Time for the writer to join the queue before the next one comes.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
  }
  letGo.raise();
  EXPECT_EQ(0, holder.wait());
  for (auto &writer : writers) EXPECT_EQ(0, writer->wait());
  // Each one came after the one before and committed after it: the last one's stays.
  EXPECT_EQ(std::to_string(100 + kWriters - 1), get(kInit, "MEMSIZE"));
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

}  // namespace
