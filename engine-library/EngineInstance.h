// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's state within one process: how often it was started, the store connection
// and the open cursors.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string_view>

#include "ChangeHistory.h"
#include "ConfigCursor.h"
#include "ConfigStore.h"
#include "dbe32.h"

namespace enginelib {

class EngineInstance {
 public:
  // The first start opens the store and begins a session; later ones only count.
  // Throws EngineFailure.
  void start(std::uint16_t version);
  // The last stop ends the session, storing its changes all together, and closes the
  // store and every cursor still open. Throws EngineFailure when the session's changes
  // were not stored, the engine being stopped all the same.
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

  ConfigStore &store();

  unsigned starts_ = 0;
  std::unique_ptr<ConfigStore> store_;
  // Handles are numbers never given out twice, so a stale handle cannot reach a newer
  // cursor and is never dereferenced.
  std::map<std::uintptr_t, std::unique_ptr<ConfigCursor>> cursors_;
  std::uintptr_t lastHandle_ = 0;
  SessionHistory history_;  // the session's changes, for its history entry
};

}  // namespace enginelib
