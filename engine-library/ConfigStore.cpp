// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigStore.h"

#include <sys/stat.h>

#include <algorithm>
#include <limits>
#include <optional>

#include "ChangeRouting.h"
#include "EngineFailure.h"
#include "PublishedCopy.h"
#include "StoreFiles.h"
#include "StoreSchema.h"

namespace enginelib {
namespace {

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

}  // namespace

ConfigStore::ConfigStore(std::string path, Connection db, ino_t copy)
    : path_(std::move(path)), copy_(copy), db_(std::move(db)) {}

ConfigStore::~ConfigStore() = default;

template <typename Read>
auto ConfigStore::reading(Read &&read) {
  // One read transaction, so that what is read comes from one state of the store.
  Transaction transaction(db_.get(), "BEGIN", StoreAccess::Reading);
  auto result = read();
  transaction.commit();
  return result;
}

namespace {

// The published copy's status when readers may read it as it is; nothing when it is missing,
// behind a store that is gone, or (for the store's own writer) not the writer's own.
std::optional<struct stat> usableCopy(const std::string &path) {
  try {
    const auto published = checkPublishedCopy(path);
    return published && storeExists(path) ? published : std::nullopt;
  } catch (const EngineFailure &) {
    if (!ownsStoreFolder(path)) throw;
    return std::nullopt;
  }
}

}  // namespace

Connection ConfigStore::openCopy(const std::string &path, ino_t &copy) {
  // A copy left behind a store that is gone (an administrator went back to the defaults)
  // is made again first, and so is a copy the writer does not own, by the writer.
  std::optional<struct stat> published = usableCopy(path);
  if (!published) {
    providePublishedCopy(path);
    published = checkPublishedCopy(path);
    if (!published) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  }
  // Read without any lock, so that nothing a reader does holds up the store's writer.
  Connection db = openConnection(publishedCopy(path), OpenAs::PublishedCopy);
  copy = published->st_ino;
  return db;
}

std::unique_ptr<ConfigStore> ConfigStore::open(const std::string &path) {
  ino_t copy = 0;
  Connection db = openCopy(path, copy);
  std::unique_ptr<ConfigStore> store(new ConfigStore(path, std::move(db), copy));
  store->reading([&] {
    checkHeader(store->db_.get());
    // Preparing the readings' statements checks every column and index they use.
    store->pageQueries();
    return 0;
  });
  return store;
}

// The writer replaces the copy by a rename, which leaves this connection reading the one
// before.
void ConfigStore::followNewCopy() {
  struct stat now {};
  if (::lstat(publishedCopy(path_).c_str(), &now) != 0 || now.st_ino == copy_) return;
  ino_t copy = 0;
  Connection db = openCopy(path_, copy);
  pageQueries_.reset();
  db_ = std::move(db);
  copy_ = copy;
  reading([&] {
    checkHeader(db_.get());
    pageQueries();
    return 0;
  });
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

}  // namespace enginelib
