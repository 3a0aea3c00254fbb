// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Sqlite.h"

#include "CheckedFiles.h"
#include "EngineFailure.h"
#include "PublishedCopy.h"

namespace enginelib {

DBIResult statusForSqlite(int resultCode, StoreAccess access) {
  const bool writing = access == StoreAccess::Writing;
  // A page whose checksum does not match its bytes.
  if (resultCode == SQLITE_IOERR_DATA) return DBIERR_STORE_DAMAGED;
  switch (resultCode & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
      return DBIERR_STORE_BUSY;
    case SQLITE_NOTADB:
    case SQLITE_CORRUPT:
    case SQLITE_SCHEMA:
    case SQLITE_ERROR:  // a missing table or column: not our store's layout
    case SQLITE_MISMATCH:
    case SQLITE_FORMAT:
      return DBIERR_STORE_DAMAGED;
    case SQLITE_READONLY:
      return DBIERR_STORE_READONLY;
    case SQLITE_CANTOPEN:
    case SQLITE_PERM:
    case SQLITE_AUTH:
      // While changing, this is the journal that cannot be made beside the store.
      return writing ? DBIERR_STORE_READONLY : DBIERR_STORE_UNREADABLE;
    case SQLITE_NOMEM:
      return DBIERR_NO_MEMORY;
    default:
      return writing ? DBIERR_STORE_IO : DBIERR_STORE_UNREADABLE;
  }
}

Connection openConnection(const std::string &path, OpenAs as) {
  sqlite3 *raw = nullptr;
  // READWRITE falls back to a read-only connection when the file cannot be written.
  // The connection needs no lock of its own: the engine makes every call under its lock.
  const bool live = as == OpenAs::Live;
  const int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW |
                    (live ? SQLITE_OPEN_READWRITE : SQLITE_OPEN_READONLY | SQLITE_OPEN_URI);
  const std::string name = live ? path : immutableUri(path);
  const int rc = sqlite3_open_v2(name.c_str(), &raw, flags, checkedFilesVfs());
  Connection db(raw);
  if (rc != SQLITE_OK) throw EngineFailure(statusForSqlite(rc, StoreAccess::Reading));
  sqlite3_extended_result_codes(db.get(), 1);
  return db;
}

void execute(sqlite3 *db, const char *sql, StoreAccess access) {
  const int rc = sqlite3_exec(db, sql, nullptr, nullptr, nullptr);
  if (rc != SQLITE_OK) throw EngineFailure(statusForSqlite(rc, access));
}

Statement::Statement(sqlite3 *db, std::string_view sql, StoreAccess access)
    : db_(db), access_(access) {
  sqlite3_stmt *raw = nullptr;
  const int rc = sqlite3_prepare_v2(db, sql.data(), static_cast<int>(sql.size()), &raw, nullptr);
  stmt_.reset(raw);
  check(rc);
}

void Statement::check(int resultCode) const {
  if (resultCode != SQLITE_OK) throw EngineFailure(statusForSqlite(resultCode, access_));
}

void Statement::bindText(int index, std::string_view text) {
  // A null pointer would bind NULL, not the empty text.
  const char *bytes = text.empty() ? "" : text.data();
  check(sqlite3_bind_text(stmt_.get(), index, bytes, static_cast<int>(text.size()),
                          SQLITE_TRANSIENT));
}

void Statement::bindInt(int index, std::int64_t value) {
  check(sqlite3_bind_int64(stmt_.get(), index, value));
}

void Statement::bindNull(int index) { check(sqlite3_bind_null(stmt_.get(), index)); }

bool Statement::step() {
  const int rc = sqlite3_step(stmt_.get());
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  throw EngineFailure(statusForSqlite(rc, access_));
}

void Statement::reset() {
  // The result of the last step was handled when it came; reset repeats it.
  sqlite3_reset(stmt_.get());
}

std::int64_t Statement::columnInt(int column) const {
  return sqlite3_column_int64(stmt_.get(), column);
}

bool Statement::isNull(int column) const {
  return sqlite3_column_type(stmt_.get(), column) == SQLITE_NULL;
}

std::string Statement::columnText(int column) const {
  const auto *text = sqlite3_column_text(stmt_.get(), column);
  if (text == nullptr) {
    if (sqlite3_errcode(db_) == SQLITE_NOMEM) throw EngineFailure(DBIERR_NO_MEMORY);
    throw EngineFailure(DBIERR_STORE_DAMAGED);
  }
  const int size = sqlite3_column_bytes(stmt_.get(), column);
  return std::string(reinterpret_cast<const char *>(text), static_cast<std::size_t>(size));
}

Transaction::Transaction(sqlite3 *db, const char *begin, StoreAccess access)
    : db_(db), access_(access) {
  execute(db_, begin, access_);
}

Transaction::~Transaction() {
  if (open_) sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
}

void Transaction::commit() {
  execute(db_, "COMMIT", access_);
  open_ = false;
}

}  // namespace enginelib
