// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileReplacement.h"

#include <cerrno>
#include <utility>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "FilePaths.h"

namespace platform {
namespace {

// The name every temporary file of this writer starts with; a leftover of a killed
// writer is known by it.
constexpr std::string_view kTemporaryPrefix = ".ravelstone-profile-";
constexpr std::size_t kTemporaryNameLength = kTemporaryPrefix.size() + 6;  // mkostemp's XXXXXX

// A temporary file in `folder`, removed again unless it has been put in place. Its writer
// holds an exclusive lock on it for as long as it lives, so that a name that nobody holds
// is known to be a leftover of a writer that was killed (see removeLeftovers).
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string& folder) {
    constexpr int kTries = 10;
    for (int tries = 0; tries < kTries && !created_; ++tries) create(folder);
  }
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
  void create(const std::string& folder) {
    path_ = folder + "/" + std::string(kTemporaryPrefix) + "XXXXXX";
    fd_ = FileDescriptor(::mkostemp(path_.data(), O_CLOEXEC));
    if (!fd_.valid()) return;
    // Another writer's clean-up may have taken the new name for a leftover before the
    // lock was held: the name is then gone, and another is made.
    struct stat info {};
    if (::flock(fd_.get(), LOCK_EX) != 0 || ::fstat(fd_.get(), &info) != 0) {
      const int error = errno;
      ::unlink(path_.c_str());
      fd_.closeNow();
      errno = error;
      return;
    }
    created_ = info.st_nlink > 0;
    if (!created_) errno = ENOENT;
  }

  std::string path_;
  FileDescriptor fd_;
  bool created_ = false;
  bool placed_ = false;
};

