// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The one writer of a store: the configuration service, or a process of the store folder's
// owner (root's too, where no service can be reached). It alone opens the live store. It
// holds the writers' lock from opening the store to publishing its copy, so writers take
// turns and copies are published in commit order; nobody else can open that lock's file.
#pragma once

#include <cstdint>
#include <string>

#include "ChangeHistory.h"
#include "ChangeRequest.h"
#include "FileDescriptor.h"
#include "Sqlite.h"

namespace enginelib {

class StoreWriter {
 public:
  // Takes the writers' lock of the store at `storePath` (waiting at most kLockWaitMilliseconds,
  // else DBIERR_STORE_BUSY), makes the store when it is missing, rolls back a journal a killed
  // writer left, converts a store of an earlier format, and publishes the copy when it is
  // missing or behind. Throws EngineFailure.
  explicit StoreWriter(const std::string &storePath);

  // Checks every change against the store and applies them all in one transaction, with
  // one history entry by `author` (keeping the `historyBound` most recent) and its line in
  // the system log, then publishes the copy. Refuses the whole request, storing nothing,
  // with DBIERR_STORE_CHANGED when a value is no longer what its sender read, and with
  // DBIERR_NO_CURRENT_RECORD when an entry is gone. Returns the history entry's id, or 0
  // when no value changed. Throws EngineFailure.
  std::int64_t apply(const ChangeRequest &changes, const SessionAuthor &author,
                     std::int64_t historyBound);

 private:
  void open();
  void convertEarlierFormat();
  void publish() noexcept;

  std::string path_;
  platform::FileDescriptor lock_;
  Connection db_;
};

}  // namespace enginelib
