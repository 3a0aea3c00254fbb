// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Thin RAII wrappers over the SQLite C interface, and the mapping of its result codes
// to engine statuses.
#pragma once

#include <sqlite3.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "dbe32.h"

namespace enginelib {

// Whether a failing SQLite call was reading the store or changing it; the same
// result code means a different thing to the caller in each case.
enum class StoreAccess { Reading, Writing };

DBIResult statusForSqlite(int resultCode, StoreAccess access);

struct ConnectionCloser {
  void operator()(sqlite3 *db) const { sqlite3_close_v2(db); }
};
using Connection = std::unique_ptr<sqlite3, ConnectionCloser>;

// How a store is opened: the live store, read and written under SQLite's locks, or a
// published copy, read only and without any lock.
enum class OpenAs { Live, PublishedCopy };

// Opens an existing database file through the checked file layer; never creates one.
// Throws EngineFailure.
Connection openConnection(const std::string &path, OpenAs as);

// Runs statements that take no parameters and whose rows are not needed.
void execute(sqlite3 *db, const char *sql, StoreAccess access);

class Statement {
 public:
  Statement(sqlite3 *db, std::string_view sql, StoreAccess access);
  Statement(Statement &&) = default;
  Statement(const Statement &) = delete;
  Statement &operator=(const Statement &) = delete;

  void bindText(int index, std::string_view text);
  void bindInt(int index, std::int64_t value);
  void bindNull(int index);
  // True while a row is available; throws EngineFailure on an error.
  bool step();
  // Makes the statement ready to be stepped again; its bindings stay until replaced.
  void reset();

  // A use of a statement kept for many: resets it on every way out, so that it holds no
  // lock on the store after its use.
  class Use {
   public:
    explicit Use(Statement &statement) : statement_(statement) {}
    ~Use() { statement_.reset(); }
    Use(const Use &) = delete;
    Use &operator=(const Use &) = delete;

   private:
    Statement &statement_;
  };
  std::int64_t columnInt(int column) const;
  bool isNull(int column) const;
  // The column's bytes as stored; throws EngineFailure(STORE_DAMAGED) on NULL.
  std::string columnText(int column) const;

 private:
  struct Finalizer {
    void operator()(sqlite3_stmt *stmt) const { sqlite3_finalize(stmt); }
  };
  void check(int resultCode) const;

  sqlite3 *db_;
  StoreAccess access_;
  std::unique_ptr<sqlite3_stmt, Finalizer> stmt_;
};

// A transaction that is rolled back unless committed, so that every way out of a
// failed change leaves the store as it was.
class Transaction {
 public:
  // `begin` is "BEGIN" for reading or "BEGIN IMMEDIATE" for a change.
  Transaction(sqlite3 *db, const char *begin, StoreAccess access);
  Transaction(const Transaction &) = delete;
  Transaction &operator=(const Transaction &) = delete;
  ~Transaction();
  void commit();

 private:
  sqlite3 *db_;
  StoreAccess access_;
  bool open_ = true;
};

}  // namespace enginelib
