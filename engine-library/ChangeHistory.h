// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history: for each session that changed a value, one entry in the
// store (when, the real user, the program, and each changed value's old and new text),
// written in the session's own transaction, and one line in the system log.
//
// The store keeps the most recent entries only, as many as the machine registry's
// HISTORYSIZE (a dword beside CONFIGFILE01; 1000 when missing, at least 1); the oldest go
// in the same transaction, by their ids, so a change costs the same however long the
// history is. Only the store's writer writes it, with the uid the kernel gives for the
// process whose change it applies.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <string>
#include <vector>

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

// The author of a session of process `pid` of the user `uid`, running `program`, now.
SessionAuthor authorNow(std::int64_t uid, std::int64_t pid, std::string program);
// The file name of this process's executable.
std::string thisProgramName();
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

}  // namespace enginelib
