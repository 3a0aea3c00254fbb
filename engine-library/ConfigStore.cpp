// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigStore.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <limits>

#include "CheckedFiles.h"
#include "EngineFailure.h"
#include "PageChecksum.h"
#include "PublishedCopy.h"
#include "StoreCreation.h"
#include "StoreFiles.h"
#include "StoreSchema.h"

namespace enginelib {
namespace {

using Clock = std::chrono::steady_clock;
using Line = AccessQueue::Line;

// A text the record cannot hold whole (too long, or with a NUL inside) means the store
// was not written by this engine; it is refused rather than cut.
bool fitsField(const std::string &text, std::size_t fieldSize) {
  return text.size() < fieldSize && text.find('\0') == std::string::npos;
}

void bindNode(Statement &statement, int index, NodeId node) {
  if (node) {
    statement.bindInt(index, *node);
  } else {
    statement.bindNull(index);
  }
}

Clock::time_point boundFromNow() {
  return Clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
}

// SQLite's wait for the store's lock cut to what is left of the bound, and set back after.
class BoundedWait {
 public:
  BoundedWait(sqlite3 *db, Clock::time_point deadline) : db_(db) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    sqlite3_busy_timeout(db_, static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
  }
  ~BoundedWait() { sqlite3_busy_timeout(db_, kLockWaitMilliseconds); }
  BoundedWait(const BoundedWait &) = delete;
  BoundedWait &operator=(const BoundedWait &) = delete;

 private:
  sqlite3 *db_;
};

// A turn in one of the store's queues, then SQLite's wait for the rest of the bound.
class QueuedAccess {
 public:
  QueuedAccess(const AccessQueue &queue, sqlite3 *db, Line line, bool exclusive)
      : deadline_(boundFromNow()), turn_(queue, line, exclusive, deadline_), wait_(db, deadline_) {}

 private:
  Clock::time_point deadline_;
  AccessQueue::Turn turn_;
  BoundedWait wait_;
};

// ASCII letters folded, as node names are compared.
bool sameName(const std::string &a, const std::string &b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    auto fold = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; };
    return fold(x) == fold(y);
  });
}

constexpr ConfigStore::Key kBeforeFirst{std::numeric_limits<std::int64_t>::min(),
                                        std::numeric_limits<std::int64_t>::min()};

// The same entries as the first index lists them, through the second index.
Statement crossedEntries(sqlite3 *db) {
  const auto query = [db](const char *index) {
    return Statement(db,
                     std::string("SELECT id, position FROM entries ") + index +
                         " WHERE parent IS ?1 AND (position, id) > (?2, ?3)"
                         " ORDER BY position, id LIMIT ?4",
                     StoreAccess::Reading);
  };
  try {
    return query("INDEXED BY entries_check");
  } catch (const EngineFailure &) {
    // Stores made before the check index existed are crossed with the table itself,
    // which costs a walk of the whole table, until their first change adds the index.
    if (hasCheckIndex(db)) throw;
    return query("NOT INDEXED");
  }
}

// SQLite's change counter, as the header holds it from byte 24.
std::uint32_t counterOf(const unsigned char *counter) {
  return std::uint32_t{counter[0]} << 24 | std::uint32_t{counter[1]} << 16 |
         std::uint32_t{counter[2]} << 8 | counter[3];
}

}  // namespace

struct ConfigStore::Session {
  Session(const AccessQueue &queue, sqlite3 *db, Clock::time_point deadline)
      : turn(queue, Line::Sessions, true, deadline), wait(db, deadline) {}
  AccessQueue::Turn turn;
  BoundedWait wait;
  std::optional<Transaction> change;
};

ConfigStore::ConfigStore(std::string path, Connection db, AccessQueue queue, bool publishes)
    : path_(std::move(path)), publishes_(publishes), db_(std::move(db)), queue_(std::move(queue)) {}

ConfigStore::~ConfigStore() = default;

template <typename Read>
auto ConfigStore::reading(Read &&read) {
  if (session_) return read();
  QueuedAccess access(queue_, db_.get(), Line::Access, false);
  // One read transaction, so that what is read comes from one state of the store.
  Transaction transaction(db_.get(), "BEGIN", StoreAccess::Reading);
  auto result = read();
  transaction.commit();
  return result;
}

