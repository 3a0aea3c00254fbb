// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "PublishedCopy.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <random>
#include <string_view>

#include "EngineFailure.h"
#include "FileDescriptor.h"
#include "FilePaths.h"
#include "FileReplacement.h"
#include "Sqlite.h"
#include "StoreFiles.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

constexpr mode_t kFolderMode = 0755;
constexpr mode_t kCopyMode = 0644;
// Where SQLite's header holds the change counter, which each commit changes.
constexpr off_t kCounterOffset = 24;

std::string storeName(const std::string &storePath) {
  return storePath.substr(storePath.rfind('/') + 1);
}

// The names the writer gives its new copies before the rename.
std::string newCopyPrefix(const std::string &storePath) {
  return "." + storeName(storePath) + ".new-";
}

// New copies left by a writer stopped between naming its copy and the rename. Writers take
// turns, so none is in use. Removing a name opens nothing.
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

sqlite3_file *fileOf(sqlite3 *db) {
  sqlite3_file *file = nullptr;
  if (sqlite3_file_control(db, "main", SQLITE_FCNTL_FILE_POINTER, &file) != SQLITE_OK ||
      file == nullptr || file->pMethods == nullptr)
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  return file;
}

std::int64_t pragmaNumber(sqlite3 *db, const char *sql) {
  Statement pragma(db, sql, StoreAccess::Reading);
  if (!pragma.step()) throw EngineFailure(DBIERR_STORE_DAMAGED);
  return pragma.columnInt(0);
}

// Writes every page of the store open on `live` to `fd`, each checked as it is read, one
// page in memory at a time.
void copyPages(sqlite3 *live, int fd) {
  Transaction reading(live, "BEGIN", StoreAccess::Reading);
  const std::int64_t pages = pragmaNumber(live, "PRAGMA page_count");
  const int size = static_cast<int>(pragmaNumber(live, "PRAGMA page_size"));
  sqlite3_file *file = fileOf(live);
  std::string page(static_cast<std::size_t>(size), '\0');
  for (std::int64_t number = 0; number < pages; ++number) {
    const sqlite3_int64 at = number * size;
    const int rc = file->pMethods->xRead(file, page.data(), size, at);
    if (rc != SQLITE_OK) throw EngineFailure(statusForSqlite(rc, StoreAccess::Reading));
    if (!platform::writeAll(fd, page, static_cast<off_t>(at))) throw EngineFailure(DBIERR_STORE_IO);
  }
  reading.commit();
  // The file is new, so the pages written are all it holds.
  if (::fsync(fd) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

bool ownedByAlone(const struct stat &info, uid_t owner) {
  return info.st_uid == owner && (info.st_mode & (S_IWGRP | S_IWOTH)) == 0;
}

}  // namespace

std::string publishedFolder(const std::string &storePath) {
  return platform::folderOf(storePath) + "/published";
}

std::string publishedCopy(const std::string &storePath) {
  return publishedFolder(storePath) + "/" + storeName(storePath);
}

std::optional<struct stat> checkPublishedCopy(const std::string &storePath) {
  const struct stat folder = storeFolderStatus(storePath);
  struct stat copyFolder {};
  if (::lstat(publishedFolder(storePath).c_str(), &copyFolder) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  }
  if (!S_ISDIR(copyFolder.st_mode) || !ownedByAlone(copyFolder, folder.st_uid))
    throw EngineFailure(DBIERR_STORE_FOREIGN_FILE);
  struct stat copy {};
  if (::lstat(publishedCopy(storePath).c_str(), &copy) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  }
  if (!S_ISREG(copy.st_mode) || copy.st_nlink != 1 || !ownedByAlone(copy, folder.st_uid))
    throw EngineFailure(DBIERR_STORE_FOREIGN_FILE);
  return copy;
}

void providePublishedFolder(const std::string &storePath, const struct stat &folder) {
  const std::string path = publishedFolder(storePath);
  if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) throw EngineFailure(DBIERR_STORE_IO);
  const FileDescriptor made(::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!made.valid()) throw EngineFailure(DBIERR_STORE_FOREIGN_FILE);
  // A folder of the engine before (written by the store's group) becomes the owner's alone.
  giveToFolderOwner(made.get(), folder, kFolderMode);
}

bool copyIsBehind(const std::string &storePath, sqlite3 *live) {
  // Anything at the copy's names that is not the writer's own is replaced too.
  try {
    if (!checkPublishedCopy(storePath)) return true;
  } catch (const EngineFailure &) {
    return true;
  }
  unsigned char held[4] = {};
  sqlite3_file *file = fileOf(live);
  if (file->pMethods->xRead(file, held, sizeof held, kCounterOffset) != SQLITE_OK) return true;
  const FileDescriptor copy(
      ::open(publishedCopy(storePath).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  unsigned char published[4] = {};
  return !copy.valid() ||
         ::pread(copy.get(), published, sizeof published, kCounterOffset) != sizeof published ||
         std::string_view(reinterpret_cast<char *>(held), 4) !=
             std::string_view(reinterpret_cast<char *>(published), 4);
}

void publishCopy(const std::string &storePath, sqlite3 *live) {
  const struct stat owner = storeFolderStatus(storePath);
  const FileDescriptor folder(
      ::open(publishedFolder(storePath).c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  if (!folder.valid()) throw EngineFailure(DBIERR_STORE_IO);
  const std::string prefix = newCopyPrefix(storePath);
  removeLeftovers(folder.get(), prefix);
  std::string name;
  FileDescriptor copy = makeNewCopy(folder.get(), prefix, name);
  if (!copy.valid()) throw EngineFailure(DBIERR_STORE_IO);
  try {
    // Readable by all whatever the writer's umask, and the folder owner's.
    giveToFolderOwner(copy.get(), owner, kCopyMode);
    copyPages(live, copy.get());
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
