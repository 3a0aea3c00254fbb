// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The layout of the configuration store: one table of entries, each node or value
// pointing at the node above it, tagged with an application id and a format number so
// that a foreign or older database is recognised before it is used.
#pragma once

#include <sqlite3.h>

namespace enginelib {

// Makes the tables in an empty database, the history's among them (inside the caller's
// transaction).
void createSchema(sqlite3 *db);

// Throws EngineFailure(DBIERR_STORE_DAMAGED) unless the header of `db` tags it a store of
// this format. Inside a transaction, the first header read takes the lock, so the schema
// that preparing a statement reads next is read under it; preparing fails unless every
// column and index the statement names is there.
void checkHeader(sqlite3 *db);

// Throws EngineFailure(DBIERR_STORE_DAMAGED) when SQLite finds the database damaged
// anywhere, indexes included (inside the caller's transaction).
void checkIntegrity(sqlite3 *db);

// Whether the second index over each node's entries, which readings cross the first
// one with, is there (stores made by earlier engines lack it).
bool hasCheckIndex(sqlite3 *db);
// Adds it (inside the caller's transaction).
void addCheckIndex(sqlite3 *db);

// How long a change or a read waits for another process's lock.
constexpr int kLockWaitMilliseconds = 5000;

}  // namespace enginelib
