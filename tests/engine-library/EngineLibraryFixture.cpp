// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineLibraryFixture.h"

#include <signal.h>
#include <sqlite3.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "ChildProcess.h"
#include "PageChecksum.h"

// Gives each test its own scratch tree with an installed engine copy, a registry naming the store
// and an empty store folder, and takes it down afterwards. Tests reach the store by two ways:
// list, get and set run whole engine sessions, while editStore and the makeEarlier functions
// rewrite the file behind the engine's back. The latter need the engine stopped, and they keep
// page checksums and published copies in step where the engine would otherwise see a mismatch.
// Modes are widened along the way so that unprivileged children can get in.
ScratchFolder::ScratchFolder() {
  std::string pattern = (std::filesystem::temp_directory_path() / "engine-library-XXXXXX").string();
  // mkdtemp replaces the X characters in the buffer itself, so the path can be taken only after
  // the call. It creates the folder for its owner alone, hence the permissions set next.
  if (::mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
  // Open to others, so that a child running without privileges can reach the store.
  std::filesystem::permissions(
      path_, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                 std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                 std::filesystem::perms::others_exec);
}

ScratchFolder::~ScratchFolder() {
  // The overload with an error code reports failure without throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

std::vector<std::string> storeFolderFiles(const std::filesystem::path &folder) {
  std::vector<std::string> names;
  for (const auto &item : std::filesystem::directory_iterator(folder)) {
    std::string name = item.path().filename().string();
    // Only an emptied journal is passed over; one that still holds bytes stays in the list and so
    // fails a test that expects the store alone.
    const bool keptJournal =
        name.ends_with("-journal") && item.is_regular_file() && item.file_size() == 0;
    if (!name.ends_with("-lock") && !keptJournal && name != "published")
      names.push_back(std::move(name));
  }
  // The directory iterator gives no fixed order, so the names are sorted for comparison.
  std::sort(names.begin(), names.end());
  return names;
}

// A file that is missing or cannot be opened gives an empty string, not an error; callers use this
// to check a journal that may not exist.
std::string readBytes(const std::filesystem::path &file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

void editStore(const std::filesystem::path &store, const char *sql) {
  sqlite3 *db = nullptr;
  if (sqlite3_open(store.c_str(), &db) != SQLITE_OK ||
      sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK) {
    ADD_FAILURE() << sqlite3_errmsg(db);
  }
  sqlite3_close(db);
  auto bytes = readBytes(store);
  // SQLite's own write leaves the page checksums out of date, so they are stamped anew once the
  // connection is closed. A zero at kReserveByte, or a file too short to have that byte, means no
  // stamping, and the file stays as SQLite wrote it.
  if (bytes.size() > enginelib::kReserveByte && bytes[enginelib::kReserveByte] != 0) {
    enginelib::stampPages(bytes, kPageSize);
    writeBytes(store, bytes);
  }
  // The published copy still shows the store from before the edit, so it is dropped.
  unpublish(store);
}

void unpublish(const std::filesystem::path &store) {
  // Having no copy to remove is normal, so the error is ignored.
  std::error_code ignored;
  std::filesystem::remove(store.parent_path() / "published" / store.filename(), ignored);
}

void makeEarlierStore(const std::filesystem::path &store) {
  const auto earlier = store.string() + ".earlier";
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(earlier.c_str(), &db));
  const std::string attach = "ATTACH '" + store.string() + "' AS current";
  std::string copy = "BEGIN;";
  sqlite3_stmt *schema = nullptr;
  sqlite3_exec(db, attach.c_str(), nullptr, nullptr, nullptr);
  // The schema texts carry no database name, so running them creates the objects in the new file.
  // Descending type puts tables before indexes, which need their table to exist. The check, the
  // history tables and SQLite's internal objects are left out.
  sqlite3_prepare_v2(db,
                     "SELECT sql FROM current.sqlite_master WHERE sql IS NOT NULL"
                     " AND name != 'entries_check' AND name NOT LIKE 'sqlite_%'"
                     " AND tbl_name NOT LIKE 'history%' ORDER BY type DESC",
                     -1, &schema, nullptr);
  while (sqlite3_step(schema) == SQLITE_ROW)
    copy += std::string(reinterpret_cast<const char *>(sqlite3_column_text(schema, 0))) + ";";
  sqlite3_finalize(schema);
  // SELECT * fits because entries was just created from the same schema text. DETACH has to follow
  // COMMIT, since SQLite refuses it inside a transaction.
  copy +=
      "INSERT INTO entries SELECT * FROM current.entries;"
      "PRAGMA application_id = 1381387347; PRAGMA user_version = 1; COMMIT; DETACH current;";
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, copy.c_str(), nullptr, nullptr, nullptr))
      << sqlite3_errmsg(db);
  sqlite3_close(db);
  // The new file takes the store's name only after both databases are closed.
  std::filesystem::rename(earlier, store);
}

