// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreCreation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "DefaultConfiguration.h"
#include "EngineFailure.h"
#include "FileDescriptor.h"
#include "FilePaths.h"
#include "PageChecksum.h"
#include "Sqlite.h"
#include "StoreFiles.h"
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
  // Room at the end of each page for its checksum, set while the database is still empty.
  int reserved = kReservedBytes;
  sqlite3_file_control(db.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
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
  std::string image(reinterpret_cast<const char *>(bytes.get()), static_cast<std::size_t>(size));
  Statement pageSize(db.get(), "PRAGMA page_size", StoreAccess::Writing);
  if (!pageSize.step() || image.size() <= kReserveByte || image[kReserveByte] != kReservedBytes)
    throw EngineFailure(DBIERR_STORE_IO);
  stampPages(image, static_cast<int>(pageSize.columnInt(0)));
  return image;
}

// A journal holding pages, with no store beside it, is left from a store that is gone
// (an empty one is the store's kept journal). SQLite would play it into a new store of
// the same name, so it is given a name of its own, one that no earlier journal set aside
// has, and kept for the administrator. Only the store's writer, holding its lock, touches
// these names.
void setAsideOrphanedJournal(const std::string &storePath) {
  const std::string journal = journalPath(storePath);
  struct stat info {};
  if (::lstat(journal.c_str(), &info) != 0) {
    if (errno != ENOENT) throw EngineFailure(DBIERR_STORE_UNREADABLE);
    return;
  }
  if (S_ISREG(info.st_mode) && info.st_size == 0) return;
  for (int attempt = 1; attempt <= 1000; ++attempt) {
    const std::string aside = journal + ".orphaned-" + std::to_string(attempt);
    if (exists(aside)) continue;
    if (::rename(journal.c_str(), aside.c_str()) != 0) throw EngineFailure(DBIERR_STORE_IO);
    return;
  }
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
// then renamed into place. It is made only under the writers' lock, so one found there is
// left by a writer that was stopped, and goes.
std::string namedNewStore(const std::string &storePath) { return storePath + ".new"; }

void publishThroughNamedFile(const std::string &image, const std::string &path,
                             const struct stat &folder) {
  const std::string temporary = namedNewStore(path);
  FileDescriptor fd(
      ::open(temporary.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd.valid()) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  try {
    giveToFolderOwner(fd.get(), folder, kStoreMode);
    writeDurably(fd.get(), image);
    // No store is there (the lock is held since that was seen), so nothing is replaced.
    if (::rename(temporary.c_str(), path.c_str()) != 0) throw EngineFailure(DBIERR_STORE_IO);
  } catch (...) {
    ::unlink(temporary.c_str());
    throw;
  }
}

}  // namespace

void createStoreIfMissing(const std::string &path, const struct stat &folderInfo) {
  if (exists(path)) return;
  const std::string folder = platform::folderOf(path);
  const std::string image = defaultStoreImage();
  const FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) throw EngineFailure(DBIERR_STORE_UNREADABLE);

  FileDescriptor unnamed(::open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, kStoreMode));
  if (!unnamed.valid() && (errno == ENOENT || errno == EACCES || errno == EROFS))
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  if (unnamed.valid()) {
    giveToFolderOwner(unnamed.get(), folderInfo, kStoreMode);
    writeDurably(unnamed.get(), image);
  }
  if (::unlink(namedNewStore(path).c_str()) != 0 && errno != ENOENT)
    throw EngineFailure(DBIERR_STORE_IO);
  setAsideOrphanedJournal(path);
  if (!unnamed.valid() || !linkUnnamedFile(unnamed.get(), path))
    publishThroughNamedFile(image, path, folderInfo);
  // Makes the name published in the folder durable.
  if (::fsync(folderFd.get()) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

}  // namespace enginelib
