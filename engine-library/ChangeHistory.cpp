// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ChangeHistory.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <utility>

#include "EngineFailure.h"
#include "InstallationRecordNames.h"
#include "Registry.h"
#include "Sqlite.h"
#include "StoreLocation.h"
#include "SystemLog.h"

namespace enginelib {
namespace {

constexpr std::int64_t kDefaultBound = 1000;
constexpr const char *kBoundValue = "HISTORYSIZE";

std::string utcNow() {
  const std::time_t now = std::time(nullptr);
  std::tm utc{};
  char text[32] = {};
  // Either call can fail; the fixed word then fills the time, whose column takes no NULL.
  if (::gmtime_r(&now, &utc) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc) == 0)
    return "unknown";
  return text;
}

std::string userName(uid_t uid) {
  long size = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  // sysconf gives -1 when the system names no size, so 4096 is then the first try.
  std::string buffer(size > 0 ? static_cast<std::size_t>(size) : 4096, '\0');
  passwd entry{};
  passwd *found = nullptr;
  // ERANGE means only that the buffer was too small, so it doubles and asks again. An unknown uid
  // or another error ends the loop with `found` null, and the number itself becomes the name.
  while (::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found) == ERANGE)
    buffer.resize(buffer.size() * 2);
  return found != nullptr ? std::string(found->pw_name) : std::to_string(uid);
}

// The file name of the running executable, which its caller cannot rename as it can its
// own argv[0]; the short invocation name where the kernel does not tell it.
std::string programName() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  // readlink cuts a long path without saying so, so a result that fills the whole buffer counts as
  // a failure.
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size())
    return program_invocation_short_name;
  path.resize(static_cast<std::size_t>(length));
  // Without a slash rfind gives npos, and npos + 1 wraps to 0, which keeps the whole text.
  return path.substr(path.rfind('/') + 1);
}

}  // namespace

void createHistoryTables(sqlite3 *db) {
  // AUTOINCREMENT never hands out a deleted id again, which the dropping of old entries by id
  // relies on. The changes are keyed by session and position, so one session's rows lie together
  // in order.
  execute(db,
          "CREATE TABLE history ("
          " id INTEGER PRIMARY KEY AUTOINCREMENT,"
          " time TEXT NOT NULL,"
          " uid INTEGER NOT NULL,"
          " pid INTEGER NOT NULL,"
          " user TEXT NOT NULL,"
          " program TEXT NOT NULL,"
          " lost_log_lines INTEGER NOT NULL DEFAULT 0);"
          "CREATE TABLE history_changes ("
          " session INTEGER NOT NULL,"
          " position INTEGER NOT NULL,"
          " node TEXT NOT NULL,"
          " entry TEXT NOT NULL,"
          " old TEXT NOT NULL,"
          " new TEXT NOT NULL,"
          " PRIMARY KEY (session, position)) WITHOUT ROWID;",
          StoreAccess::Writing);
}

namespace {

std::string sessionLabel(std::int64_t session, const SessionAuthor &author) {
  return "session " + std::to_string(session) + " by " + escapedForLog(author.user) + " (uid " +
         std::to_string(author.uid) + "), program " + escapedForLog(author.program);
}

}  // namespace

SessionAuthor authorNow(std::int64_t uid, std::int64_t pid, std::string program) {
  return {utcNow(), uid, pid, userName(static_cast<uid_t>(uid)), std::move(program)};
}

std::string thisProgramName() { return programName(); }

// The real uid is taken, not the effective one, so a set-uid program is recorded under the user
// who started it.
SessionAuthor thisProcessAuthor() { return authorNow(::getuid(), ::getpid(), programName()); }

std::string historyLogLine(std::int64_t session, const SessionAuthor &author,
                           const std::vector<ValueChange> &changes) {
  std::string line = sessionLabel(session, author) + ":";
  const char *separator = " ";
  for (const auto &change : changes) {
    // One session's line reads, for texts that escaping leaves alone: session 7 by root (uid 0),
    // program editor: NODE "ENTRY": "1" -> "2", with further changes following after commas.
    line += separator + escapedForLog(change.node, LogText::NodePath) + " \"" +
            escapedForLog(change.entry) + "\": \"" + escapedForLog(change.before) + "\" -> \"" +
            escapedForLog(change.after) + "\"";
    separator = ", ";
  }
  return line;
}

