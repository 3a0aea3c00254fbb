// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineInstance.h"

#include <cstring>
#include <new>
#include <string>
#include <utility>

#include "ChangeRouting.h"
#include "EngineFailure.h"
#include "HistoryNode.h"
#include "NodePath.h"
#include "StoreLocation.h"

namespace enginelib {
namespace {

// Runs an engine session from its first start to its last stop: opens the store, hands out cursors
// by number and gathers changed values. A change goes into the cursor's own page and into a
// pending list, which is laid over pages read later, so the session sees its own changes. The last
// stop passes the list on in one call, or drops it whole if a change failed on the way.
std::uintptr_t handleKey(hDBICur handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

void EngineInstance::start(std::uint16_t version) {
  if (version != DBI_INTERFACE_VERSION) throw EngineFailure(DBIERR_BAD_VERSION);
  // Only the first of nested starts opens the store. The count rises after that, so a start that
  // throws leaves the session unstarted.
  if (starts_ == 0) {
    std::string path = storePathFromRegistry(machineRegistryPath());
    store_ = ConfigStore::open(path);
    storePath_ = std::move(path);
  }
  ++starts_;
}

void EngineInstance::stop() {
  if (starts_ == 0) throw EngineFailure(DBIERR_NOT_INITIALIZED);
  if (--starts_ > 0) return;
  // Cursors go before the store, because their page functions hold a reference to it.
  cursors_.clear();
  store_.reset();
  // The session's state is emptied before anything below can throw, so a stop that reports a
  // failure has still ended the session, and the next start begins without old changes.
  const auto failure = std::exchange(failure_, std::nullopt);
  auto changes = std::exchange(pending_, {});
  pendingByEntry_.clear();
  if (failure) throw EngineFailure(*failure);
  // A value set back to what was read changes nothing, and asks nothing of the writer.
  std::erase_if(changes,
                [](const PendingChange &change) { return change.value == change.expected; });
  if (changes.empty()) return;
  commitChanges(storePath_, machineRegistryPath(), changes);
}

ConfigStore &EngineInstance::store() {
  if (!store_) throw EngineFailure(DBIERR_NOT_INITIALIZED);
  return *store_;
}

// Matches by entry id; pendingByEntry_ gives the index of the change in pending_.
void EngineInstance::showPendingValues(std::vector<ConfigEntry> &entries) const {
  if (pending_.empty()) return;
  for (auto &entry : entries) {
    const auto found = pendingByEntry_.find(entry.id);
    if (found != pendingByEntry_.end() && !entry.isNode)
      entry.value = pending_[found->second].value;
  }
}

hDBICur EngineInstance::openCursor(std::string_view nodePath, bool readOnly) {
  auto &configuration = store();
  const auto levels = splitNodePath(nodePath);
  // Only when no cursor reads the copy it has: each cursor's entries come from one copy.
  if (cursors_.empty()) configuration.followNewCopy();
  if (!levels) throw EngineFailure(DBIERR_NODE_NOT_FOUND);
  std::string path = "\\";
  for (const auto &level : *levels) path += level + "\\";
  std::unique_ptr<ConfigCursor> cursor;
  // History entries come from their own page source, and their cursor is read-only whatever the
  // caller asked for.
  if (isHistoryNode(*levels)) {
    auto pages = historyPages(configuration, *levels);
    auto firstPage = pages(ConfigCursor::kStart, ConfigCursor::kPage);
    cursor = std::make_unique<ConfigCursor>(std::move(pages), std::move(firstPage), true,
                                            std::move(path));
  } else {
    auto opened = configuration.openNode(*levels, ConfigCursor::kPage);
    showPendingValues(opened.second);
    // Later pages use the node id found at opening, so the path is not looked up again. The
    // changes are laid over at each read, so a page also shows those made after the cursor was
    // opened.
    EntryPages pages = [this, &configuration, node = opened.first](ConfigStore::Key after,
                                                                   std::size_t count) {
      auto entries = configuration.entriesAfter(node, after, count);
      showPendingValues(entries);
      return entries;
    };
    cursor = std::make_unique<ConfigCursor>(std::move(pages), std::move(opened.second), readOnly,
                                            std::move(path));
  }
  // Handles are counted up, not taken from the cursor's address, so the handle of a closed cursor
  // does not come to name a newer one.
  const auto key = ++lastHandle_;
  cursors_.emplace(key, std::move(cursor));
  return reinterpret_cast<hDBICur>(key);
}

ConfigCursor &EngineInstance::cursor(hDBICur handle) {
  const auto found = cursors_.find(handleKey(handle));
  if (found == cursors_.end()) throw EngineFailure(DBIERR_INVALID_HANDLE);
  return *found->second;
}

void EngineInstance::closeCursor(hDBICur handle) {
  if (cursors_.erase(handleKey(handle)) == 0) throw EngineFailure(DBIERR_INVALID_HANDLE);
}

// Keeps the first failure of the session, even one from a bad handle or a read-only cursor, for
// the last stop to report. With no store open there is no session to fail, and nothing is kept.
void EngineInstance::modifyCurrent(hDBICur handle, const void *buffer) {
  try {
    replaceCurrentValue(handle, buffer);
  } catch (const EngineFailure &failure) {
    if (store_ && !failure_) failure_ = failure.status();
    throw;
  } catch (const std::bad_alloc &) {
    if (store_ && !failure_) failure_ = DBIERR_NO_MEMORY;
    throw;
  }
}

void EngineInstance::replaceCurrentValue(hDBICur handle, const void *buffer) {
  auto &open = cursor(handle);
  if (buffer == nullptr) throw EngineFailure(DBIERR_INVALID_PARAM);
  CFGDesc record;
  // Copied out because the caller's buffer may not be aligned for a CFGDesc; it must hold a whole
  // record.
  std::memcpy(&record, buffer, sizeof record);
  if (open.readOnly()) throw EngineFailure(DBIERR_READONLY_CURSOR);
  ConfigEntry *entry = open.current();
  if (entry == nullptr) throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  if (entry->isNode) throw EngineFailure(DBIERR_NOT_A_VALUE);
  // Only the value field is taken; it must hold its NUL within its own bytes.
  const void *end = std::memchr(record.szValue, '\0', sizeof record.szValue);
  if (end == nullptr) throw EngineFailure(DBIERR_INVALID_PARAM);
  const char *text = record.szValue;
  std::string value(text, static_cast<const char *>(end));
  // After a failed change the session stores nothing: later ones fail as it did.
  if (failure_) throw EngineFailure(*failure_);
  // The index stored is the place push_back fills next. A second change to the same entry replaces
  // only the new value: "4096" set to "8192" and then "1024" leaves one change that still expects
  // "4096".
  const auto [found, added] = pendingByEntry_.emplace(entry->id, pending_.size());
  if (added) {
    // The value the session read is the one the writer must still find.
    pending_.push_back({entry->id, open.nodePath(), entry->name, entry->value, value});
  } else {
    pending_[found->second].value = value;
  }
  entry->value = std::move(value);
}

}  // namespace enginelib
