// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A forked child that runs one function and reports through its exit code. A child still
// running when this goes out of scope is killed and reaped.
#pragma once

#include <sys/types.h>

#include <functional>

class ChildProcess {
 public:
  explicit ChildProcess(const std::function<int()> &body);
  ~ChildProcess();
  ChildProcess(const ChildProcess &) = delete;
  ChildProcess &operator=(const ChildProcess &) = delete;

  // The child's exit code; -signal when a signal ended it.
  int wait();
  void kill(int signal);

 private:
  pid_t pid_ = -1;
};

// Runs `body` in a child that has given up root's rights (when the tests run as root),
// so that file permissions bind it. Returns the child's exit code.
int runUnprivileged(const std::function<int()> &body);
// The same, the child being a member of the group `group` too.
int runUnprivilegedInGroup(gid_t group, const std::function<int()> &body);

// A pipe on which one process tells the other that it has got somewhere. Made before
// the fork, so that both hold its ends.
class Signal {
 public:
  Signal();
  ~Signal();
  Signal(const Signal &) = delete;
  Signal &operator=(const Signal &) = delete;
  // Each signal goes one way: one side raises, the other awaits.
  void raise();
  // False when the other side ended without raising.
  bool awaitRaised();

 private:
  int read_ = -1;
  int write_ = -1;
};
