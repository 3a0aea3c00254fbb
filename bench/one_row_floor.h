// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The engine cycle's floor reading, the same for every benchmark that sets a cycle against
 * it: the store opened read-only, one row read, closed. */
#ifndef ONE_ROW_FLOOR_H
#define ONE_ROW_FLOOR_H

#include <sqlite3.h>

/* 1 when the row was read. */
static inline int floor_read_one_row(const char *store) {
  sqlite3 *db = NULL;
  sqlite3_stmt *row = NULL;
  const int ok = sqlite3_open_v2(store, &db, SQLITE_OPEN_READONLY, NULL) == SQLITE_OK &&
                 sqlite3_prepare_v2(db, "SELECT name FROM sqlite_master LIMIT 1", -1, &row, NULL) ==
                     SQLITE_OK &&
                 sqlite3_step(row) == SQLITE_ROW && sqlite3_column_text(row, 0) != NULL;
  sqlite3_finalize(row);
  sqlite3_close(db);
  return ok;
}

#endif
