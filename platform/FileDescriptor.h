// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// An open file descriptor, closed when it goes out of scope.
//
// Header-only and POSIX-only: the engine library uses it too.
#pragma once

#include <unistd.h>

#include <utility>

namespace platform {

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd = -1) : fd_(fd) {}
  FileDescriptor(FileDescriptor&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  FileDescriptor& operator=(FileDescriptor&& other) noexcept {
    std::swap(fd_, other.fd_);
    return *this;
  }
  ~FileDescriptor() { closeNow(); }

  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now, telling whether everything written reached the file.
  bool closeNow() {
    if (fd_ < 0) return true;
    const bool closed = ::close(fd_) == 0;
    fd_ = -1;
    return closed;
  }

 private:
  int fd_;
};

}  // namespace platform