// Whether `name` in the folder open as `folderFd` is a regular file of this user that
// nobody holds: a temporary file or a backup left by a writer that was killed.
bool isLeftover(int folderFd, const char* name, struct stat& info, FileDescriptor& file) {
  file = FileDescriptor(
      ::openat(folderFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!file.valid() || ::fstat(file.get(), &info) != 0) return false;
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return false;
  return ::flock(file.get(), LOCK_EX | LOCK_NB) == 0;
}

// Removes the temporary files that writers of this user left in `folder` when they were
// killed. A writer that is still at work holds its file locked, and keeps it.
void removeLeftovers(const std::string& folder) {
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return;
  DIR* listing = ::fdopendir(::dup(folderFd.get()));
  if (listing == nullptr) return;
  while (const dirent* entry = ::readdir(listing)) {
    const std::string_view name = entry->d_name;
    if (!name.starts_with(kTemporaryPrefix) || name.size() != kTemporaryNameLength) continue;
    struct stat info {};
    FileDescriptor file;
    if (!isLeftover(folderFd.get(), entry->d_name, info, file)) continue;
    // The lock is held: the name still leads to the same file unless it was put in
    // place meanwhile, which leaves the name gone or another's.
    struct stat named {};
    if (::fstatat(folderFd.get(), entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
        named.st_dev == info.st_dev && named.st_ino == info.st_ino)
      ::unlinkat(folderFd.get(), entry->d_name, 0);
  }
  ::closedir(listing);
}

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

// The ACL that decides who may open a file, kept as an extended attribute.
constexpr const char* kAccessAcl = "system.posix_acl_access";

// A new file in a folder with a default ACL is given that ACL. The file it replaces had
// none of its own, so the new one must not have one either: it would widen or narrow
// who may open the file. 0 or the error number.
int dropInheritedAcl(int fd, int oldFd) {
  if (::fgetxattr(oldFd, kAccessAcl, nullptr, 0) >= 0) return 0;  // copied with the rest
  if (errno != ENODATA && errno != ENOTSUP) return errno;
  if (::fremovexattr(fd, kAccessAcl) == 0 || errno == ENODATA || errno == ENOTSUP) return 0;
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
  if (const int error = dropInheritedAcl(fd, oldFd)) return error;
  // Set even when it looks the same: removing an ACL leaves its mask in the group bits.
  if (::fchmod(fd, replaced.st_mode & 07777) == 0 || isNotKeptHere(errno)) return 0;
  return errno;
}

// Puts `text` in place of the file at `path` so that a reader sees either the old file or
// the new one whole, never a part: the text goes to a temporary file in the same folder,
// which is synced and then renamed over the target. `oldFd` and `replaced` are the file
// there now, if any. 0, kIdentityNotKept (nothing changed), or the error number.
int replaceFile(const std::string& path, const std::string& folder, std::string_view text,
                int oldFd, const struct stat* replaced) {
  removeLeftovers(folder);
  TemporaryFile temporary(folder);
  if (!temporary.created()) return errno;
  const int fd = temporary.fd().get();
  if (!writeAll(fd, text, 0)) return errno;
  const int identity =
      replaced ? takeIdentityOf(fd, oldFd, *replaced) : takeMode(fd, permissionsForNewFile());
  if (identity != 0) return identity;
  if (::fsync(fd) != 0) return errno;
  // The lock stays held until the rename is done, so no clean-up takes the name first.
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return errno;
  temporary.markPlaced();
  return syncFolder(folder);
}

// Writes `text` into the open file itself and cuts it to its length. 0 or the error number.
int overwrite(int fd, std::string_view text) {
  if (!writeAll(fd, text, 0)) return errno;
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
}

// The name, beside the file open as `fd`, of the copy of its old text kept while it is
// written in place. Named after the file's identity, which a write in place keeps; its
// birth time, where the file system keeps one, tells a reused inode number apart.
std::optional<std::string> backupPath(const std::string& folder, int fd) {
  struct statx info {};
  if (::statx(fd, "", AT_EMPTY_PATH, STATX_INO | STATX_BTIME, &info) != 0) return std::nullopt;
  std::string name = ".ravelstone-backup-" + std::to_string(info.stx_dev_major) + "-" +
                     std::to_string(info.stx_dev_minor) + "-" + std::to_string(info.stx_ino);
  if ((info.stx_mask & STATX_BTIME) != 0)
    name +=
        "-" + std::to_string(info.stx_btime.tv_sec) + "." + std::to_string(info.stx_btime.tv_nsec);
  return folder + "/" + name;
}

// Makes the backup of `text` at `backup`: whole and synced before its name appears, so
// that a backup found is always complete. 0 or the error number.
int makeBackup(const std::string& folder, const std::string& backup, std::string_view text) {
  removeLeftovers(folder);
  TemporaryFile temporary(folder);
  if (!temporary.created()) return errno;
  if (!writeAll(temporary.fd().get(), text, 0) || ::fsync(temporary.fd().get()) != 0) return errno;
  if (::rename(temporary.path().c_str(), backup.c_str()) != 0) return errno;
  temporary.markPlaced();
  return syncFolder(folder);
}

// Writes `text` into the open file itself, keeping its inode and so its links, owner,
// mode, ACLs and attributes. Where the folder takes new names, a backup of the old text
// is kept beside the file until the new text is complete and synced, so that a write
// killed part-way (a new text followed by the old one's tail) is undone at the next write
// (restoreInterruptedWrite). In a folder this user cannot write no backup can be kept,
// and a kill part-way can leave a mix. `oldText` is the file's text now. 0 or the error
// number.
int writeInPlace(const std::string& folder, int fd, std::string_view oldText, std::string_view text,
                 bool folderTakesNames) {
  if (!folderTakesNames) return overwrite(fd, text);
  const std::optional<std::string> backup = backupPath(folder, fd);
  if (!backup) return errno;
  if (const int error = makeBackup(folder, *backup, oldText)) return error;
  if (const int error = overwrite(fd, text)) {
    // Put the old text back now; failing that, the next write does it from the backup.
    if (overwrite(fd, oldText) == 0) ::unlink(backup->c_str());
    return error;
  }
  if (::unlink(backup->c_str()) != 0) return errno;
  return syncFolder(folder);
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

namespace {

// Whether the kernel would follow the link `link` (lstat `info`), as it does for a path
// it opens itself: a link in a folder that is sticky and writable by everyone is followed
// only by its owner or when the folder's owner owns it too, so that no user can steer
// another's writes through a link planted in a shared folder such as /tmp.
bool mayFollowLink(const std::string& link, const struct stat& info) {
  struct stat folder {};
  if (::stat(folderOf(link).c_str(), &folder) != 0) return false;
  const bool shared = (folder.st_mode & S_ISVTX) != 0 && (folder.st_mode & S_IWOTH) != 0;
  return !shared || info.st_uid == ::geteuid() || info.st_uid == folder.st_uid;
}

}  // namespace

std::optional<std::string> writeTarget(const std::string& path) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    if (!mayFollowLink(current, info)) {
      errno = EACCES;
      return std::nullopt;
    }
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) {
      errno = ELOOP;
      return std::nullopt;
    }
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  errno = ELOOP;
  return std::nullopt;
}

int createWholeFile(const std::string& target, std::string_view text) {
  const std::string folder = folderOf(target);
  if (const int error = folderWritable(folder)) return error;
  return replaceFile(target, folder, text, -1, nullptr);
}

int restoreInterruptedWrite(const std::string& target, int fd) {
  const std::string folder = folderOf(target);
  const std::optional<std::string> backup = backupPath(folder, fd);
  if (!backup) return errno;
  // Only a backup this user made is taken: anyone who may add names to the folder could
  // otherwise put a text of their own into the file.
  FileDescriptor backupFd(
      ::open(backup->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!backupFd.valid()) return errno == ENOENT ? 0 : errno;
  struct stat info {};
  if (::fstat(backupFd.get(), &info) != 0) return errno;
  if (!S_ISREG(info.st_mode) || info.st_uid != ::geteuid()) return 0;
  const std::optional<std::string> oldText = readAll(backupFd.get());
  if (!oldText) return errno;
  // The old text is put back rather than the new one finished: the writer that was
  // killed never said it had written, and its new text is not kept anywhere.
  if (const int error = overwrite(fd, *oldText)) return error;
  if (::unlink(backup->c_str()) != 0) return errno;
  return syncFolder(folder);
}

int replaceWholeFile(const std::string& target, int fd, const struct stat& info,
                     std::string_view oldText, std::string_view text) {
  const std::string folder = folderOf(target);
  const bool folderTakesNames = folderWritable(folder) == 0;
  if (info.st_nlink == 1 && folderTakesNames) {
    const int replaced = replaceFile(target, folder, text, fd, &info);
    if (replaced != kIdentityNotKept) return replaced;
  }
  return writeInPlace(folder, fd, oldText, text, folderTakesNames);
}

}  // namespace platform