void makeEarlierCheckedStore(const std::filesystem::path &store) {
  sqlite3 *db = nullptr;
  ASSERT_EQ(SQLITE_OK, sqlite3_open(store.c_str(), &db));
  int reserved = 8;
  // The reserve of 8 bytes per page takes effect when VACUUM rebuilds the file, so both are
  // needed, in this order.
  sqlite3_file_control(db, "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "VACUUM", nullptr, nullptr, nullptr));
  sqlite3_close(db);
  auto bytes = readBytes(store);
  // Each page's last 8 bytes receive a hash of the words before them, in the machine's own byte
  // order. The hash starts afresh for each page, and a partial page at the end would be skipped.
  // This must come after the close, as a later SQLite write would make the hashes stale.
  for (std::size_t at = 0; at + kPageSize <= bytes.size(); at += kPageSize) {
    std::uint64_t hash = 0xcbf29ce484222325u;
    for (std::size_t word = 0; word < kPageSize - 8; word += 8) {
      std::uint64_t value = 0;
      std::memcpy(&value, bytes.data() + at + word, sizeof value);
      hash = (hash ^ value) * 0x100000001b3u;
    }
    std::memcpy(bytes.data() + at + kPageSize - 8, &hash, sizeof hash);
  }
  writeBytes(store, bytes);
}

void writeBytes(const std::filesystem::path &file, const std::string &bytes) {
  // Truncation means that nothing of a longer earlier content survives, and an empty string leaves
  // a file of zero length.
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

// The order matters: the engine copy must be installed under the scratch folder before it is
// loaded from there. Installing it also creates the registry's folder, which the body then opens
// up and writes into.
EngineLibraryTest::EngineLibraryTest()
    : registryFile(installedRegistry(scratch.path())),
      storeFolder(scratch.path() / "store"),
      storeFile(storeFolder / "config.db"),
      engineFile(installEngineCopy(scratch.path())),
      engine(engineFile) {
  std::filesystem::create_directory(storeFolder);
  ::chmod(storeFolder.c_str(), 0755);
  // Climbs from the registry's folder up to the scratch folder, which the ScratchFolder
  // constructor has already opened; one closed folder in between would block the whole path.
  for (auto folder = registryFile.parent_path(); folder != scratch.path();
       folder = folder.parent_path())
    ::chmod(folder.c_str(), 0755);  // reachable by a child without privileges
  writeRegistry(storeFile.string());
}

EngineLibraryTest::~EngineLibraryTest() {
  // Stopped, so that releasing the library really unloads it.
  for (int i = 0; i < 100 && engine.exit() == DBIERR_NONE; ++i) {
  }
}

void EngineLibraryTest::writeRegistry(const std::string &store, bool expandable) {
  std::string data;
  if (expandable) {
    data = "hex(2):";
    // An expandable string is written as hex bytes with its terminating zero: "ab" becomes
    // hex(2):61,62,00 once the last comma is dropped. Taking the bytes as unsigned char keeps
    // those above 0x7F from being sign-extended to more than two digits.
    for (unsigned char c : store + '\0') {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%02x,", c);
      data += hex;
    }
    data.pop_back();
  } else {
    data = "\"" + store + "\"";
  }
  writeBytes(registryFile,
             "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
             "\"DLLPATH\"=\"/nowhere\"\n\"CONFIGFILE01\"=" +
                 data + "\n");
  ::chmod(registryFile.c_str(), 0644);  // readable by a child without privileges
}

// Runs a session of its own, or adds one to the count if the test already has one open. If the
// node does not open, the failure is recorded, the cursor stays null and the list is empty.
std::vector<Entry> EngineLibraryTest::list(const char *node) {
  std::vector<Entry> entries;
  if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) {
    ADD_FAILURE() << "engine did not start";
    return entries;
  }
  hDBICur cursor = nullptr;
  EXPECT_EQ(DBIERR_NONE,
            engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor));
  CFGDesc record;
  while (cursor && engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr) == DBIERR_NONE)
    entries.push_back({record.szNodeName, record.szValue, record.bHasSubnodes == 1});
  if (cursor) {
    EXPECT_EQ(DBIERR_NONE, engine.closeCursor(&cursor));
  }
  EXPECT_EQ(DBIERR_NONE, engine.exit());
  return entries;
}

