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
// ends. Users who may only read the store read its published copy, without a queue, and
// can neither hold nor reorder it.
//
// The file also records which state of the store (SQLite's change counter) the store's
// published copy holds.
#pragma once

#include <sys/stat.h>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "FileDescriptor.h"

namespace enginelib {

class AccessQueue {
 public:
  // The queue kept in the open queue file `file`; no queue when `file` is not valid.
  explicit AccessQueue(platform::FileDescriptor file);

  // The change counter of the state last published, if any was recorded.
  std::optional<std::uint32_t> published() const;
  void recordPublished(std::uint32_t changeCounter) const;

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
