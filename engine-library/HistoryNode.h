// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The history as a read-only node of the configuration, so that callers read it through
// the engine's own cursor functions, from whichever copy of the store the engine serves
// them:
//   \HISTORY\               one node per session, newest first, named by its id, its
//                           description the session's time
//   \HISTORY\<id>\          values TIME, UID, USER, PROGRAM, LOSTLOGLINES, PID, then one node
//                           per changed value, named 1, 2, ...
//   \HISTORY\<id>\<n>\      values NODE, ENTRY, OLD, NEW
// The node's name is the engine's own: it stands above a node of that name in the store.
#pragma once

#include <string>
#include <vector>

#include "ConfigCursor.h"
#include "ConfigStore.h"

namespace enginelib {

// Whether the node path's levels name the history or a node within it.
bool isHistoryNode(const std::vector<std::string> &levels);

// Where the entries of the history node named by `levels` come from. The first page read
// throws EngineFailure(DBIERR_NODE_NOT_FOUND) when there is no such node (a session
// dropped meanwhile among them).
EntryPages historyPages(ConfigStore &store, const std::vector<std::string> &levels);

}  // namespace enginelib
