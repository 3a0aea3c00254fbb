/*
 * Builds a complete default store under a temporary name and gives it its real name only once its
 * content is on disk, so other processes find either no store or a finished one. The steps depend
 * on their order: write and commit, sync the file, link it, then sync the folder so that the new
 * name survives a power cut too. Losing the race to another process counts as success.
 */
#include "StoreCreation.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <map>
#include <string>
#include <utility>

#include "DefaultConfiguration.h"
#include "EngineFailure.h"
#include "FileDescriptor.h"
#include "Sqlite.h"
#include "StoreSchema.h"

namespace standin {
namespace {

using platform::FileDescriptor;

std::string folderOf(const std::string &path) {
  // "store.db" gives ".", "/store.db" gives "/" and "/data/store.db" gives "/data".
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// A new, empty file beside the store, removed again when this goes out of scope.
class TemporaryFile {
 public:
  explicit TemporaryFile(const std::string &storePath) {
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
      // The process id separates processes and the counter separates threads and calls within one.
      // O_EXCL catches a name left by an earlier process with the same id, and the next number is
      // then tried.
      std::string candidate =
          storePath + ".new-" + std::to_string(::getpid()) + "-" + std::to_string(counter++);
      FileDescriptor fd(::open(candidate.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666));
      if (fd.get() >= 0) {
        path_ = std::move(candidate);
        fd_ = std::move(fd);
        return;
      }
      if (errno != EEXIST) break;
    }
    // Most often the store's folder is missing or may not be written.
    throw EngineFailure(DBIERR_STORE_UNREADABLE);
  }
  TemporaryFile(const TemporaryFile &) = delete;
  TemporaryFile &operator=(const TemporaryFile &) = delete;
  // After a successful link() this removes only the temporary name; the file lives on under the
  // store's path.
  ~TemporaryFile() { ::unlink(path_.c_str()); }

  const std::string &path() const { return path_; }
  int fd() const { return fd_.get(); }

 private:
  std::string path_;
  FileDescriptor fd_;
};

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
      // at() throws when the parent has not been inserted yet, which is why the defaults list
      // nodes before their entries.
      insert.bindInt(1, nodeIds.at(std::string(entry.node)));
    }
    insert.bindInt(2, position++);
    insert.bindText(3, entry.name);
    insert.bindText(4, entry.description);
    insert.bindInt(5, entry.isNode ? 1 : 0);
    insert.bindText(6, entry.value);
    insert.step();
    if (entry.isNode) {
      // The key takes the form the defaults use for a parent: "\" and "SYSTEM" give "\SYSTEM\".
      nodeIds.emplace(std::string(entry.node) + std::string(entry.name) + "\\",
                      sqlite3_last_insert_rowid(db));
    }
  }
}

void writeDefaultStore(const std::string &path) {
  Connection db = openConnection(path, StoreAccess::Writing);
  // Both settings must come before BEGIN, as SQLite does not change them inside a transaction. In
  // DELETE mode the commit removes the journal, so the one file that link() publishes holds
  // everything.
  execute(db.get(), "PRAGMA journal_mode = DELETE; PRAGMA synchronous = FULL",
          StoreAccess::Writing);
  Transaction create(db.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
  createSchema(db.get());
  insertDefaults(db.get());
  create.commit();
}

void syncFolder(const std::string &folder) {
  FileDescriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.get() < 0 || ::fsync(fd.get()) != 0) throw EngineFailure(DBIERR_STORE_IO);
}

}  // namespace

void createStoreIfMissing(const std::string &path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) == 0) return;
  // Any other error leaves open whether a store exists, so none is made.
  if (errno != ENOENT) throw EngineFailure(DBIERR_STORE_UNREADABLE);

  TemporaryFile temporary(path);
  writeDefaultStore(temporary.path());
  if (::fsync(temporary.fd()) != 0) throw EngineFailure(DBIERR_STORE_IO);
  if (::link(temporary.path().c_str(), path.c_str()) != 0) {
    if (errno == EEXIST) return;  // another process published its store first: use that
    throw EngineFailure(DBIERR_STORE_IO);
  }
  syncFolder(folderOf(path));
}

}  // namespace standin
