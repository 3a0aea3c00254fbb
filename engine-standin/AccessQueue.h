// The order in which processes use one store. SQLite's own waiting retries after sleeps,
// so a process can miss every moment the store is free while others keep committing;
// each reading or change here first waits its turn in a queue that the kernel keeps in
// arrival order and hands on from one process to the next.
#pragma once

#include <chrono>
#include <string>
#include <utility>

namespace standin {

class AccessQueue {
 public:
  // The queue of the store at `path`, shared by every process using a store in that
  // folder. Without one (the system keeps none) turns are free, and SQLite's locking
  // alone keeps readings and changes apart.
  explicit AccessQueue(const std::string &path);
  // The last process to leave the queue removes it from the system.
  ~AccessQueue();
  AccessQueue(AccessQueue &&other) noexcept : semaphore_(std::exchange(other.semaphore_, -1)) {}
  AccessQueue &operator=(AccessQueue &&) = delete;

  // One process's turn: waited for until `deadline` (then EngineFailure(STORE_BUSY)) and
  // given to the next in the queue when it goes out of scope, or when its process ends.
  class Turn {
   public:
    Turn(const AccessQueue &queue, std::chrono::steady_clock::time_point deadline);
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
