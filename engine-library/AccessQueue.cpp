// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AccessQueue.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <thread>
#include <utility>

#include "EngineFailure.h"

namespace enginelib {
namespace {

// Layout of the queue file's locks: the gate guards the ticket counter (the file's first
// eight bytes); each line's turns are the bytes of its tickets above its base.
constexpr off_t kGateLength = 8;
constexpr std::int64_t kTickets = std::int64_t{1} << 40;
constexpr off_t lineBase(AccessQueue::Line line) {
  return line == AccessQueue::Line::Access ? kTickets : 2 * kTickets;
}

using Clock = std::chrono::steady_clock;

// Places, tests or removes the lock `type` on [start, start + length) of the file's open
// description. For a test, `type` becomes what holds the range (F_UNLCK when nothing does).
bool lockRange(int fd, int command, short &type, off_t start, off_t length) {
  struct flock range {};
  range.l_type = type;
  range.l_whence = SEEK_SET;
  range.l_start = start;
  range.l_len = length;
  for (;;) {
    if (::fcntl(fd, command, &range) == 0) {
      type = range.l_type;
      return true;
    }
    if (errno != EINTR) return false;
  }
}

bool tryLock(int fd, short type, off_t start, off_t length) {
  return lockRange(fd, F_OFD_SETLK, type, start, length);
}

void unlock(int fd, off_t start, off_t length) {
  short type = F_UNLCK;
  lockRange(fd, F_OFD_SETLK, type, start, length);
}

// Sleeps a little longer each time, up to a millisecond, never past `deadline`; false
// once the deadline has passed.
bool pause(std::chrono::microseconds &step, Clock::time_point deadline) {
  const auto now = Clock::now();
  if (now >= deadline) return false;
  std::this_thread::sleep_for(std::min<Clock::duration>(step, deadline - now));
  step = std::min(step * 2, std::chrono::microseconds(1000));
  return true;
}

// The next ticket, taken under the gate, with its byte locked before the gate is given
// on: whoever takes a later ticket then finds this one held. Nothing else is ordered by
// the gate, which is held for a few system calls only.
std::int64_t takeTicket(int fd, short type, off_t base, Clock::time_point deadline) {
  auto step = std::chrono::microseconds(20);
  while (!tryLock(fd, F_WRLCK, 0, kGateLength)) {
    if ((errno != EAGAIN && errno != EACCES) || !pause(step, deadline))
      throw EngineFailure(DBIERR_STORE_BUSY);
  }
  std::int64_t counter = 0;
  if (::pread(fd, &counter, sizeof counter, 0) != static_cast<ssize_t>(sizeof counter)) counter = 0;
  // A counter that a crash left as anything fits the ticket space again; a wrap orders
  // one round of turns wrongly, and SQLite's own locking still keeps them apart.
  std::int64_t ticket = (counter + 1) & (kTickets - 1);
  while (!tryLock(fd, type, base + ticket, 1)) {
    if (errno != EAGAIN && errno != EACCES) {
      unlock(fd, 0, kGateLength);
      throw EngineFailure(DBIERR_STORE_IO);
    }
    ticket = (ticket + 1) & (kTickets - 1);
  }
  const bool counted =
      ::pwrite(fd, &ticket, sizeof ticket, 0) == static_cast<ssize_t>(sizeof ticket);
  unlock(fd, 0, kGateLength);
  if (!counted) {
    unlock(fd, base + ticket, 1);
    throw EngineFailure(DBIERR_STORE_IO);
  }
  return ticket;
}

// Whether every earlier ticket of the line that this turn must wait for is given on: an
// exclusive turn waits for every earlier one, a shared turn for earlier exclusive ones.
bool earlierGone(int fd, short type, off_t base, std::int64_t ticket) {
  if (ticket == 0) return true;
  short probe = type;
  if (!lockRange(fd, F_OFD_GETLK, probe, base, ticket)) throw EngineFailure(DBIERR_STORE_IO);
  return probe == F_UNLCK;
}

}  // namespace

AccessQueue::AccessQueue(platform::FileDescriptor file) : file_(std::move(file)) {}

// The record follows the ticket counter, which the gate's lock covers; it needs no lock
// of its own, as only the holder of the sessions' turn writes it.
std::optional<std::uint32_t> AccessQueue::published() const {
  std::uint64_t record = 0;
  if (!file_.valid() || ::pread(file_.get(), &record, sizeof record, kGateLength) !=
                            static_cast<ssize_t>(sizeof record))
    return std::nullopt;
  // The high half marks the record as written: a fresh file holds zeros.
  if ((record >> 32) != 1) return std::nullopt;
  return static_cast<std::uint32_t>(record);
}

void AccessQueue::recordPublished(std::uint32_t changeCounter) const {
  const std::uint64_t record = std::uint64_t{1} << 32 | changeCounter;
  if (file_.valid() && ::pwrite(file_.get(), &record, sizeof record, kGateLength) !=
                           static_cast<ssize_t>(sizeof record)) {
    // Unrecorded, the copy is published again by the next session.
  }
}

AccessQueue::Turn::Turn(const AccessQueue &queue, Line line, bool exclusive,
                        Clock::time_point deadline) {
  if (!queue.file_.valid()) return;
  const int fd = queue.file_.get();
  const short type = exclusive ? F_WRLCK : F_RDLCK;
  const off_t base = lineBase(line);
  const std::int64_t ticket = takeTicket(fd, type, base, deadline);
  auto step = std::chrono::microseconds(20);
  while (!earlierGone(fd, type, base, ticket)) {
    if (!pause(step, deadline)) {
      unlock(fd, base + ticket, 1);
      throw EngineFailure(DBIERR_STORE_BUSY);
    }
  }
  fd_ = fd;
  slot_ = base + ticket;
}

AccessQueue::Turn::~Turn() {
  if (fd_ >= 0) unlock(fd_, slot_, 1);
}

}  // namespace enginelib