// A missing entry is recorded as a test failure, which tells it apart from an entry whose value is
// empty, since both return an empty string.
std::string EngineLibraryTest::get(const char *node, const std::string &name) {
  for (const auto &entry : list(node))
    if (entry.name == name) return entry.value;
  ADD_FAILURE() << "no entry " << name << " in " << node;
  return {};
}

// Needs a started engine. On success the cursor stays open on the record found, ready for
// modifyRecord, and the caller must close it. Otherwise it is closed here, and the status that
// ended the walk is returned.
DBIResult EngineLibraryTest::openAt(const char *node, const std::string &name, hDBICur &cursor,
                                    CFGDesc &record) {
  if (DBIResult status =
          engine.openCfgInfoList(nullptr, DBI_OPEN_READWRITE, DBI_CFG_PERSISTENT, node, &cursor))
    return status;
  DBIResult status;
  while ((status = engine.getNextRecord(cursor, DBI_NO_LOCK, &record, nullptr)) == DBIERR_NONE)
    if (name == record.szNodeName) return DBIERR_NONE;
  engine.closeCursor(&cursor);
  return status;
}

DBIResult EngineLibraryTest::set(const char *node, const std::string &name,
                                 const std::string &value) {
  if (DBIResult status = engine.init(DBI_INTERFACE_VERSION, nullptr)) return status;
  hDBICur cursor = nullptr;
  CFGDesc record;
  DBIResult status = openAt(node, name, cursor, record);
  if (status == DBIERR_NONE) {
    // A value as long as the field would leave no room for the terminating zero that the copy
    // below includes.
    if (value.size() >= sizeof record.szValue) throw std::length_error("value too long");
    std::memcpy(record.szValue, value.c_str(), value.size() + 1);
    status = engine.modifyRecord(cursor, &record, 0);
    engine.closeCursor(&cursor);
  }
  // The last stop sends the change to the store's writer, and says how that went.
  const DBIResult end = engine.exit();
  // An earlier error takes precedence over the stop's own. With none, the stop decides, because a
  // change that modifyRecord accepted can still be refused there.
  return status != DBIERR_NONE ? status : end;
}

int EngineLibraryTest::startKilledAfter(std::chrono::microseconds delay) {
  Signal go;
  ChildProcess starter([&] {
    // The child waits for the signal, so the delay runs from about the moment it begins to start
    // the engine and does not include the time to create the process.
    if (!go.awaitRaised()) return 1;
    return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_NONE ? 0 : 2;
  });
  go.raise();
  std::this_thread::sleep_for(delay);
  // SIGKILL cannot be caught, so the engine gets no chance to clean up. With a long enough delay
  // the child may already have finished with 0 or 2.
  starter.kill(SIGKILL);
  return starter.wait();
}
