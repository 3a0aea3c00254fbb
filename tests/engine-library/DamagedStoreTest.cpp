// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A store the engine cannot use is reported, and left exactly as it was.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

// Puts the engine in front of stores it cannot use, cannot read or cannot lock, and checks both
// the status it returns and what is on disk afterwards. Stores are made through the engine itself,
// then altered from outside with SQLite, raw bytes or file modes before the engine starts again.
// Where another user's view matters, the session runs in an unprivileged child whose exit code
// tells the parent which step went wrong.
class DamagedStoreTest : public EngineLibraryTest {
 protected:
  // Makes the default store through the engine.
  void createStore() { ASSERT_FALSE(list("\\SYSTEM\\").empty()); }
};

TEST_F(DamagedStoreTest, UnusableStoreIsReportedAndLeftUntouched) {
  const struct {
    const char *what;
    std::function<void()> make;
    DBIResult atStart;
  } cases[] = {
      {"garbage bytes", [this] { writeBytes(storeFile, std::string(5000, '\x5A') + "junk"); },
       DBIERR_STORE_DAMAGED},
      {"empty file", [this] { writeBytes(storeFile, ""); }, DBIERR_STORE_DAMAGED},
      {"foreign database",
       [this] {
         editStore(storeFile, "CREATE TABLE entries(a, b); INSERT INTO entries VALUES (1, 2);");
       },
       DBIERR_STORE_DAMAGED},
      {"our tags, another layout",
       [this] {
         createStore();
         // The edit keeps the store's tags and has its page checksums restamped by editStore, so
         // the renamed column is what the engine has to notice.
         editStore(storeFile, "ALTER TABLE entries RENAME COLUMN value TO other;");
       },
       DBIERR_STORE_DAMAGED},
      {"a newer format",
       [this] {
         createStore();
         editStore(storeFile, "PRAGMA user_version = 2;");
       },
       DBIERR_STORE_DAMAGED},
      {"a folder", [this] { fs::create_directory(storeFile); }, DBIERR_STORE_FOREIGN_FILE},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts from nothing; remove_all also copes with a folder, and the cases that call
    // createStore need the path free so that the engine builds a new store.
    fs::remove_all(storeFile);
    c.make();
    const auto before = fs::is_regular_file(storeFile) ? readBytes(storeFile) : "";
    EXPECT_EQ(c.atStart, engine.init(DBI_INTERFACE_VERSION, nullptr));
    // The second start must fail just as the first did, which shows that the refusal neither
    // repaired the store nor left the engine half started. A refused start is not counted, so exit
    // then finds nothing to stop.
    EXPECT_EQ(c.atStart, engine.init(DBI_INTERFACE_VERSION, nullptr));
    EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
    if (fs::is_regular_file(storeFile)) {
      EXPECT_EQ(before, readBytes(storeFile));
    }
    // readBytes gives an empty string for a missing file too, so this accepts no journal or an
    // emptied one, but not one with content.
    EXPECT_EQ("", readBytes(storeFile.string() + "-journal"));
  }
}

TEST_F(DamagedStoreTest, EntryTooLongForTheRecordIsRefusedNotCut) {
  createStore();
  // A text of DBI_CFG_VALUE_SIZE characters fills the field and leaves no byte for the terminating
  // zero, so it is the shortest value that does not fit.
  const std::string tooLong(DBI_CFG_VALUE_SIZE, 'V');
  editStore(storeFile,
            ("UPDATE entries SET value = '" + tooLong + "' WHERE name = 'AMSTRING';").c_str());
  editStore(storeFile,
            "UPDATE entries SET name = 'AN_ENTRY_NAME_OF_THIRTY_TWO_CHAR' WHERE name = 'MODE';");
  // The start succeeds because the oversized entries are met only when their node is opened.
  // AMSTRING spoils the TIME node and the renamed MODE the DATE node, while NUMBER stays readable.
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  for (const char *node : {"\\SYSTEM\\FORMATS\\TIME\\", "\\SYSTEM\\FORMATS\\DATE\\"}) {
    hDBICur cursor = nullptr;
    EXPECT_EQ(DBIERR_STORE_DAMAGED,
              engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor))
        << node;
    EXPECT_EQ(nullptr, cursor);
  }
  EXPECT_EQ("2", get("\\SYSTEM\\FORMATS\\NUMBER\\", "DECIMALDIGITS"));
}

// A user who does not own the store's folder reads the published copy; its change goes to
// the configuration service, and with none to reach (no system bus here) it is refused at
// the session's end, nothing stored.
TEST_F(DamagedStoreTest, OthersReadTheCopyAndTheirChangesNeedTheService) {
  createStore();
  ASSERT_EQ(DBIERR_NONE, set("\\SYSTEM\\INIT\\", "MEMSIZE", "32"));
  const auto before = readBytes(storeFile);
  // The codes 1 to 5 name the step that failed. The modification itself succeeds in the child's
  // session; the refusal comes from exit, so that is where the status has to be checked.
  const int code = runUnprivileged([this] {
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
    hDBICur cursor = nullptr;
    CFGDesc record;
    if (openAt("\\SYSTEM\\INIT\\", "MEMSIZE", cursor, record) != DBIERR_NONE) return 2;
    if (std::string(record.szValue) != "32") return 3;
    std::strcpy(record.szValue, "64");
    if (engine.modifyRecord(cursor, &record, 0) != DBIERR_NONE) return 4;
    engine.closeCursor(&cursor);
    return engine.exit() == DBIERR_SERVICE_UNREACHABLE ? 0 : 5;
  });
  EXPECT_EQ(0, code);
  EXPECT_EQ(before, readBytes(storeFile));
}

TEST_F(DamagedStoreTest, StoreThatCannotBeReadIsReported) {
  createStore();
  // Both files lose their permissions, because a user who does not own the folder reads the
  // published copy and would otherwise still start.
  const auto copy = storeFolder / "published" / storeFile.filename();
  ::chmod(storeFile.c_str(), 0);
  ::chmod(copy.c_str(), 0);
  const int code = runUnprivileged([this] {
    return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_STORE_UNREADABLE ? 0 : 1;
  });
  EXPECT_EQ(0, code);
  ::chmod(storeFile.c_str(), 0660);
  ::chmod(copy.c_str(), 0644);
  // With the modes restored the old value is back, so the failed start changed nothing.
  EXPECT_EQ("32", get("\\SYSTEM\\INIT\\", "MEMSIZE"));
}

TEST_F(DamagedStoreTest, LockHeldTooLongGivesBusyAndChangesNothing) {
  createStore();
  sqlite3 *holder = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(storeFile.c_str(), &holder));
  // BEGIN IMMEDIATE takes SQLite's write lock at once, without waiting for a first change. Other
  // connections can still read, but none can start a write until the rollback.
  ASSERT_EQ(SQLITE_OK, sqlite3_exec(holder, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr));
  // Readers still get through while another process prepares a change.
  EXPECT_EQ("PM", get("\\SYSTEM\\FORMATS\\TIME\\", "PMSTRING"));
  EXPECT_EQ(DBIERR_STORE_BUSY, set("\\SYSTEM\\FORMATS\\TIME\\", "PMSTRING", "waited"));
  sqlite3_exec(holder, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(holder);
  EXPECT_EQ("PM", get("\\SYSTEM\\FORMATS\\TIME\\", "PMSTRING"));
  EXPECT_EQ(DBIERR_NONE, set("\\SYSTEM\\FORMATS\\TIME\\", "PMSTRING", "free"));
}

}  // namespace
