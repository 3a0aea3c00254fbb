// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreWriter.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <optional>
#include <thread>

#include "AsciiText.h"
#include "CheckedFiles.h"
#include "EngineFailure.h"
#include "PageChecksum.h"
#include "PublishedCopy.h"
#include "StoreCreation.h"
#include "StoreFiles.h"
#include "StoreSchema.h"
#include "SystemLog.h"

namespace enginelib {
namespace {

using platform::FileDescriptor;

constexpr const char *kLogIdent = "ravelstone-engine";

// The writers' lock: a lock on a file of the folder owner's alone, so only writers can take
// it; the kernel drops it when its holder ends, however it ends.
FileDescriptor takeWritersLock(const std::string &storePath, const struct stat &folder) {
  provideCompanion(lockPath(storePath), folder);
  FileDescriptor lock = openPlainFile(lockPath(storePath), O_RDWR);
  if (!lock.valid()) throw EngineFailure(DBIERR_STORE_UNREADABLE);
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kLockWaitMilliseconds);
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno != EWOULDBLOCK && errno != EINTR) throw EngineFailure(DBIERR_STORE_IO);
    if (std::chrono::steady_clock::now() >= deadline) throw EngineFailure(DBIERR_STORE_BUSY);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return lock;
}

// The node path of the node `parent`, as "\LEVEL\...\", read up its parents.
std::string nodePathOf(sqlite3 *db, std::optional<std::int64_t> parent) {
  std::string path = "\\";
  Statement up(db, "SELECT parent, name FROM entries WHERE id = ?1 AND is_node = 1",
               StoreAccess::Writing);
  for (int depth = 0; parent; ++depth) {
    // A loop of parents is damage; no node path is deeper than its 255 characters allow.
    if (depth > 128) throw EngineFailure(DBIERR_STORE_DAMAGED);
    const Statement::Use use(up);
    up.bindInt(1, *parent);
    if (!up.step()) throw EngineFailure(DBIERR_STORE_DAMAGED);
    path.insert(1, up.columnText(1) + "\\");
    parent = up.isNull(0) ? std::nullopt : std::optional<std::int64_t>(up.columnInt(0));
  }
  return path;
}

// The value the entry of `change` holds now, its row checked against both indexes so that a
// change never lands in a row the store's damage put in another place. Throws
// DBIERR_NO_CURRENT_RECORD when the entry is gone or is another one now.
std::string currentValue(sqlite3 *db, const PendingChange &change) {
  Statement row(db,
                "SELECT e.parent, e.name, e.value,"
                " (SELECT count(*) FROM entries AS i INDEXED BY entries_by_parent"
                "   WHERE i.parent IS e.parent AND i.position = e.position AND i.id = e.id),"
                " (SELECT count(*) FROM entries AS c INDEXED BY entries_check"
                "   WHERE c.parent IS e.parent AND c.position = e.position AND c.id = e.id)"
                " FROM entries AS e NOT INDEXED WHERE e.id = ?1 AND e.is_node = 0",
                StoreAccess::Writing);
  row.bindInt(1, change.entryId);
  if (!row.step()) throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  if (row.columnInt(3) != 1 || row.columnInt(4) != 1) throw EngineFailure(DBIERR_STORE_DAMAGED);
  const auto parent = row.isNull(0) ? std::nullopt : std::optional<std::int64_t>(row.columnInt(0));
  if (row.columnText(1) != change.entry ||
      !platform::equalsIgnoringAsciiCase(nodePathOf(db, parent), change.node))
    throw EngineFailure(DBIERR_NO_CURRENT_RECORD);
  return row.columnText(2);
}

std::string statusText(DBIResult status) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(status));
  return text;
}

}  // namespace

StoreWriter::StoreWriter(const std::string &storePath) : path_(storePath) {
  const struct stat folder = storeFolderStatus(path_);
  lock_ = takeWritersLock(path_, folder);
  createStoreIfMissing(path_, folder);
  open();
  if (!pagesAreNumbered(db_.get())) convertEarlierFormat();
  ::unlink(earlierQueuePath(path_).c_str());
  providePublishedFolder(path_, folder);
  if (copyIsBehind(path_, db_.get())) publishCopy(path_, db_.get());
}

