// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the system says about this user's access to a path, for explaining a failure to
// the person who met it.
#pragma once

#include <memory>
#include <string>

namespace platform {

class PathAccess {
 public:
  virtual ~PathAccess() = default;
  // 0 when this user can open the file at `path` for reading, else the system's error
  // number (EISDIR for a folder).
  virtual int readFailure(const std::string& path) const = 0;
  // 0 when this user may write the file at `path`, or, when there is none, make it in its
  // folder; else the system's error number.
  virtual int writeFailure(const std::string& path) const = 0;
  // The name of the group that owns `path` (its number when the group has no name);
  // empty when `path` does not exist.
  virtual std::string groupOf(const std::string& path) const = 0;
  // True when something other than a regular file (a folder, a device, a pipe) stands at
  // `path`, through a symbolic link there.
  virtual bool isOtherThanFile(const std::string& path) const = 0;
};

std::unique_ptr<PathAccess> makePathAccess();

}  // namespace platform
