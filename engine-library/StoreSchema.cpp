// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreSchema.h"

#include <string>

#include "ChangeHistory.h"
#include "EngineFailure.h"
#include "Sqlite.h"

namespace enginelib {
namespace {

constexpr int kApplicationId = 0x52564C53;  // "RVLS"
constexpr int kFormatVersion = 1;

// A header value that reading it needs no schema for.
void checkHeaderValue(sqlite3 *db, const char *pragma, int expected) {
  Statement header(db, pragma, StoreAccess::Reading);
  if (!header.step() || header.columnInt(0) != expected) throw EngineFailure(DBIERR_STORE_DAMAGED);
}

}  // namespace

void createSchema(sqlite3 *db) {
  execute(db,
          "CREATE TABLE entries ("
          " id INTEGER PRIMARY KEY,"
          " parent INTEGER REFERENCES entries(id),"
          " position INTEGER NOT NULL,"
          " name TEXT NOT NULL,"
          " description TEXT NOT NULL,"
          " is_node INTEGER NOT NULL,"
          " value TEXT NOT NULL);"
          "CREATE INDEX entries_by_parent ON entries(parent, position);",
          StoreAccess::Writing);
  addCheckIndex(db);
  createHistoryTables(db);
  const std::string tags = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                           "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
  execute(db, tags.c_str(), StoreAccess::Writing);
}

void checkHeader(sqlite3 *db) {
  checkHeaderValue(db, "PRAGMA user_version", kFormatVersion);
  checkHeaderValue(db, "PRAGMA application_id", kApplicationId);
}

void checkIntegrity(sqlite3 *db) {
  // One finding is enough to refuse the store.
  Statement check(db, "PRAGMA integrity_check(1)", StoreAccess::Writing);
  if (!check.step() || check.columnText(0) != "ok") throw EngineFailure(DBIERR_STORE_DAMAGED);
}

bool hasCheckIndex(sqlite3 *db) {
  Statement index(db, "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = 'entries_check'",
                  StoreAccess::Reading);
  return index.step();
}

void addCheckIndex(sqlite3 *db) {
  // The same key as entries_by_parent, in a b-tree of its own: one damaged page cannot
  // change both alike. Values are in neither, so a change of a value writes neither.
  execute(db, "CREATE INDEX entries_check ON entries(parent, position)", StoreAccess::Writing);
}

}  // namespace enginelib
