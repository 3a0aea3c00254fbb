#include "AccessQueue.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>

#include "EngineFailure.h"
#include "StoreLocation.h"
#include "StoreSchema.h"

namespace standin {
namespace {

constexpr int kProjectId = 'R';

// The queue is a set of three semaphores: the turn; the count of processes using the
// queue; and a gate held while one joins or leaves, so that the last to leave removes
// the queue without removing it from under one that is joining. The turn and the gate
// are free at zero, as a new set starts, so a new queue needs no opening step that a
// process could die in the middle of.
constexpr unsigned short kTurn = 0;
constexpr unsigned short kUsers = 1;
constexpr unsigned short kGate = 2;
constexpr int kSemaphores = 3;

timespec untilDeadline(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                             std::chrono::steady_clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Waits until the semaphore `which` is free and takes it, both at once, until
// `deadline` at most. Waiters are served in the order they came. Released by the kernel
// if this process ends holding it. False with errno set otherwise (EAGAIN once the
// deadline passed, EIDRM when the queue was removed).
bool take(int queue, unsigned short which, std::chrono::steady_clock::time_point deadline) {
  sembuf operations[] = {{which, 0, 0}, {which, 1, SEM_UNDO}};
  for (;;) {
    const timespec timeout = untilDeadline(deadline);
    if (::semtimedop(queue, operations, 2, &timeout) == 0) return true;
    if (errno != EINTR) return false;
  }
}

void release(int queue, unsigned short which) {
  sembuf operation{which, -1, SEM_UNDO};
  ::semop(queue, &operation, 1);
}

std::chrono::steady_clock::time_point boundFromNow() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
}

// Counts this process among the queue's users until it leaves or ends.
bool enter(int queue) {
  if (!take(queue, kGate, boundFromNow())) return false;
  sembuf join{kUsers, 1, SEM_UNDO};
  const bool joined = ::semop(queue, &join, 1) == 0;
  release(queue, kGate);
  return joined;
}

// The queue of the store, made when there is none; -1 when the system keeps none.
int joinQueue(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  // Keyed by the store's folder, which outlives the file: a store deleted and made again
  // keeps its queue, and a queue that killed processes left is found again. Stores that
  // share a folder share a queue, which only orders them.
  const key_t key = ::ftok(storeFolder(path).c_str(), kProjectId);
  if (key == -1) return -1;
  // Whoever may read the store may queue for it, as readings take turns too.
  const auto readers = info.st_mode & 0444;
  const int mode = static_cast<int>(readers | readers >> 1);
  // A queue removed between finding it and joining it is looked for again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    const int queue = ::semget(key, kSemaphores, IPC_CREAT | mode);
    if (queue < 0) return -1;
    if (enter(queue)) return queue;
    if (errno != EIDRM && errno != EINVAL) return -1;
  }
  return -1;
}

}  // namespace

AccessQueue::AccessQueue(const std::string &path) : semaphore_(joinQueue(path)) {}

AccessQueue::~AccessQueue() {
  if (semaphore_ < 0) return;
  if (!take(semaphore_, kGate, boundFromNow())) return;
  sembuf leave{kUsers, -1, SEM_UNDO | IPC_NOWAIT};
  ::semop(semaphore_, &leave, 1);
  if (::semctl(semaphore_, kUsers, GETVAL) == 0) {
    ::semctl(semaphore_, 0, IPC_RMID);
  } else {
    release(semaphore_, kGate);
  }
}

AccessQueue::Turn::Turn(const AccessQueue &queue, std::chrono::steady_clock::time_point deadline) {
  if (queue.semaphore_ < 0) return;
  if (!take(queue.semaphore_, kTurn, deadline)) {
    if (errno == EAGAIN) throw EngineFailure(DBIERR_STORE_BUSY);
    return;  // the queue is gone: SQLite's lock alone decides
  }
  semaphore_ = queue.semaphore_;
}

AccessQueue::Turn::~Turn() {
  if (semaphore_ >= 0) release(semaphore_, kTurn);
}

}  // namespace standin
