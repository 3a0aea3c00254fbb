// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history: for each session that changed a value, one entry in the
// store (when, the real user, the program, and each changed value's old and new text),
// written in the session's own transaction, and one line in the system log.
//
// The store keeps the most recent entries only, as many as the machine registry's
// HISTORYSIZE (a dword beside CONFIGFILE01; 1000 when missing, at least 1); the oldest go
// in the same transaction, by their ids, so a change costs the same however long the
// history is. The history is a convenience: whoever may write the store may alter it.
// The system log, which records the sender's uid from the kernel, is the record to trust.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dbe32.h"

namespace enginelib {

// One value a session changed: its node path, its entry name, and its text before the
// session and after it.
struct ValueChange {
  std::string node;
  std::string entry;
  std::string before;
  std::string after;
};

// Who made a session and with what.
struct SessionAuthor {
  std::string time;  // UTC, "YYYY-MM-DDThh:mm:ssZ"
  std::int64_t uid = 0;
  std::int64_t pid = 0;  // the process, so that it can find its own entry after its commit
  std::string user;      // the real uid's name, or the number when it has none
  std::string program;   // the running executable's file name
};

// This process's real user and executable, now.
SessionAuthor thisProcessAuthor();

// The log line of session `session`: its user, program and changes, every text escaped.
std::string historyLogLine(std::int64_t session, const SessionAuthor &author,
                           const std::vector<ValueChange> &changes);

// The history bound held by the machine registry at `registryPath`.
std::int64_t historyBound(const std::string &registryPath);

// Writes one entry (adding the history's tables to a store that lacks them) and drops the
// entries beyond the `bound` most recent; returns its id. Inside the caller's transaction.
std::int64_t writeHistoryEntry(sqlite3 *db, const SessionAuthor &author,
                               const std::vector<ValueChange> &changes, std::int64_t bound);

// Counts a log line of entry `session` that did not reach the system log.
void countLostLogLine(sqlite3 *db, std::int64_t session);

// Whether the store holds the history's tables.
bool hasHistory(sqlite3 *db);
// Adds them (inside the caller's transaction).
void createHistoryTables(sqlite3 *db);

// The changes one engine session makes, kept until its end.
class SessionHistory {
 public:
  // Entry `entryId` of node `node` changed from `before` to `after`. Of several changes of
  // one entry, the first one's old text and the last one's new text count.
  void note(std::int64_t entryId, std::string_view node, std::string_view entry,
            std::string_view before, std::string_view after);

  // Just before the session's commit, inside its transaction: the history entry of the
  // changes that leave a value other than it was, and its log line. A line the system log
  // did not take is counted in the entry and never fails the session. Nothing for a
  // session that leaves every value as it was.
  void recordBeforeCommit(sqlite3 *db);

  // The commit after recordBeforeCommit failed: the system log is told that the session
  // it logged was not stored.
  void commitFailed(DBIResult status);

 private:
  std::vector<ValueChange> changes_;             // in the order of their first change
  std::map<std::int64_t, std::size_t> byEntry_;  // entry id -> index in changes_
  std::optional<std::int64_t> recorded_;         // the entry written before the commit
  SessionAuthor author_;
};

}  // namespace enginelib