std::unique_ptr<ConfigStore> ConfigStore::open(const std::string &path) {
  createStoreIfMissing(path);
  // Looked at by every user alike, so that a planted store is reported, not read around.
  const struct stat info = checkStore(path);
  const bool writer = mayWrite(path);
  const std::string copy = publishedCopy(path);
  if (writer || !isPublished(copy)) return openLive(path, info, writer);
  if (!isPlainFileOrMissing(copy.c_str())) throw EngineFailure(DBIERR_STORE_FOREIGN_FILE);
  // Read without any lock, so that nothing a reader does holds up the store's writers.
  std::unique_ptr<ConfigStore> store(
      new ConfigStore(copy, openConnection(copy, OpenAs::PublishedCopy),
                      AccessQueue(platform::FileDescriptor()), false));
  store->reading([&] {
    checkHeader(store->db_.get());
    store->pageQueries();
    return 0;
  });
  return store;
}

std::unique_ptr<ConfigStore> ConfigStore::openLive(const std::string &path, struct stat info,
                                                   bool writer) {
  if (writer) {
    provideCompanions(path, info);
    info = checkStore(path);
  }
  // Looked at first, so that a queue this process may not open is still checked; what
  // is opened is checked again, in case it was replaced in between.
  checkCompanionAt(journalPath(path), info);
  checkCompanionAt(queuePath(path), info);
  platform::FileDescriptor queueFile = openPlainFile(queuePath(path), O_RDWR);
  if (queueFile.valid()) {
    struct stat queueInfo {};
    if (::fstat(queueFile.get(), &queueInfo) != 0) throw EngineFailure(DBIERR_STORE_UNREADABLE);
    checkCompanion(queueInfo, info);
  }
  Connection db = openConnection(path, OpenAs::Live);
  sqlite3_busy_timeout(db.get(), kLockWaitMilliseconds);
  // Each page is checked as it is read, so damage in what a session reads or changes is
  // met before anything is written; the session's changes stay in memory until it ends,
  // so readers are never shut out before its commit. The journal is kept between
  // sessions (emptied, not removed), so that nobody needs to make a file in the folder.
  execute(db.get(),
          "PRAGMA cell_size_check = ON; PRAGMA cache_spill = OFF;"
          " PRAGMA journal_mode = TRUNCATE",
          StoreAccess::Reading);
  std::unique_ptr<ConfigStore> store(
      new ConfigStore(path, std::move(db), AccessQueue(std::move(queueFile)), writer));
  store->reading([&] {
    checkHeader(store->db_.get());
    // Preparing the readings' statements checks every column and index they use.
    store->pageQueries();
    return 0;
  });
  // A commit is done once the emptied journal is synced. Set after the schema was read in
  // turn above, as this setting needs it and would read it out of turn.
  execute(store->db_.get(), "PRAGMA synchronous = FULL", StoreAccess::Reading);
  return store;
}

// The two statements every reading steps through, prepared once for the connection:
// preparing costs more than all the stepping a cursor does.
struct ConfigStore::PageQueries {
  explicit PageQueries(sqlite3 *db)
      :  // The node's entries through its index, each with its row from the table...
        listed(db,
               "SELECT i.id, i.position, e.parent, e.position, e.name, e.description,"
               " e.is_node, e.value FROM entries AS i INDEXED BY entries_by_parent"
               " JOIN entries AS e NOT INDEXED ON e.id = i.id"
               " WHERE i.parent IS ?1 AND (i.position, i.id) > (?2, ?3)"
               " ORDER BY i.position, i.id LIMIT ?4",
               StoreAccess::Reading),
        // ...and the same entries through the second index: a row missing from one of
        // them, or an index entry pointing elsewhere, makes the two lists differ.
        crossed(crossedEntries(db)) {}
  Statement listed;
  Statement crossed;
};

ConfigStore::PageQueries &ConfigStore::pageQueries() {
  if (!pageQueries_) pageQueries_ = std::make_unique<PageQueries>(db_.get());
  return *pageQueries_;
}

