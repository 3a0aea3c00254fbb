// The order in which processes change one store. SQLite's own waiting retries after
// sleeps, so a writer can miss every moment the store is free while others keep
// committing; writers here first wait their turn in a queue that the kernel keeps in
// arrival order and hands on from one writer to the next.
#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace standin {

class WriteQueue {
 public:
  // The queue of the store at `path`, shared by every process using that file. Without
  // one (the system keeps none for this file) turns are free, and SQLite's locking alone
  // keeps changes apart.
  explicit WriteQueue(const std::string &path);
  // The last process to leave the queue removes it from the system.
  ~WriteQueue();
  WriteQueue(WriteQueue &&other) noexcept : semaphore_(std::exchange(other.semaphore_, -1)) {}
  WriteQueue &operator=(WriteQueue &&) = delete;

  // One writer's turn: waited for until `deadline` (then EngineFailure(STORE_BUSY)) and
  // given to the next writer when it goes out of scope, or when its process ends.
  class Turn {
   public:
    Turn(const WriteQueue &queue, std::chrono::steady_clock::time_point deadline);
    ~Turn();
    Turn(const Turn &) = delete;
    Turn &operator=(const Turn &) = delete;

   private:
    int semaphore_ = -1;  // -1 when no turn is held
  };

 private:
  int semaphore_ = -1;  // -1 when there is no queue
};

}  // namespace standin
