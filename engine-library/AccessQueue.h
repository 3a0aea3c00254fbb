// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The order in which processes use one store. SQLite's own waiting retries after sleeps,
// so a process can miss every moment the store is free while others keep committing;
// each reading and commit here first waits its turn, and each session's changes wait for
// the session before, in the order they came.
//
// The queue is a file beside the store (`<store>-queue`) that only those who may write
// the store may open, holding a ticket counter; a turn is a lock on the byte of its
// ticket, taken on the file's open description, so the kernel drops it when its process
// ends. Whoever cannot open the file (a user who may only read the store) reads
// unqueued, by SQLite's locking alone, and can neither hold nor reorder the queue.
#pragma once

#include <sys/stat.h>
#include <chrono>
#include <cstdint>
#include <string>

#include "FileDescriptor.h"

namespace enginelib {

// Opens the queue file of the store at `storePath` for reading and writing, making it when
// missing, with the group `group` and read-write only for the classes of user that
// `storeMode` lets write. Not valid when this process may not open it so.
platform::FileDescriptor openQueueFile(const std::string &storePath, mode_t storeMode, gid_t group);

class AccessQueue {
 public:
  // The queue of the store at `path`, whose file status is `store`. The file is made when
  // missing, with the store's group and read-write only for the classes that may write
  // the store.
  AccessQueue(const std::string &path, const struct stat &store);

  // Separate lines, so that a reading waits only for a commit, never for a session.
  enum class Line : std::uint8_t {
    Access,    // every reading (shared) and commit (exclusive)
    Sessions,  // a session's changes, from its first change to its last stop
  };

  // One turn, waited for until `deadline` (then EngineFailure(STORE_BUSY)) and given on
  // when it goes out of scope, or when its process ends. Free when there is no queue.
  class Turn {
   public:
    Turn(const AccessQueue &queue, Line line, bool exclusive,
         std::chrono::steady_clock::time_point deadline);
    ~Turn();
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

   private:
    int fd_ = -1;  // -1 when no turn is held
    std::int64_t slot_ = 0;
  };

 private:
  platform::FileDescriptor file_;  // not valid when there is no queue for this process
};

}  // namespace enginelib