std::vector<ConfigEntry> ConfigStore::page(NodeId node, Key after, std::size_t count) {
  auto &[listed, crossed] = pageQueries();
  // Reset on every way out, so that neither statement holds the store past this page.
  const Statement::Use listedUse(listed);
  const Statement::Use crossedUse(crossed);
  for (Statement *statement : {&listed, &crossed}) {
    bindNode(*statement, 1, node);
    statement->bindInt(2, after.first);
    statement->bindInt(3, after.second);
    statement->bindInt(4, static_cast<std::int64_t>(count));
  }
  std::vector<ConfigEntry> entries;
  while (listed.step()) {
    ConfigEntry entry;
    entry.id = listed.columnInt(0);
    entry.position = listed.columnInt(1);
    const NodeId parent = listed.isNull(2) ? NodeId{} : NodeId{listed.columnInt(2)};
    if (parent != node || listed.columnInt(3) != entry.position || !crossed.step() ||
        crossed.columnInt(0) != entry.id || crossed.columnInt(1) != entry.position)
      throw EngineFailure(DBIERR_STORE_DAMAGED);
    entry.parent = parent;
    entry.name = listed.columnText(4);
    entry.description = listed.columnText(5);
    entry.isNode = listed.columnInt(6) != 0;
    entry.value = listed.columnText(7);
    if (!fitsField(entry.name, DBI_CFG_NAME_SIZE) ||
        !fitsField(entry.description, DBI_CFG_DESC_SIZE) ||
        !fitsField(entry.value, DBI_CFG_VALUE_SIZE))
      throw EngineFailure(DBIERR_STORE_DAMAGED);
    entries.push_back(std::move(entry));
  }
  if (crossed.step()) throw EngineFailure(DBIERR_STORE_DAMAGED);
  return entries;
}

NodeId ConfigStore::findNode(const std::vector<std::string> &levels) {
  constexpr std::size_t kStep = 64;
  NodeId node;
  for (const auto &level : levels) {
    std::optional<std::int64_t> found;
    Key after = kBeforeFirst;
    for (bool more = true; more && !found;) {
      const auto entries = page(node, after, kStep);
      for (const auto &entry : entries) {
        if (entry.isNode && sameName(entry.name, level)) {
          found = entry.id;
          break;
        }
      }
      more = entries.size() == kStep;
      if (more) after = {entries.back().position, entries.back().id};
    }
    if (!found) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
    node = found;
  }
  return node;
}

std::pair<NodeId, std::vector<ConfigEntry>> ConfigStore::openNode(
    const std::vector<std::string> &levels, std::size_t count) {
  return reading([&] {
    const NodeId node = findNode(levels);
    return std::make_pair(node, page(node, kBeforeFirst, count));
  });
}

std::vector<ConfigEntry> ConfigStore::entriesAfter(NodeId node, Key after, std::size_t count) {
  return reading([&] { return page(node, after, count); });
}

std::vector<ConfigEntry> ConfigStore::readWith(
    const std::function<std::vector<ConfigEntry>(sqlite3 *db)> &read) {
  return reading([&] { return read(db_.get()); });
}

