// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "EngineFailure.h"
#include "FilePaths.h"
#include "FileReplacement.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

bool isPlain(const struct stat &info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

[[noreturn]] void refuse() { throw EngineFailure(DBIERR_STORE_FOREIGN_FILE); }

// An owner or mode the file system cannot hold (FAT) is left to its mount.
bool keepsNoModes(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

std::string journalPath(const std::string &storePath) { return storePath + "-journal"; }
std::string lockPath(const std::string &storePath) { return storePath + "-lock"; }
std::string earlierQueuePath(const std::string &storePath) { return storePath + "-queue"; }

bool isPlainFileOrMissing(const char *path) {
  struct stat info {};
  if (::lstat(path, &info) != 0) return errno == ENOENT;
  return isPlain(info);
}

FileDescriptor openPlainFile(const std::string &path, int flags) {
  // O_NONBLOCK makes the open of a FIFO return at once; nothing but a regular file is kept.
  FileDescriptor fd(::open(path.c_str(), flags | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd.valid()) {
    if (errno == ELOOP || errno == ENXIO || errno == EISDIR) refuse();
    return fd;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  if (!isPlain(info)) refuse();
  ::fcntl(fd.get(), F_SETFL, ::fcntl(fd.get(), F_GETFL) & ~O_NONBLOCK);
  return fd;
}

struct stat storeFolderStatus(const std::string &storePath) {
  struct stat folder {};
  if (::stat(platform::folderOf(storePath).c_str(), &folder) != 0)
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  return folder;
}

bool storeExists(const std::string &storePath) {
  struct stat info {};
  return ::lstat(storePath.c_str(), &info) == 0;
}

bool ownsStoreFolder(const std::string &storePath) {
  return storeFolderStatus(storePath).st_uid == ::geteuid();
}

// The store and its journal are looked at, never opened here: closing a descriptor of
// the store would drop the locks SQLite holds on it in this process. Nobody but the
// folder's owner can put another file in their place before SQLite opens them (without
// following links).
struct stat checkStore(const std::string &storePath) {
  struct stat info {};
  if (::lstat(storePath.c_str(), &info) != 0) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  const struct stat folder = storeFolderStatus(storePath);
  if (!isPlain(info) || info.st_uid != folder.st_uid || (info.st_mode & S_IWOTH) != 0) refuse();
  return info;
}

void checkCompanionAt(const std::string &path, const struct stat &store) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0) return;
  if (!isPlain(info) || info.st_uid != store.st_uid || (info.st_mode & S_IWOTH) != 0) refuse();
}

void giveToFolderOwner(int fd, const struct stat &folder, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) throw EngineFailure(DBIERR_STORE_IO);
  if ((info.st_uid != folder.st_uid || info.st_gid != folder.st_gid) &&
      ::fchown(fd, folder.st_uid, folder.st_gid) != 0 && !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
  if ((info.st_mode & 07777) != mode && ::fchmod(fd, mode) != 0 && !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
}

void provideCompanion(const std::string &path, const struct stat &folder) {
  FileDescriptor made(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kStoreMode));
  if (made.valid()) {
    giveToFolderOwner(made.get(), folder, kStoreMode);
    return;
  }
  if (errno != EEXIST) throw EngineFailure(DBIERR_STORE_IO);
}

void writeDurably(int fd, const std::string &bytes) {
  if (!platform::writeAll(fd, bytes, 0) || ::fsync(fd) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

}  // namespace enginelib
