#include "ConfigStore.h"

#include <algorithm>
#include <chrono>

#include "EngineFailure.h"
#include "StoreCreation.h"
#include "StoreSchema.h"
#include "dbe32.h"

namespace standin {
namespace {

// A text the record cannot hold whole (too long, or with a NUL inside) means the store
// was not written by this engine; it is refused rather than cut.
bool fitsField(const std::string &text, std::size_t fieldSize) {
  return text.size() < fieldSize && text.find('\0') == std::string::npos;
}

void bindNode(Statement &statement, int index, std::optional<std::int64_t> node) {
  if (node) {
    statement.bindInt(index, *node);
  } else {
    statement.bindNull(index);
  }
}

ConfigEntry readEntry(const Statement &row) {
  ConfigEntry entry;
  entry.id = row.columnInt(0);
  entry.name = row.columnText(1);
  entry.description = row.columnText(2);
  entry.isNode = row.columnInt(3) != 0;
  entry.value = row.columnText(4);
  if (!fitsField(entry.name, DBI_CFG_NAME_SIZE) ||
      !fitsField(entry.description, DBI_CFG_DESC_SIZE) ||
      !fitsField(entry.value, DBI_CFG_VALUE_SIZE))
    throw EngineFailure(DBIERR_STORE_DAMAGED);
  return entry;
}

// A turn in the store's queue, then SQLite's wait for the store's lock cut to what is left
// of the bound; SQLite's wait is set back when the turn is given on.
class QueuedAccess {
 public:
  QueuedAccess(const AccessQueue &queue, sqlite3 *db)
      : deadline_(std::chrono::steady_clock::now() +
                  std::chrono::milliseconds(kLockWaitMilliseconds)),
        turn_(queue, deadline_),
        db_(db) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        deadline_ - std::chrono::steady_clock::now());
    sqlite3_busy_timeout(db_, static_cast<int>(std::max<std::int64_t>(left.count(), 1)));
  }
  ~QueuedAccess() { sqlite3_busy_timeout(db_, kLockWaitMilliseconds); }
  QueuedAccess(const QueuedAccess &) = delete;
  QueuedAccess &operator=(const QueuedAccess &) = delete;

 private:
  std::chrono::steady_clock::time_point deadline_;
  AccessQueue::Turn turn_;
  sqlite3 *db_;
};

}  // namespace

std::unique_ptr<ConfigStore> ConfigStore::open(const std::string &path) {
  createStoreIfMissing(path);
  Connection db = openConnection(path, StoreAccess::Reading);
  sqlite3_busy_timeout(db.get(), kLockWaitMilliseconds);
  AccessQueue queue(path);
  {
    QueuedAccess access(queue, db.get());
    // A commit is done only once the journal's removal has reached the folder too;
    // before, a power cut could bring the journal back and undo the commit. (Setting it
    // reads the schema, so it too waits for the turn.)
    execute(db.get(), "PRAGMA synchronous = EXTRA", StoreAccess::Reading);
    // One read transaction, so the checks and the reading of the schema take the
    // store's lock once.
    Transaction check(db.get(), "BEGIN", StoreAccess::Reading);
    checkSchema(db.get());
    check.commit();
  }
  return std::unique_ptr<ConfigStore>(new ConfigStore(std::move(db), std::move(queue)));
}

std::optional<std::int64_t> ConfigStore::findNode(const std::vector<std::string> &levels) const {
  std::optional<std::int64_t> node;
  // NOCASE folds ASCII letters only, as node names are compared.
  Statement find(db_.get(),
                 "SELECT id FROM entries WHERE parent IS ?1 AND is_node = 1"
                 " AND name = ?2 COLLATE NOCASE ORDER BY position, id LIMIT 1",
                 StoreAccess::Reading);
  for (const auto &level : levels) {
    find.reset();
    bindNode(find, 1, node);
    find.bindText(2, level);
    if (!find.step()) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
    node = find.columnInt(0);
  }
  return node;
}

std::vector<ConfigEntry> ConfigStore::entriesBelow(const std::vector<std::string> &levels) const {
  QueuedAccess access(queue_, db_.get());
  // One read transaction, so the node and its entries come from the same state.
  Transaction read(db_.get(), "BEGIN", StoreAccess::Reading);
  const auto node = findNode(levels);
  Statement list(db_.get(),
                 "SELECT id, name, description, is_node, value FROM entries"
                 " WHERE parent IS ?1 ORDER BY position, id",
                 StoreAccess::Reading);
  bindNode(list, 1, node);
  std::vector<ConfigEntry> entries;
  while (list.step()) entries.push_back(readEntry(list));
  read.commit();
  return entries;
}

void ConfigStore::replaceValue(std::int64_t id, std::string_view value) {
  if (sqlite3_db_readonly(db_.get(), "main") == 1) throw EngineFailure(DBIERR_STORE_READONLY);
  QueuedAccess access(queue_, db_.get());
  // IMMEDIATE takes the write lock at once, so the check below and the change see the
  // same store, and no other writer fails later on a lock upgrade.
  Transaction change(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
  // Damage that reading does not meet would be written over and spread by a change.
  if (!checked_) checkIntegrity(db_.get());
  Statement update(db_.get(), "UPDATE entries SET value = ?1 WHERE id = ?2 AND is_node = 0",
                   StoreAccess::Writing);
  update.bindText(1, value);
  update.bindInt(2, id);
  update.step();
  if (sqlite3_changes(db_.get()) != 1) throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  change.commit();
  checked_ = true;
}

}  // namespace standin
