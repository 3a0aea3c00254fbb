// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's state within one process: how often it was started, the published copy it
// reads, the open cursors and the session's changes, which stay here until the last stop.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ChangeRequest.h"
#include "ConfigCursor.h"
#include "ConfigStore.h"
#include "dbe32.h"

namespace enginelib {

class EngineInstance {
 public:
  // The first start opens the store's published copy and begins a session; later ones only
  // count. Throws EngineFailure.
  void start(std::uint16_t version);
  // The last stop closes every cursor and the copy and has the session's changes applied
  // by the store's writer, all together. Throws EngineFailure when they were not stored,
  // the engine being stopped all the same.
  void stop();

  hDBICur openCursor(std::string_view nodePath, bool readOnly);
  // Throws EngineFailure(DBIERR_INVALID_HANDLE) for a handle that is not open.
  ConfigCursor &cursor(hDBICur handle);
  void closeCursor(hDBICur handle);

  // Replaces the current entry's value with the value field of the record at `buffer`. A
  // failure fails the whole session.
  void modifyCurrent(hDBICur handle, const void *buffer);

 private:
  void replaceCurrentValue(hDBICur handle, const void *buffer);
  // The session's own values laid over entries read from the copy.
  void showPendingValues(std::vector<ConfigEntry> &entries) const;

  ConfigStore &store();

  unsigned starts_ = 0;
  std::string storePath_;
  std::unique_ptr<ConfigStore> store_;
  // Handles are numbers never given out twice, so a stale handle cannot reach a newer
  // cursor and is never dereferenced.
  std::map<std::uintptr_t, std::unique_ptr<ConfigCursor>> cursors_;
  std::uintptr_t lastHandle_ = 0;
  // The session's changes in the order of their first change, by entry id.
  ChangeRequest pending_;
  std::map<std::int64_t, std::size_t> pendingByEntry_;
  std::optional<DBIResult> failure_;  // the first change of the session that failed
};

}  // namespace enginelib
