// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreCreation.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <utility>

#include "AccessQueue.h"
#include "DefaultConfiguration.h"
#include "EngineFailure.h"
#include "FileDescriptor.h"
#include "FilePaths.h"
#include "FileReplacement.h"
#include "Sqlite.h"
#include "StoreLocation.h"
#include "StoreSchema.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

bool exists(const std::string &path) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) == 0) return true;
  if (errno != ENOENT) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  return false;
}

void insertDefaults(sqlite3 *db) {
  std::map<std::string, std::int64_t, std::less<>> nodeIds;  // node path -> row id
  std::int64_t position = 0;
  for (const auto &entry : defaultConfiguration()) {
    Statement insert(db,
                     "INSERT INTO entries (parent, position, name, description, is_node, value)"
                     " VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                     StoreAccess::Writing);
    if (entry.node == "\\") {
      insert.bindNull(1);
    } else {
      insert.bindInt(1, nodeIds.at(std::string(entry.node)));
    }
    insert.bindInt(2, position++);
    insert.bindText(3, entry.name);
    insert.bindText(4, entry.description);
    insert.bindInt(5, entry.isNode ? 1 : 0);
    insert.bindText(6, entry.value);
    insert.step();
    if (entry.isNode) {
      nodeIds.emplace(std::string(entry.node) + std::string(entry.name) + "\\",
                      sqlite3_last_insert_rowid(db));
    }
  }
}

// The bytes of a store holding the default configuration. It is built in memory, so
// that making it leaves no file and no journal behind, whatever moment it stops at.
std::string defaultStoreImage() {
  sqlite3 *raw = nullptr;
  const int rc = sqlite3_open_v2(":memory:", &raw, SQLITE_OPEN_READWRITE, nullptr);
  Connection db(raw);
  if (rc != SQLITE_OK) throw EngineFailure(statusForSqlite(rc, StoreAccess::Writing));
  {
    Transaction create(db.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
    createSchema(db.get());
    insertDefaults(db.get());
    create.commit();
  }
  sqlite3_int64 size = 0;
  struct Freer {
    void operator()(unsigned char *bytes) const { sqlite3_free(bytes); }
  };
  std::unique_ptr<unsigned char, Freer> bytes(sqlite3_serialize(db.get(), "main", &size, 0));
  if (!bytes) throw EngineFailure(DBIERR_NO_MEMORY);
  return std::string(reinterpret_cast<const char *>(bytes.get()), static_cast<std::size_t>(size));
}

// Writes all of `bytes` and makes them durable.
void writeDurably(int fd, const std::string &bytes) {
  if (!platform::writeAll(fd, bytes, 0) || ::fsync(fd) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

// The store's mode: readable by all, and writable by the folder's group too when the
// folder is, so that the group that may change the folder's contents may change the
// store. The creator's umask has no say in who shares the machine's configuration.
mode_t storeMode(const struct stat &folder) {
  return (folder.st_mode & S_IWGRP) != 0 ? 0664 : 0644;
}

// The store's making, held exclusively (a lock on the store's queue file, which only
// those who may write the store can open) while a store is published in its folder, so
// that a journal found there with no store beside it cannot belong to a store that
// another process is publishing at the same moment.
class MakersLock {
 public:
  MakersLock(const std::string &path, const std::string &folder, const struct stat &folderInfo)
      : folder_(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)),
        queue_(openQueueFile(path, storeMode(folderInfo), folderInfo.st_gid)) {
    // Most often the folder is missing or may not be written.
    if (!folder_.valid() || !queue_.valid()) throw EngineFailure(DBIERR_STORE_UNREADABLE);
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
    while (::flock(queue_.get(), LOCK_EX | LOCK_NB) != 0) {
      if (errno != EWOULDBLOCK && errno != EINTR) throw EngineFailure(DBIERR_STORE_IO);
      if (std::chrono::steady_clock::now() >= deadline) throw EngineFailure(DBIERR_STORE_BUSY);
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }
  // Closing the queue file releases the lock.

  // Makes the names published in the folder durable.
  void sync() const {
    if (::fsync(folder_.get()) != 0) throw EngineFailure(DBIERR_STORE_IO);
  }

 private:
  FileDescriptor folder_;
  FileDescriptor queue_;
};

// A journal with no store beside it is left from a store that is gone. SQLite would
// play it into a new store of the same name, so it is given a name of its own, one that
// no earlier journal set aside has, and kept for the administrator. Only makers of the
// store, each holding the folder, touch these names.
void setAsideOrphanedJournal(const std::string &storePath) {
  const std::string journal = storePath + "-journal";
  if (!exists(journal)) return;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string aside = journal + ".orphaned-" + std::to_string(attempt);
    if (exists(aside)) continue;
    if (::rename(journal.c_str(), aside.c_str()) != 0) throw EngineFailure(DBIERR_STORE_IO);
    return;
  }
  throw EngineFailure(DBIERR_STORE_IO);
}

// An owner or mode the file system cannot hold (FAT) is left to its mount.
bool keepsNoModes(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

void giveStoreAccess(int fd, const struct stat &folder) {
  if ((folder.st_mode & S_IWGRP) != 0 && ::fchown(fd, static_cast<uid_t>(-1), folder.st_gid) != 0 &&
      !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
  if (::fchmod(fd, storeMode(folder)) != 0 && !keepsNoModes(errno))
    throw EngineFailure(DBIERR_STORE_IO);
}

// Publishes `fd`, a file with no name yet, under `path`. False when the file system
// cannot give such a file a name; throws when `path` could not be made.
bool linkUnnamedFile(int fd, const std::string &path) {
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  if (::linkat(AT_FDCWD, self.c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0) return true;
  if (errno == EEXIST) return true;  // another process published its store first: use that
  if (errno == ENOENT || errno == EXDEV || errno == EPERM || errno == EOPNOTSUPP) return false;
  throw EngineFailure(DBIERR_STORE_IO);
}

// The named file a store is written to where the file system has no unnamed files (FAT),
// then renamed into place. It is made only under the folder's lock, so one found there is
// left by a maker that was stopped, and goes.
std::string namedNewStore(const std::string &storePath) { return storePath + ".new"; }

void publishThroughNamedFile(const std::string &image, const std::string &path,
                             const struct stat &folder) {
  const std::string temporary = namedNewStore(path);
  FileDescriptor fd(
      ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  try {
    giveStoreAccess(fd.get(), folder);
    writeDurably(fd.get(), image);
    // No store is there (the folder is held since that was seen), so nothing is replaced.
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw EngineFailure(DBIERR_STORE_IO);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace

void createStoreIfMissing(const std::string &path) {
  if (exists(path)) return;
  const std::string folder = platform::folderOf(path);
  const std::string image = defaultStoreImage();

  struct stat folderInfo {};
  if (::stat(folder.c_str(), &folderInfo) != 0) throw EngineFailure(DBIERR_STORE_UNREADABLE);

  FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600));
  if (!unnamed.valid() && (errno == ENOENT || errno == EACCES || errno == EROFS))
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  if (unnamed.valid()) {
    giveStoreAccess(unnamed.get(), folderInfo);
    writeDurably(unnamed.get(), image);
  }

  MakersLock locked(path, folder, folderInfo);
  if (exists(path)) return;  // another process published its store meanwhile: use that
  if (::unlink(namedNewStore(path).c_str()) != 0 && errno != ENOENT)
    throw EngineFailure(DBIERR_STORE_IO);
  setAsideOrphanedJournal(path);
  if (!unnamed.valid() || !linkUnnamedFile(unnamed.get(), path))
    publishThroughNamedFile(image, path, folderInfo);
  locked.sync();
}

}  // namespace enginelib
