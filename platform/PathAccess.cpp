// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PathAccess.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "FileDescriptor.h"

namespace platform {
namespace {

// Tells what the system allows on a path, asking afresh on each call and keeping no state. Reading
// is tested by really opening the file, writing by access() alone, so nothing is created or
// changed. For a missing file the write answer comes from its folder, cut from the path here:
// "/etc/a.ini" gives "/etc", "/a.ini" gives "/" and "a.ini" gives ".".
std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

class SystemPathAccess : public PathAccess {
 public:
  int readFailure(const std::string& path) const override {
    // Opened without waiting, so that a pipe in the file's place cannot hold the caller.
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.valid()) return errno;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return errno;
    // A folder opens for reading without error, so only its mode reveals it.
    return S_ISDIR(info.st_mode) ? EISDIR : 0;
  }

  int writeFailure(const std::string& path) const override {
    if (::access(path.c_str(), W_OK) == 0) return 0;
    if (errno != ENOENT) return errno;
    // Making a file takes both write and search permission on the folder.
    return ::access(folderOf(path).c_str(), W_OK | X_OK) == 0 ? 0 : errno;
  }

  std::string groupOf(const std::string& path) const override {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0) return {};
    // The entry lies in storage a later lookup may overwrite, so the name is copied out at once.
    const group* entry = ::getgrgid(info.st_gid);
    return entry && entry->gr_name ? entry->gr_name : std::to_string(info.st_gid);
  }

  bool isOtherThanFile(const std::string& path) const override {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode);
  }
};

}  // namespace

std::unique_ptr<PathAccess> makePathAccess() { return std::make_unique<SystemPathAccess>(); }

}  // namespace platform
