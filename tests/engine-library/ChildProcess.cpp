// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ChildProcess.h"

#include <grp.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>
#include <vector>

namespace {

// The child never returns into the test framework: it leaves by _exit only.
[[noreturn]] void runChild(const std::function<int()> &body) {
  int code = 120;
  try {
    code = body();
  } catch (...) {
    // An exception let out here would unwind into the child's copy of the test framework. The
    // separate code tells it from a result of the body.
    code = 121;
  }
  ::_exit(code);
}

}  // namespace

ChildProcess::ChildProcess(const std::function<int()> &body) {
  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  // The child ends inside runChild, so only the parent leaves this constructor.
  if (pid_ == 0) runChild(body);
}

ChildProcess::~ChildProcess() {
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
}

int ChildProcess::wait() {
  int status = 0;
  if (::waitpid(pid_, &status, 0) != pid_) throw std::runtime_error("waitpid failed");
  // The child is reaped and its id may be given to another process, so the destructor must not
  // signal it.
  pid_ = -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

void ChildProcess::kill(int signal) { ::kill(pid_, signal); }

namespace {

int runAsNobody(const std::vector<gid_t> &groups, const std::function<int()> &body) {
  ChildProcess child([&] {
    constexpr gid_t kNobodyGroup = 65534;
    constexpr uid_t kNobody = 65534;
    // Groups go first and the user last: after setuid the right to change groups is gone. Without
    // root the body runs as it is.
    if (::geteuid() == 0 && (::setgroups(groups.size(), groups.data()) != 0 ||
                             ::setgid(kNobodyGroup) != 0 || ::setuid(kNobody) != 0))
      return 122;
    return body();
  });
  return child.wait();
}

}  // namespace

int runUnprivileged(const std::function<int()> &body) { return runAsNobody({}, body); }

int runUnprivilegedInGroup(gid_t group, const std::function<int()> &body) {
  return runAsNobody({group}, body);
}

Signal::Signal() {
  int ends[2];
  if (::pipe(ends) != 0) throw std::runtime_error("pipe failed");
  read_ = ends[0];
  write_ = ends[1];
}

Signal::~Signal() {
  ::close(read_);
  ::close(write_);
}

void Signal::raise() {
  const char byte = 1;
  // Leaves at once with a code of its own, so the failure is not taken for a result.
  if (::write(write_, &byte, 1) != 1) ::_exit(123);
}

bool Signal::awaitRaised() {
  ::close(write_);  // so that a side that ends without raising gives end-of-file
  // Keeps the destructor from closing a number that may by then belong to another file.
  write_ = -1;
  char byte = 0;
  return ::read(read_, &byte, 1) == 1;
}
