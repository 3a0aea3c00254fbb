#include "ConfigStore.h"

#include "EngineFailure.h"
#include "StoreCreation.h"
#include "StoreSchema.h"
#include "idapi32.h"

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

}  // namespace

std::unique_ptr<ConfigStore> ConfigStore::open(const std::string &path) {
  createStoreIfMissing(path);
  Connection db = openConnection(path, StoreAccess::Reading);
  sqlite3_busy_timeout(db.get(), kLockWaitMilliseconds);
  {
    // One read transaction, so the checks and the reading of the schema take the
    // store's lock once.
    Transaction check(db.get(), "BEGIN", StoreAccess::Reading);
    checkSchema(db.get());
    check.commit();
  }
  return std::unique_ptr<ConfigStore>(new ConfigStore(std::move(db)));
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
  // Every commit reaches the disk before it is reported done.
  execute(db_.get(), "PRAGMA synchronous = FULL", StoreAccess::Writing);
  // IMMEDIATE takes the write lock at once, so two writers queue here instead of one
  // failing later on a lock upgrade.
  Transaction change(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
  Statement update(db_.get(), "UPDATE entries SET value = ?1 WHERE id = ?2 AND is_node = 0",
                   StoreAccess::Writing);
  update.bindText(1, value);
  update.bindInt(2, id);
  update.step();
  if (sqlite3_changes(db_.get()) != 1) throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  change.commit();
}

}  // namespace standin
