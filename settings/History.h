// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history as the engine serves it, from its read-only \HISTORY\ node:
// one node per session, newest first, named by its id, holding TIME, UID, USER, PROGRAM,
// LOSTLOGLINES and PID, and one node per changed value holding NODE, ENTRY, OLD and NEW.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "SettingsCatalogue.h"

namespace settings {

// One entry of a node as the engine's cursor gives it.
struct NodeEntry {
  std::string name;
  std::string value;  // the engine's single-byte text
  bool isNode = false;
};

// Walks the node at a path ("\NODE\PATH\"), giving each entry to the visitor in the
// engine's order. Throws the engine's failure (DBIERR_NODE_NOT_FOUND for no such node).
using NodeWalker = std::function<void(const std::string& nodePath,
                                      const std::function<void(const NodeEntry&)>& visit)>;

struct HistoryChange {
  std::string node;  // the engine's single-byte text, each
  std::string entry;
  std::string before;
  std::string after;
};

struct HistorySession {
  std::int64_t id = 0;
  std::map<std::string, std::string> about;  // TIME, UID, USER, PROGRAM, ... as stored
  std::vector<HistoryChange> changes;
  // One of the session's fields; empty when the history lacks it.
  std::string field(const std::string& name) const;
};

// Every session the history keeps, newest first, each given to `visit` once it is read;
// `visit` returns false to stop. A session dropped from the history meanwhile is passed
// over.
void ReadHistory(const NodeWalker& walk, const std::function<bool(HistorySession&)>& visit);

// Session `id`; nothing when the history holds none.
std::optional<HistorySession> ReadHistorySession(const NodeWalker& walk, std::int64_t id);

// Whether `change` is of the value at `address` ("\NODE\;ENTRY"): node names match in any
// letter case, as the engine finds them, entry names exactly.
bool IsChangeOf(const HistoryChange& change, std::string_view address);

// The engine row a change is of; null for a value this program does not set.
const CatalogueRow* RowOfChange(const HistoryChange& change, bool isWinNT);

// After a commit: the newest session whose PID and UID are this process's (`pid`, `uid`)
// and whose changes are of exactly `addresses`, among the newest sessions the history
// keeps; nothing when there is none (another user's session is never taken for ours).
std::optional<std::int64_t> OwnHistorySession(const NodeWalker& walk, std::int64_t pid,
                                              std::int64_t uid,
                                              const std::vector<std::string>& addresses);

// The newest session that changed the value at `address`; nothing when the history holds
// none.
std::optional<HistorySession> LastChangeOf(const NodeWalker& walk, std::string_view address);

}  // namespace settings
