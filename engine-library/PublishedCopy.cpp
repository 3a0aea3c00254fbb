// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PublishedCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>

#include "EngineFailure.h"
#include "FileDescriptor.h"
#include "FilePaths.h"
#include "StoreFiles.h"
#include "StoreLocation.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

constexpr mode_t kFolderMode = 02775;  // the group writes; files take its group
constexpr mode_t kCopyMode = 0644;

std::string storeName(const std::string &storePath) {
  return storePath.substr(storePath.rfind('/') + 1);
}

// The names this store's publishers give their new copies before the rename.
std::string newCopyPrefix(const std::string &storePath) {
  return "." + storeName(storePath) + ".new-";
}

// New copies left by a publisher that was stopped between naming its copy and the rename.
// Publishers take turns, so none is in use. Removing a name opens nothing.
void removeLeftovers(int folder, const std::string &prefix) {
  const int listing = ::dup(folder);
  if (listing < 0) return;
  DIR *entries = ::fdopendir(listing);
  if (entries == nullptr) {
    ::close(listing);
    return;
  }
  while (const dirent *entry = ::readdir(entries)) {
    if (std::string_view(entry->d_name).starts_with(prefix)) ::unlinkat(folder, entry->d_name, 0);
  }
  ::closedir(entries);
}

std::string freshName(const std::string &prefix) {
  std::random_device random;
  char suffix[17];
  std::snprintf(suffix, sizeof suffix, "%08x%08x", random(), random());
  return prefix + suffix;
}

// A new file of this process's own in `folder`, with no name yet where the file system
// allows, else under a fresh name that `name` is set to.
FileDescriptor makeNewCopy(int folder, const std::string &prefix, std::string &name) {
  FileDescriptor unnamed(::openat(folder, ".", O_TMPFILE | O_RDWR | O_CLOEXEC, kCopyMode));
  if (unnamed.valid()) return unnamed;
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string fresh = freshName(prefix);
    FileDescriptor made(::openat(folder, fresh.c_str(),
                                 O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, kCopyMode));
    if (made.valid()) name = fresh;
    if (made.valid() || errno != EEXIST) return made;
  }
  return FileDescriptor();
}

// Gives the unnamed file `fd` a fresh name in `folder`, and returns it.
std::string nameNewCopy(int fd, int folder, const std::string &prefix) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  for (int attempt = 0; attempt < 100; ++attempt) {
    std::string name = freshName(prefix);
    if (::linkat(AT_FDCWD, self.c_str(), folder, name.c_str(), AT_SYMLINK_FOLLOW) == 0) return name;
    if (errno != EEXIST) break;
  }
  throw EngineFailure(DBIERR_STORE_IO);
}

}  // namespace

std::string publishedFolder(const std::string &storePath) {
  return platform::folderOf(storePath) + "/published";
}

std::string publishedCopy(const std::string &storePath) {
  return publishedFolder(storePath) + "/" + storeName(storePath);
}

bool isPublished(const std::string &copy) {
  struct stat info {};
  return ::lstat(copy.c_str(), &info) == 0;
}

void providePublishedFolder(const std::string &storePath, gid_t group) {
  const std::string folder = publishedFolder(storePath);
  if (::mkdir(folder.c_str(), 0700) != 0) {
    if (errno != EEXIST) throw EngineFailure(DBIERR_STORE_IO);
    return;
  }
  const FileDescriptor made(
      ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  // Where the file system keeps no owners or modes (FAT), its mount decides.
  if (!made.valid() || ::fchown(made.get(), static_cast<uid_t>(-1), group) != 0 ||
      ::fchmod(made.get(), kFolderMode) != 0) {
  }
}

void publishCopy(const std::string &storePath, const std::string &image) {
  const FileDescriptor folder(
      ::open(publishedFolder(storePath).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) throw EngineFailure(DBIERR_STORE_IO);
  const std::string prefix = newCopyPrefix(storePath);
  removeLeftovers(folder.get(), prefix);
  std::string name;
  FileDescriptor copy = makeNewCopy(folder.get(), prefix, name);
  if (!copy.valid()) throw EngineFailure(DBIERR_STORE_IO);
  try {
    // Readable by all whatever the publisher's umask.
    if (::fchmod(copy.get(), kCopyMode) != 0) {
    }
    writeDurably(copy.get(), image);
    if (name.empty()) name = nameNewCopy(copy.get(), folder.get(), prefix);
    // The rename replaces whatever has the copy's name, a link included, never what a
    // link points to.
    if (::renameat(folder.get(), name.c_str(), folder.get(), storeName(storePath).c_str()) != 0)
      throw EngineFailure(DBIERR_STORE_IO);
  } catch (...) {
    if (!name.empty()) ::unlinkat(folder.get(), name.c_str(), 0);
    throw;
  }
  if (::fsync(folder.get()) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

std::string immutableUri(const std::string &path) {
  std::string uri = "file:";
  for (const unsigned char c : path) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
        c == '-' || c == '.' || c == '_' || c == '~') {
      uri += static_cast<char>(c);
    } else {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", c);
      uri += escaped;
    }
  }
  return uri + "?immutable=1";
}

}  // namespace enginelib
