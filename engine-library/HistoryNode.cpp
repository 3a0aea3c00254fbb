// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "HistoryNode.h"

#include <charconv>
#include <cstdint>
#include <limits>

#include "AsciiText.h"
#include "ChangeHistory.h"
#include "EngineFailure.h"
#include "Sqlite.h"

namespace enginelib {
namespace {

// Serves the session history as listings that a cursor reads page by page. historyPages chooses a
// source by the depth of the path, and the function it returns queries the store afresh through
// readWith for each page. The key (position, id) of the last entry carries the place from one page
// to the next: the list of sessions resumes in SQL, while the two deeper nodes are built whole and
// cut by pageOf. The returned functions hold the store by reference, so it must outlive them.
constexpr const char *kHistoryName = "HISTORY";

// A level naming a session or a change: digits only, as the listing names them.
std::int64_t numberOf(const std::string &level) {
  std::int64_t number = 0;
  // from_chars stops at the first character that is no digit, so `end` must reach the end of the
  // text: "12a" fails, as does a number too large for 64 bits. Leading zeros pass, so "007" names
  // 7.
  const auto [end, error] = std::from_chars(level.data(), level.data() + level.size(), number);
  if (level.empty() || error != std::errc() || end != level.data() + level.size() ||
      level.front() < '0' || level.front() > '9' || number <= 0)
    throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  return number;
}

// A text for a record field; a longer one (a long program or node path) is shown by its
// start and marked as cut, the store keeping it whole.
std::string fitted(std::string text, std::size_t fieldSize) {
  text = text.substr(0, text.find('\0'));
  if (text.size() < fieldSize) return text;
  // Leaves room for the closing NUL: a field of 20 bytes gets 16 characters and the dots, 19 in
  // all.
  return text.substr(0, fieldSize - 4) + "...";
}

ConfigEntry value(std::int64_t position, const char *name, std::string text) {
  ConfigEntry entry;
  entry.id = position;
  entry.position = position;
  entry.name = name;
  entry.value = fitted(std::move(text), DBI_CFG_VALUE_SIZE);
  return entry;
}

// `position` orders the listing while `id` gives the name: session 42 is listed at -42 under the
// name "42".
ConfigEntry node(std::int64_t position, std::int64_t id, std::string description) {
  ConfigEntry entry;
  entry.id = id;
  entry.position = position;
  entry.name = std::to_string(id);
  entry.description = fitted(std::move(description), DBI_CFG_DESC_SIZE);
  entry.isNode = true;
  return entry;
}

// The entries of a node small enough to be built whole, cut to one page after `after`.
std::vector<ConfigEntry> pageOf(std::vector<ConfigEntry> all, ConfigStore::Key after,
                                std::size_t count) {
  std::vector<ConfigEntry> page;
  for (auto &entry : all) {
    if (page.size() == count) break;
    // Strictly greater, so the last entry of the page before is not repeated. This needs `all` in
    // ascending key order.
    if (ConfigStore::Key{entry.position, entry.id} > after) page.push_back(std::move(entry));
  }
  return page;
}

// Sessions newest first: each at position -id, so that the store's order of (position,
// id) is the listing's.
std::vector<ConfigEntry> sessionsPage(sqlite3 *db, ConfigStore::Key after, std::size_t count) {
  std::vector<ConfigEntry> sessions;
  // Without a history the top node is merely empty, whereas the nodes below it are not found.
  if (!hasHistory(db)) return sessions;
  Statement listed(db, "SELECT id, time FROM history WHERE id < ?1 ORDER BY id DESC LIMIT ?2",
                   StoreAccess::Reading);
  // The lowest possible position stands for the start of the listing. Otherwise after.second is
  // the last id shown: after (-42, 42) the query goes on with ids below 42.
  const bool fromStart = after.first == std::numeric_limits<std::int64_t>::min();
  listed.bindInt(1, fromStart ? std::numeric_limits<std::int64_t>::max() : after.second);
  listed.bindInt(2, static_cast<std::int64_t>(count));
  while (listed.step()) {
    const std::int64_t id = listed.columnInt(0);
    sessions.push_back(node(-id, id, listed.columnText(1)));
  }
  return sessions;
}

std::vector<ConfigEntry> sessionEntries(sqlite3 *db, std::int64_t session) {
  if (!hasHistory(db)) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  Statement about(db,
                  "SELECT time, uid, user, program, lost_log_lines, pid FROM history WHERE id = ?1",
                  StoreAccess::Reading);
  about.bindInt(1, session);
  if (!about.step()) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  std::vector<ConfigEntry> entries{
      value(1, "TIME", about.columnText(0)),
      value(2, "UID", std::to_string(about.columnInt(1))),
      value(3, "USER", about.columnText(2)),
      value(4, "PROGRAM", about.columnText(3)),
      value(5, "LOSTLOGLINES", std::to_string(about.columnInt(4))),
      value(6, "PID", std::to_string(about.columnInt(5))),
  };
  Statement changes(db, "SELECT position FROM history_changes WHERE session = ?1 ORDER BY position",
                    StoreAccess::Reading);
  changes.bindInt(1, session);
  while (changes.step()) {
    const std::int64_t position = changes.columnInt(0);
    // The six values come first, so the first change is at position 7, while its name is the
    // number that changeEntries looks it up by.
    entries.push_back(node(static_cast<std::int64_t>(entries.size()) + 1, position, {}));
  }
  return entries;
}

std::vector<ConfigEntry> changeEntries(sqlite3 *db, std::int64_t session, std::int64_t position) {
  if (!hasHistory(db)) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  Statement change(db,
                   "SELECT node, entry, old, new FROM history_changes"
                   " WHERE session = ?1 AND position = ?2",
                   StoreAccess::Reading);
  change.bindInt(1, session);
  change.bindInt(2, position);
  if (!change.step()) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  return {value(1, "NODE", change.columnText(0)), value(2, "ENTRY", change.columnText(1)),
          value(3, "OLD", change.columnText(2)), value(4, "NEW", change.columnText(3))};
}

}  // namespace

bool isHistoryNode(const std::vector<std::string> &levels) {
  // The root has no levels and so is not the history; the test for empty must come before front().
  return !levels.empty() && platform::equalsIgnoringAsciiCase(levels.front(), kHistoryName);
}

EntryPages historyPages(ConfigStore &store, const std::vector<std::string> &levels) {
  // `levels` must not be empty, since any size but 1 goes on to read levels[1].
  if (levels.size() == 1) {
    return [&store](ConfigStore::Key after, std::size_t count) {
      return store.readWith([&](sqlite3 *db) { return sessionsPage(db, after, count); });
    };
  }
  // Parsed now, so a malformed number throws here, while a well-formed one that names no session
  // throws only when a page is read.
  const std::int64_t session = numberOf(levels[1]);
  if (levels.size() == 2) {
    return [&store, session](ConfigStore::Key after, std::size_t count) {
      return store.readWith(
          [&](sqlite3 *db) { return pageOf(sessionEntries(db, session), after, count); });
    };
  }
  const std::int64_t position = numberOf(levels[2]);
  if (levels.size() > 3) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  // The numbers are captured by value because the function is used after this call has returned.
  return [&store, session, position](ConfigStore::Key after, std::size_t count) {
    return store.readWith(
        [&](sqlite3 *db) { return pageOf(changeEntries(db, session, position), after, count); });
  };
}

}  // namespace enginelib
