/*
 * Gives an empty database the layout of a store, and later tells such a store from any other
 * database. Two numbers in the database header, written by createSchema and compared by
 * checkSchema, carry the identity and the format version. Changing the columns means changing both
 * functions and the version together.
 */
#include "StoreSchema.h"

#include <string>

#include "EngineFailure.h"
#include "Sqlite.h"

namespace standin {
namespace {

constexpr int kApplicationId = 0x52564C53;  // "RVLS"
constexpr int kFormatVersion = 1;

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
  const std::string tags = "PRAGMA application_id = " + std::to_string(kApplicationId) +
                           "; PRAGMA user_version = " + std::to_string(kFormatVersion) + ";";
  execute(db, tags.c_str(), StoreAccess::Writing);
}

void checkSchema(sqlite3 *db) {
  Statement id(db, "PRAGMA application_id", StoreAccess::Reading);
  Statement version(db, "PRAGMA user_version", StoreAccess::Reading);
  // SQLite reports 0 for a database that was never tagged, so that is refused here as well.
  if (!id.step() || id.columnInt(0) != kApplicationId) throw EngineFailure(DBIERR_STORE_DAMAGED);
  if (!version.step() || version.columnInt(0) != kFormatVersion)
    throw EngineFailure(DBIERR_STORE_DAMAGED);
  // Every column the engine reads must be there; preparing fails otherwise.
  Statement columns(db, "SELECT id, parent, position, name, description, is_node, value "
                        "FROM entries LIMIT 0",
                    StoreAccess::Reading);
}

}  // namespace standin
