#include "AccessQueue.h"

#include <sys/ipc.h>
#include <sys/sem.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <thread>

#include "EngineFailure.h"

namespace standin {
namespace {

constexpr int kProjectId = 'R';

// The queue is a set of three semaphores: the turn; the count of processes using the
// queue; and a gate held while one joins or leaves, so that the last to leave removes
// the queue without removing it from under one that is joining.
constexpr unsigned short kTurn = 0;
constexpr unsigned short kUsers = 1;
constexpr unsigned short kGate = 2;
constexpr int kSemaphores = 3;

// How long a process that finds the queue made waits for its maker to open it, before
// opening it itself (the maker died in between; a second opening only lets two writers
// on to SQLite's own lock at once). Also the longest wait at the gate, which is only
// ever held for a moment; past it the process goes on without the queue.
constexpr auto kOpeningWait = std::chrono::milliseconds(200);

union SemaphoreArgument {
  int value;
  semid_ds *state;
  unsigned short *values;
};

timespec untilDeadline(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                             std::chrono::steady_clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

// Runs the operations together, waiting until `deadline` at most. False with errno set
// otherwise (EAGAIN once the deadline passed, EIDRM when the queue was removed).
bool operate(int queue, sembuf *operations, std::size_t count,
             std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    const timespec timeout = untilDeadline(deadline);
    if (::semtimedop(queue, operations, count, &timeout) == 0) return true;
    if (errno != EINTR) return false;
  }
}

// Whether the queue was opened: its last operation time is then set.
bool isOpened(int queue) {
  semid_ds state{};
  SemaphoreArgument argument{};
  argument.state = &state;
  return ::semctl(queue, 0, IPC_STAT, argument) == 0 && state.sem_otime != 0;
}

// Puts the first turn in and opens the gate. Not undone when this process ends: both
// belong to the queue from now on.
bool open(int queue) {
  sembuf operations[] = {{kTurn, 1, 0}, {kGate, 1, 0}};
  return ::semop(queue, operations, 2) == 0;
}

bool waitUntilOpened(int queue) {
  const auto giveUp = std::chrono::steady_clock::now() + kOpeningWait;
  while (!isOpened(queue)) {
    if (std::chrono::steady_clock::now() >= giveUp) return open(queue);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Counts this process among the queue's users until it leaves or ends.
bool enter(int queue) {
  const auto deadline = std::chrono::steady_clock::now() + kOpeningWait;
  sembuf takeGate{kGate, -1, SEM_UNDO};
  if (!operate(queue, &takeGate, 1, deadline)) return false;
  sembuf joinAndGiveGate[] = {{kUsers, 1, SEM_UNDO}, {kGate, 1, SEM_UNDO}};
  return ::semop(queue, joinAndGiveGate, 2) == 0;
}

// The queue of the store, made when there is none; -1 when the system keeps none.
int joinQueue(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  const key_t key = ::ftok(path.c_str(), kProjectId);
  if (key == -1) return -1;
  // Whoever may change the store may queue for it.
  const int mode = static_cast<int>(info.st_mode & 0666);
  // A queue removed between finding it and joining it is looked for again.
  for (int attempt = 0; attempt < 10; ++attempt) {
    int queue = ::semget(key, kSemaphores, IPC_CREAT | IPC_EXCL | mode);
    if (queue >= 0) {
      if (!open(queue)) return -1;
    } else {
      if (errno != EEXIST) return -1;
      queue = ::semget(key, kSemaphores, 0);
      if (queue < 0) {
        if (errno == ENOENT) continue;
        return -1;
      }
      if (!waitUntilOpened(queue)) {
        if (errno == EIDRM || errno == EINVAL) continue;
        return -1;
      }
    }
    if (enter(queue)) return queue;
    if (errno != EIDRM && errno != EINVAL) return -1;
  }
  return -1;
}

}  // namespace

AccessQueue::AccessQueue(const std::string &path) : semaphore_(joinQueue(path)) {}

AccessQueue::~AccessQueue() {
  if (semaphore_ < 0) return;
  const auto deadline = std::chrono::steady_clock::now() + kOpeningWait;
  sembuf takeGate{kGate, -1, SEM_UNDO};
  if (!operate(semaphore_, &takeGate, 1, deadline)) return;
  sembuf leave{kUsers, -1, SEM_UNDO | IPC_NOWAIT};
  ::semop(semaphore_, &leave, 1);
  if (::semctl(semaphore_, kUsers, GETVAL) == 0) {
    ::semctl(semaphore_, 0, IPC_RMID);
  } else {
    sembuf giveGate{kGate, 1, SEM_UNDO};
    ::semop(semaphore_, &giveGate, 1);
  }
}

AccessQueue::Turn::Turn(const AccessQueue &queue, std::chrono::steady_clock::time_point deadline) {
  if (queue.semaphore_ < 0) return;
  // Undone by the kernel if this process ends while holding the turn.
  sembuf take{kTurn, -1, SEM_UNDO};
  if (!operate(queue.semaphore_, &take, 1, deadline)) {
    if (errno == EAGAIN) throw EngineFailure(DBIERR_STORE_BUSY);
    return;  // the queue is gone: SQLite's lock alone decides
  }
  semaphore_ = queue.semaphore_;
}

AccessQueue::Turn::~Turn() {
  if (semaphore_ < 0) return;
  sembuf giveBack{kTurn, 1, SEM_UNDO};
  ::semop(semaphore_, &giveBack, 1);
}

}  // namespace standin