void StoreWriter::open() {
  const struct stat store = checkStore(path_);
  checkCompanionAt(journalPath(path_), store);
  db_ = openConnection(path_, OpenAs::Live);
  sqlite3_busy_timeout(db_.get(), kLockWaitMilliseconds);
  // Each page is checked as it is read, so damage in what a change reads is met before
  // anything is written; the changes stay in memory until the commit. The journal is kept
  // between commits (emptied, not removed), so no commit makes a file in the folder.
  execute(db_.get(),
          "PRAGMA cell_size_check = ON; PRAGMA cache_spill = OFF;"
          " PRAGMA journal_mode = TRUNCATE",
          StoreAccess::Reading);
  {
    // The first reading rolls back a journal a killed writer left; the journal may have
    // gone with it, and is made again before the next commit needs it.
    Transaction reading(db_.get(), "BEGIN", StoreAccess::Reading);
    checkHeader(db_.get());
    reading.commit();
  }
  provideCompanion(journalPath(path_), storeFolderStatus(path_));
  execute(db_.get(), "PRAGMA synchronous = FULL", StoreAccess::Reading);
}

// A store of an earlier format is checked whole, then rewritten with every page numbered
// and checked: one transaction (SQLite's VACUUM), so the store is either as it was or
// converted whole.
void StoreWriter::convertEarlierFormat() {
  {
    Transaction check(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
    checkIntegrity(db_.get());
    check.commit();
  }
  int reserved = kReservedBytes;
  sqlite3_file_control(db_.get(), "main", SQLITE_FCNTL_RESERVE_BYTES, &reserved);
  execute(db_.get(), "VACUUM", StoreAccess::Writing);
  if (!pagesAreNumbered(db_.get())) throw EngineFailure(DBIERR_STORE_IO);
}

std::int64_t StoreWriter::apply(const ChangeRequest &changes, const SessionAuthor &author,
                                std::int64_t historyBound) {
  // IMMEDIATE takes the write lock at once; readers read the published copy meanwhile.
  Transaction change(db_.get(), "BEGIN IMMEDIATE", StoreAccess::Writing);
  if (!hasCheckIndex(db_.get())) {
    // A store made before the check index: the whole of it is checked once, before the
    // index is built from it.
    checkIntegrity(db_.get());
    addCheckIndex(db_.get());
  }
  std::vector<ValueChange> changed;
  Statement update(db_.get(), "UPDATE entries SET value = ?1 WHERE id = ?2", StoreAccess::Writing);
  for (const auto &pending : changes) {
    std::string held = currentValue(db_.get(), pending);
    if (held != pending.expected) throw EngineFailure(DBIERR_STORE_CHANGED);
    if (held == pending.value) continue;
    const Statement::Use use(update);
    update.bindText(1, pending.value);
    update.bindInt(2, pending.entryId);
    update.step();
    changed.push_back({pending.node, pending.entry, std::move(held), pending.value});
  }
  if (changed.empty()) return 0;
  const std::int64_t session = writeHistoryEntry(db_.get(), author, changed, historyBound);
  const bool logged = sendToSystemLog(kLogIdent, historyLogLine(session, author, changed));
  if (!logged) countLostLogLine(db_.get(), session);
  try {
    change.commit();
  } catch (const EngineFailure &failure) {
    if (logged)
      sendToSystemLog(kLogIdent, historyLogLine(session, author, {}) + " not stored (status " +
                                     statusText(failure.status()) + ")");
    throw;
  }
  publish();
  return session;
}

// A failure leaves the copy behind, for the next opening by a writer to publish.
void StoreWriter::publish() noexcept {
  try {
    publishCopy(path_, db_.get());
  } catch (const EngineFailure &) {
  } catch (const std::bad_alloc &) {
  }
}

}  // namespace enginelib
