// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "History.h"

#include <algorithm>
#include <charconv>

#include "AsciiText.h"
#include "Exceptions.h"
#include "dbe32.h"

namespace settings {
namespace {

// Reads the engine's change history through a NodeWalker: the ids come from the top history node,
// and each session is then built from its own node and one child node per change. The searches for
// this process's session and for a value's last change are visitors over ReadHistory, which loads
// one session at a time and stops when told to. Nothing is cached, so each call walks the nodes
// again.
constexpr const char* kHistoryNode = "\\HISTORY\\";
// How many of the newest sessions are searched for this process's own: more than can
// commit between its commit and its look.
constexpr std::size_t kOwnSessionSearch = 128;

// Id 42 gives \HISTORY\42\; the closing backslash lets a change node's name be appended directly.
std::string SessionNode(std::int64_t id) { return kHistoryNode + std::to_string(id) + "\\"; }

// The whole name must be a number: "42" gives 42, while "42a", an empty name or a number beyond 64
// bits gives nothing.
std::optional<std::int64_t> SessionId(const std::string& name) {
  std::int64_t id = 0;
  const auto [end, error] = std::from_chars(name.data(), name.data() + name.size(), id);
  if (error != std::errc() || end != name.data() + name.size()) return std::nullopt;
  return id;
}

// The ids the history node lists, newest first: only the ids, so that a long history
// costs its walk and not its sessions' memory.
bool IsNotFound(const dbe::EDBEngineError& error) {
  return error.status() == DBIERR_NODE_NOT_FOUND;
}

// A store without a history has no sessions.
std::vector<std::int64_t> SessionIds(const NodeWalker& walk) {
  std::vector<std::int64_t> ids;
  try {
    walk(kHistoryNode, [&](const NodeEntry& entry) {
      if (const std::optional<std::int64_t> id = SessionId(entry.name)) ids.push_back(*id);
    });
  } catch (const dbe::EDBEngineError& error) {
    if (!IsNotFound(error)) throw;
  }
  return ids;
}

}  // namespace

std::string HistorySession::field(const std::string& name) const {
  const auto it = about.find(name);
  return it == about.end() ? std::string() : it->second;
}

// A not-found failure in any of the walks, a change node's included, makes the whole session count
// as absent, so one dropped midway is never returned half filled.
std::optional<HistorySession> ReadHistorySession(const NodeWalker& walk, std::int64_t id) {
  try {
    HistorySession session;
    session.id = id;
    // Change nodes are only noted here and walked after the outer walk has ended, so walks are not
    // nested.
    std::vector<std::string> changeNodes;
    walk(SessionNode(id), [&](const NodeEntry& entry) {
      if (entry.isNode)
        changeNodes.push_back(entry.name);
      else
        session.about[entry.name] = entry.value;
    });
    for (const std::string& name : changeNodes) {
      HistoryChange change;
      walk(SessionNode(id) + name + "\\", [&](const NodeEntry& entry) {
        // Entries with other names are ignored, and one that is absent leaves its field empty.
        if (entry.name == "NODE") change.node = entry.value;
        if (entry.name == "ENTRY") change.entry = entry.value;
        if (entry.name == "OLD") change.before = entry.value;
        if (entry.name == "NEW") change.after = entry.value;
      });
      session.changes.push_back(std::move(change));
    }
    return session;
  } catch (const dbe::EDBEngineError& error) {
    if (IsNotFound(error)) return std::nullopt;
    throw;
  }
}

// The ids are fixed before the first session is read, so sessions stored during the visits are not
// included.
void ReadHistory(const NodeWalker& walk, const std::function<bool(HistorySession&)>& visit) {
  for (const std::int64_t id : SessionIds(walk)) {
    std::optional<HistorySession> session = ReadHistorySession(walk, id);
    if (session && !visit(*session)) return;
  }
}

bool IsChangeOf(const HistoryChange& change, std::string_view address) {
  const std::size_t semicolon = address.find(';');
  return semicolon != std::string_view::npos &&
         platform::equalsIgnoringAsciiCase(change.node, address.substr(0, semicolon)) &&
         change.entry == address.substr(semicolon + 1);
}

const CatalogueRow* RowOfChange(const HistoryChange& change, bool isWinNT) {
  for (const CatalogueRow* row : EngineTransferRows(isWinNT))
    if (IsChangeOf(change, row->address)) return row;
  return nullptr;
}

std::optional<std::int64_t> OwnHistorySession(const NodeWalker& walk, std::int64_t pid,
                                              std::int64_t uid,
                                              const std::vector<std::string>& addresses) {
  std::optional<std::int64_t> own;
  std::size_t searched = 0;
  ReadHistory(walk, [&](HistorySession& session) {
    // Comparing the counts rules out a session that changed further values; the search below then
    // needs only to find each address, in whatever order.
    if (session.field("PID") != std::to_string(pid) ||
        session.field("UID") != std::to_string(uid) || session.changes.size() != addresses.size())
      return ++searched < kOwnSessionSearch;
    const bool same = std::all_of(addresses.begin(), addresses.end(), [&](const std::string& a) {
      return std::any_of(session.changes.begin(), session.changes.end(),
                         [&](const HistoryChange& change) { return IsChangeOf(change, a); });
    });
    if (same) own = session.id;
    // The first match ends the walk, so the newest one wins. Misses are counted in both returns,
    // and the 128th stops the search.
    return !same && ++searched < kOwnSessionSearch;
  });
  return own;
}

std::optional<HistorySession> LastChangeOf(const NodeWalker& walk, std::string_view address) {
  std::optional<HistorySession> last;
  ReadHistory(walk, [&](HistorySession& session) {
    for (const HistoryChange& change : session.changes) {
      if (!IsChangeOf(change, address)) continue;
      // ReadHistory does not use the session after a visit, so it can be moved out. The return
      // must follow at once, as the loop is running over the changes just moved.
      last = std::move(session);
      return false;
    }
    return true;
  });
  return last;
}

}  // namespace settings
