#include "WriteQueue.h"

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

// The queue is a set of two semaphores: the turn, and the count of processes using it.
constexpr unsigned short kTurn = 0;
constexpr unsigned short kUsers = 1;

// How long a process that finds the queue made waits for its maker to open it, before
// opening it itself (the maker died in between; a second opening only lets two writers
// on to SQLite's own lock at once).
constexpr auto kOpeningWait = std::chrono::milliseconds(200);

union SemaphoreArgument {
  int value;
  semid_ds *state;
  unsigned short *values;
};

// Whether a first turn was put into the queue: its last operation time is then set.
bool isOpened(int semaphore) {
  semid_ds state{};
  SemaphoreArgument argument{};
  argument.state = &state;
  return ::semctl(semaphore, 0, IPC_STAT, argument) == 0 && state.sem_otime != 0;
}

// Puts the first turn in. Not undone when this process ends: the turn belongs to the
// queue from now on.
bool open(int semaphore) {
  sembuf operation{kTurn, 1, 0};
  return ::semop(semaphore, &operation, 1) == 0;
}

// Counts this process among the queue's users until it leaves or ends.
int join(int semaphore) {
  sembuf operation{kUsers, 1, SEM_UNDO};
  return ::semop(semaphore, &operation, 1) == 0 ? semaphore : -1;
}

int queueOf(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0) return -1;
  const key_t key = ::ftok(path.c_str(), kProjectId);
  if (key == -1) return -1;
  // Whoever may change the store may queue for it.
  const int mode = static_cast<int>(info.st_mode & 0666);
  const int made = ::semget(key, 2, IPC_CREAT | IPC_EXCL | mode);
  if (made >= 0) return open(made) ? join(made) : -1;
  if (errno != EEXIST) return -1;
  const int found = ::semget(key, 2, 0);
  if (found < 0) return -1;
  const auto giveUp = std::chrono::steady_clock::now() + kOpeningWait;
  while (!isOpened(found)) {
    if (std::chrono::steady_clock::now() >= giveUp) return open(found) ? join(found) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return join(found);
}

timespec untilDeadline(std::chrono::steady_clock::time_point deadline) {
  const auto left = std::max(deadline - std::chrono::steady_clock::now(),
                             std::chrono::steady_clock::duration::zero());
  const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(left);
  const auto nanoseconds = std::chrono::duration_cast<std::chrono::nanoseconds>(left - seconds);
  return timespec{static_cast<time_t>(seconds.count()), static_cast<long>(nanoseconds.count())};
}

}  // namespace

WriteQueue::WriteQueue(const std::string &path) : semaphore_(queueOf(path)) {}

WriteQueue::~WriteQueue() {
  if (semaphore_ < 0) return;
  sembuf leave{kUsers, -1, SEM_UNDO | IPC_NOWAIT};
  ::semop(semaphore_, &leave, 1);
  // A process joining right now finds the queue gone at its first turn and goes on with
  // SQLite's lock alone; a later one makes a new queue.
  if (::semctl(semaphore_, kUsers, GETVAL) == 0) ::semctl(semaphore_, 0, IPC_RMID);
}

WriteQueue::Turn::Turn(const WriteQueue &queue, std::chrono::steady_clock::time_point deadline) {
  if (queue.semaphore_ < 0) return;
  // Undone by the kernel if this process ends while holding the turn.
  sembuf take{kTurn, -1, SEM_UNDO};
  for (;;) {
    const timespec timeout = untilDeadline(deadline);
    if (::semtimedop(queue.semaphore_, &take, 1, &timeout) == 0) break;
    if (errno == EAGAIN) throw EngineFailure(DBIERR_STORE_BUSY);
    if (errno != EINTR) return;  // the queue was removed: SQLite's lock alone decides
  }
  semaphore_ = queue.semaphore_;
}

WriteQueue::Turn::~Turn() {
  if (semaphore_ < 0) return;
  sembuf giveBack{kTurn, 1, SEM_UNDO};
  ::semop(semaphore_, &giveBack, 1);
}

}  // namespace standin