void ConfigStore::beginSession() {
  auto session = std::make_unique<Session>(queue_, db_.get(), boundFromNow());
  // Pages kept from earlier readings are read again, checked, so that the change builds
  // on the store as it is now.
  sqlite3_db_release_memory(db_.get());
  if (!pagesAreChecked(db_.get())) addPageChecksums();
  // IMMEDIATE takes the write lock at once, so no other writer fails later on a lock
  // upgrade; readers go on reading the state before the session meanwhile.
  session->change.emplace(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
  if (!hasCheckIndex(db_.get())) {
    // A store made before the check index: the whole of it is checked once, before the
    // index is built from it.
    checkIntegrity(db_.get());
    addCheckIndex(db_.get());
    pageQueries_.reset();  // the readings now cross with the new index
  }
  session_ = std::move(session);
}

// A store made before page checksums is checked whole, then rewritten with room for a
// checksum in every page, which the file layer fills: one transaction (SQLite's VACUUM),
// so the store is either as it was or converted whole.
void ConfigStore::addPageChecksums() {
  {
    Transaction check(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
    checkIntegrity(db_.get());
    check.commit();
  }
  int reserved = kChecksumBytes;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  execute(db_.get(), "VACUUM", StoreAccess::Writing);
  if (!pagesAreChecked(db_.get())) throw EngineFailure(DBIERR_STORE_IO);
}

std::string ConfigStore::replaceValue(const ConfigEntry &entry, std::string_view value) {
  if (failure_) throw EngineFailure(*failure_);
  if (sqlite3_db_readonly(db_.get(), "main") == 1) throw EngineFailure(DBIERR_STORE_READONLY);
  if (!session_) beginSession();
  // The entry as the table and both indexes hold it, so that a change never lands in a
  // row that the store's damage put in another place.
  Statement where(db_.get(),
                  "SELECT (SELECT count(*) FROM entries NOT INDEXED WHERE id = ?3 AND parent IS ?1"
                  "          AND position = ?2 AND is_node = 0),"
                  " (SELECT count(*) FROM entries INDEXED BY entries_by_parent"
                  "   WHERE parent IS ?1 AND position = ?2 AND id = ?3),"
                  " (SELECT count(*) FROM entries INDEXED BY entries_check"
                  "   WHERE parent IS ?1 AND position = ?2 AND id = ?3),"
                  " (SELECT value FROM entries WHERE id = ?3)",
                  StoreAccess::Writing);
  bindNode(where, 1, entry.parent);
  where.bindInt(2, entry.position);
  where.bindInt(3, entry.id);
  where.step();
  const auto inTable = where.columnInt(0);
  const auto inIndexes = where.columnInt(1) + where.columnInt(2);
  if (inTable != 1 || inIndexes != 2) {
    // Gone from the table and both indexes alike: another program removed it.
    throw EngineFailure(inTable == 0 && inIndexes == 0 ? DBIERR_NO_CURRENT_RECORD
                                                       : DBIERR_STORE_DAMAGED);
  }
  std::string held = where.columnText(3);
  Statement update(db_.get(), "UPDATE entries SET value = ?1 WHERE id = ?2", StoreAccess::Writing);
  update.bindText(1, value);
  update.bindInt(2, entry.id);
  update.step();
  if (sqlite3_changes(db_.get()) != 1) throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  return held;
}

void ConfigStore::finishSession(const std::function<void(sqlite3 *db)> &beforeCommit) {
  if (failure_) throw EngineFailure(*failure_);
  if (!session_) {
    if (!publishes_ || !copyIsBehind()) return;
    // A publishing cut short. Another session under way publishes at its end instead.
    try {
      const AccessQueue::Turn turn(queue_, Line::Sessions, true, Clock::now());
      publish();
    } catch (const EngineFailure &) {
    }
    return;
  }
  const auto session = std::move(session_);
  beforeCommit(db_.get());
  {
    // The commit waits for the readings queued before it, which hold the store's lock.
    QueuedAccess access(queue_, db_.get(), Line::Access, true);
    session->change->commit();
  }
  publish();  // still in the session's turn, so the copies are published in commit order
}

std::string ConfigStore::image() {
  return reading([&] {
    Statement pages(db_.get(), "PRAGMA page_count", StoreAccess::Reading);
    Statement pageSize(db_.get(), "PRAGMA page_size", StoreAccess::Reading);
    if (!pages.step() || !pageSize.step()) throw EngineFailure(DBIERR_STORE_DAMAGED);
    const auto size = pageSize.columnInt(0);
    std::string bytes(static_cast<std::size_t>(pages.columnInt(0) * size), '\0');
    sqlite3_file *file = nullptr;
    sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
    for (std::size_t at = 0; at < bytes.size(); at += static_cast<std::size_t>(size)) {
      const int rc = file->pMethods->xRead(file, bytes.data() + at, static_cast<int>(size),
                                           static_cast<sqlite3_int64>(at));
      if (rc != SQLITE_OK) throw EngineFailure(statusForSqlite(rc, StoreAccess::Reading));
    }
    return bytes;
  });
}

std::uint32_t ConfigStore::changeCounter() {
  unsigned char header[4] = {};
  sqlite3_file *file = nullptr;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_FILE_POINTER, &file);
  if (file == nullptr || file->pMethods->xRead(file, header, sizeof header, 24) != SQLITE_OK)
    return 0;
  return counterOf(header);
}

bool ConfigStore::copyIsBehind() {
  return queue_.published() != changeCounter() || !isPublished(publishedCopy(path_));
}

void ConfigStore::publish() noexcept {
  try {
    const std::string bytes = image();
    publishCopy(path_, bytes);
    queue_.recordPublished(counterOf(reinterpret_cast<const unsigned char *>(bytes.data()) + 24));
  } catch (const EngineFailure &) {
  } catch (const std::bad_alloc &) {
  }
}

void ConfigStore::failSession(DBIResult status) {
  if (!failure_) failure_ = status;
  session_.reset();  // rolled back, and the next session's turn comes
}

}  // namespace enginelib
