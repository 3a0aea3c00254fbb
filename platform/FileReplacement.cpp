// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileReplacement.h"

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "FilePaths.h"

namespace platform {
namespace {

// A temporary file made by mkostemp, removed again unless it has been put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathPattern)
      : path_(std::move(pathPattern)), fd_(::mkostemp(path_.data(), O_CLOEXEC)) {}
  ~TemporaryFile() {
    if (created_ && !placed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return created_; }
  const std::string& path() const { return path_; }
  FileDescriptor& fd() { return fd_; }
  void markPlaced() { placed_ = true; }

 private:
  std::string path_;  // the pattern until mkostemp fills it in
  FileDescriptor fd_;
  bool created_ = fd_.valid();
  bool placed_ = false;
};

// Whether this user may change `path`. A path without any write permission bit counts as
// read-only even for the superuser, as the read-only attribute does on the original
// platform.
bool mayWrite(const std::string& path, const struct stat& info, int accessMode) {
  return (info.st_mode & 0222) != 0 && ::access(path.c_str(), accessMode) == 0;
}

mode_t permissionsForNewFile() {
  const mode_t mask = ::umask(0);  // the only way to learn it; put back at once
  ::umask(mask);
  return 0666 & ~mask;
}

// A replace gave up because the new file could not take the old one's identity; the
// text then goes into the old file itself.
constexpr int kIdentityNotKept = -1;

// Whether a refusal means this user may not give the file that property.
bool isNotAllowed(int error) { return error == EPERM || error == EACCES; }

// The names of the file's extended attributes (its ACLs among them), or nothing with errno set.
std::optional<std::vector<std::string>> attributeNames(int fd) {
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};  // the file system keeps none
      return std::nullopt;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile; ask again
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

std::optional<std::string> attributeValue(int fd, const std::string& name) {
  std::string value;
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// Gives the new file every extended attribute of the old one, its access and default ACLs
// included. 0, or the error number of the first that could not be copied.
int copyAttributes(int from, int to) {
  const std::optional<std::vector<std::string>> names = attributeNames(from);
  if (!names) return errno;
  for (const std::string& name : *names) {
    const std::optional<std::string> value = attributeValue(from, name);
    if (!value) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return errno;
  }
  return 0;
}

// Gives the new file the owner and group of the one it replaces, so that a file written
// by the superuser for a user stays that user's. 0 or the error number.
int takeOwnerOf(int fd, const struct stat& replaced) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (info.st_uid == replaced.st_uid && info.st_gid == replaced.st_gid) return 0;
  return ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0 ? 0 : errno;
}

// Whether a refusal means that the file system keeps no such thing (FAT refuses an owner
// or a mode with EPERM, or does not offer the call at all).
bool isNotKeptHere(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Sets the permission bits; on a file system that keeps none there is nothing to keep.
// 0 or the error number.
int takeMode(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) == mode) return 0;
  if (::fchmod(fd, mode) == 0 || isNotKeptHere(errno)) return 0;
  return errno;
}

// Gives the new file everything of the old one's identity a rename would otherwise drop.
// 0, kIdentityNotKept, or the error number.
int takeIdentityOf(int fd, int oldFd, const struct stat& replaced) {
  // The owner first: changing it clears the set-id bits and file capabilities that the
  // attributes and the mode then put back.
  if (const int error = takeOwnerOf(fd, replaced)) {
    return isNotAllowed(error) || isNotKeptHere(error) ? kIdentityNotKept : error;
  }
  if (const int error = copyAttributes(oldFd, fd)) {
    return isNotAllowed(error) || error == ENOTSUP ? kIdentityNotKept : error;
  }
  return takeMode(fd, replaced.st_mode & 07777);
}

// Puts `text` in place of the file at `path` so that a reader sees either the old file or
// the new one whole, never a part: the text goes to a temporary file in the same folder,
// which is synced and then renamed over the target. `oldFd` and `replaced` are the file
// there now, if any. 0, kIdentityNotKept (nothing changed), or the error number.
int replaceFile(const std::string& path, const std::string& folder, std::string_view text,
                int oldFd, const struct stat* replaced) {
  TemporaryFile temporary(folder + "/.ravelstone-profile-XXXXXX");
  if (!temporary.created()) return errno;
  const int fd = temporary.fd().get();
  if (!writeAll(fd, text, 0)) return errno;
  const int identity =
      replaced ? takeIdentityOf(fd, oldFd, *replaced) : takeMode(fd, permissionsForNewFile());
  if (identity != 0) return identity;
  if (::fsync(fd) != 0 || !temporary.fd().closeNow()) return errno;
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return errno;
  temporary.markPlaced();
  return syncFolder(folder);
}

// Writes `text` into the open file itself, keeping its inode and so its links, owner,
// mode, ACLs and attributes. A failure part-way can leave a mix; only files a replace
// cannot serve come here. 0 or the error number.
int writeInPlace(int fd, std::string_view text) {
  if (!writeAll(fd, text, 0)) return errno;
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// Whether this user may make new names in `folder`.
int folderWritable(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  return mayWrite(folder, info, W_OK | X_OK) ? 0 : EACCES;
}

}  // namespace

bool writeAll(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

std::optional<std::string> readAll(int fd, std::size_t maxBytes) {
  std::string text;
  char buffer[65536];
  for (;;) {
    // Never asks for more than one byte beyond the bound: that byte tells an input at the
    // bound from one over it.
    const std::size_t room = maxBytes - text.size();
    const std::size_t wanted = room < sizeof buffer ? room + 1 : sizeof buffer;
    const ssize_t got = ::read(fd, buffer, wanted);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return text;
    if (static_cast<std::size_t>(got) > room) {
      errno = EFBIG;
      return std::nullopt;
    }
    text.append(buffer, static_cast<std::size_t>(got));
  }
}

int syncFolder(const std::string& folder) {
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return errno;
  if (::fsync(folderFd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

std::optional<std::string> writeTarget(const std::string& path) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  return std::nullopt;
}

int createWholeFile(const std::string& target, std::string_view text) {
  const std::string folder = folderOf(target);
  if (const int error = folderWritable(folder)) return error;
  return replaceFile(target, folder, text, -1, nullptr);
}

int replaceWholeFile(const std::string& target, int fd, const struct stat& info,
                     std::string_view text) {
  const std::string folder = folderOf(target);
  if (info.st_nlink == 1 && folderWritable(folder) == 0) {
    const int replaced = replaceFile(target, folder, text, fd, &info);
    if (replaced != kIdentityNotKept) return replaced;
  }
  return writeInPlace(fd, text);
}

}  // namespace platform
