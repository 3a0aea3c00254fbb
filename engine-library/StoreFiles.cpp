// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreFiles.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "EngineFailure.h"
#include "FilePaths.h"
#include "FileReplacement.h"
#include "PublishedCopy.h"
#include "StoreLocation.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

bool isPlain(const struct stat &info) { return S_ISREG(info.st_mode) && info.st_nlink == 1; }

// The permission bits that are the same for a file the engine made wherever it stands:
// where the file system keeps no modes (FAT), all files have the mount's.
mode_t permissions(const struct stat &info) { return info.st_mode & 07777; }

[[noreturn]] void refuse() { throw EngineFailure(DBIERR_STORE_FOREIGN_FILE); }

// An owner or mode the file system cannot hold (FAT) is left to its mount.
bool keepsNoModes(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

}  // namespace

std::string journalPath(const std::string &storePath) { return storePath + "-journal"; }
std::string queuePath(const std::string &storePath) { return storePath + "-queue"; }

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

// The store and its journal are looked at, never opened here: closing a descriptor of
// the store would drop the locks SQLite holds on it in this process. Nobody but the
// folder's owner can put another file in their place before SQLite opens them (without
// following links).
struct stat checkStore(const std::string &storePath) {
  struct stat info {};
  if (::lstat(storePath.c_str(), &info) != 0) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  struct stat folder {};
  if (::stat(platform::folderOf(storePath).c_str(), &folder) != 0)
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  if (!isPlain(info) || info.st_uid != folder.st_uid || (info.st_mode & S_IWOTH) != 0) refuse();
  return info;
}

void checkCompanion(const struct stat &companion, const struct stat &store) {
  if (!isPlain(companion) || companion.st_uid != store.st_uid || companion.st_gid != store.st_gid ||
      permissions(companion) != permissions(store))
    refuse();
}

void checkCompanionAt(const std::string &path, const struct stat &store) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) checkCompanion(info, store);
}

void giveStoreAccess(int fd, gid_t group) {
  if (::fchown(fd, static_cast<uid_t>(-1), group) != 0 && !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
  if (::fchmod(fd, kStoreMode) != 0 && !keepsNoModes(errno)) throw EngineFailure(DBIERR_STORE_IO);
}

void provideCompanion(const std::string &path, gid_t group) {
  FileDescriptor made(
      ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (made.valid()) {
    giveStoreAccess(made.get(), group);
    return;
  }
  if (errno != EEXIST) throw EngineFailure(DBIERR_STORE_IO);
}

void writeDurably(int fd, const std::string &bytes) {
  if (!platform::writeAll(fd, bytes, 0) || ::fsync(fd) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

bool mayWrite(const std::string &storePath) {
  return ::faccessat(AT_FDCWD, storePath.c_str(), W_OK, AT_EACCESS) == 0;
}

void provideCompanions(const std::string &storePath, const struct stat &store) {
  struct stat folder {};
  if (::stat(platform::folderOf(storePath).c_str(), &folder) != 0 || folder.st_uid != ::geteuid())
    return;
  // A store made before its mode was fixed; it was checked a plain file of this owner, in a
  // folder nobody else writes.
  const bool settled = permissions(store) == kStoreMode && store.st_gid == folder.st_gid;
  if (!settled &&
      (::lchown(storePath.c_str(), static_cast<uid_t>(-1), folder.st_gid) != 0 ||
       ::chmod(storePath.c_str(), kStoreMode) != 0) &&
      !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
  provideCompanion(journalPath(storePath), folder.st_gid);
  provideCompanion(queuePath(storePath), folder.st_gid);
  providePublishedFolder(storePath, folder.st_gid);
}

}  // namespace enginelib