std::int64_t historyBound(const std::string &registryPath) {
  try {
    const auto key = platform::makeRegistryFile(registryPath)
                         ->openKey(platform::kInstallationRoot, platform::kInstallationKey);
    const auto info = key ? key->valueInfo(kBoundValue) : std::nullopt;
    // A missing key, a missing value, another type or a length other than four bytes all give the
    // default, as does a registry file that cannot be parsed.
    if (!info || info->type != platform::RegType::DWord) return kDefaultBound;
    const auto data = key->valueData(kBoundValue, info->size);
    if (!data || data->size() != 4) return kDefaultBound;
    std::int64_t bound = 0;
    // The dword is stored lowest byte first, so the loop starts at the last byte: E8 03 00 00
    // gives 0, 0, 3, then 3 * 256 + 232 = 1000. The cast keeps bytes above 127 from counting as
    // negative, and 64 bits hold the largest dword.
    for (int i = 3; i >= 0; --i) bound = bound * 256 + static_cast<unsigned char>((*data)[i]);
    // A bound of 0 would make writeHistoryEntry drop the entry it has just written.
    return bound < 1 ? 1 : bound;
  } catch (const platform::RegistryFormatError &) {
    return kDefaultBound;
  }
}

bool hasHistory(sqlite3 *db) {
  // One name answers for both tables, because createHistoryTables makes them together.
  Statement table(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'history'",
                  StoreAccess::Reading);
  return table.step();
}

std::int64_t writeHistoryEntry(sqlite3 *db, const SessionAuthor &author,
                               const std::vector<ValueChange> &changes, std::int64_t bound) {
  if (!hasHistory(db)) createHistoryTables(db);
  Statement entry(db,
                  "INSERT INTO history (time, uid, pid, user, program) VALUES (?1, ?2, ?3, ?4, ?5)",
                  StoreAccess::Writing);
  entry.bindText(1, author.time);
  entry.bindInt(2, author.uid);
  entry.bindInt(3, author.pid);
  entry.bindText(4, author.user);
  entry.bindText(5, author.program);
  entry.step();
  // The id ties the change rows to their entry, so it is read right after the entry's insert.
  const std::int64_t session = sqlite3_last_insert_rowid(db);
  Statement row(db,
                "INSERT INTO history_changes (session, position, node, entry, old, new)"
                " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                StoreAccess::Writing);
  std::int64_t position = 0;
  for (const auto &change : changes) {
    const Statement::Use use(row);
    row.bindInt(1, session);
    // Positions start at 1 and follow the order of `changes`.
    row.bindInt(2, ++position);
    row.bindText(3, change.node);
    row.bindText(4, change.entry);
    row.bindText(5, change.before);
    row.bindText(6, change.after);
    row.step();
  }
  // Ids only grow, so the entries beyond the bound are those up to one id: both deletes
  // walk their tables' keys from the start, as far as the entries they drop.
  for (const char *sql :
       {"DELETE FROM history_changes WHERE session <= ?1", "DELETE FROM history WHERE id <= ?1"}) {
    Statement drop(db, sql, StoreAccess::Writing);
    // With session 1005 and bound 1000, ids up to 5 go and 6 to 1005 stay. Until the ids pass the
    // bound the limit is 0 or less, which matches nothing, as ids start at 1.
    drop.bindInt(1, session - bound);
    drop.step();
  }
  return session;
}

void countLostLogLine(sqlite3 *db, std::int64_t session) {
  // The addition happens inside the statement, so no earlier read is needed; an id already dropped
  // matches no row and changes nothing.
  Statement count(db, "UPDATE history SET lost_log_lines = lost_log_lines + 1 WHERE id = ?1",
                  StoreAccess::Writing);
  count.bindInt(1, session);
  count.step();
}

}  // namespace enginelib
