// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The engine cycle's floor reading, the same for every benchmark that sets a cycle against
 * it: the store's published copy opened read-only without any lock (as the engine's readers
 * read it) and one value looked up as the engine finds it, by its node path and entry name
 * on the store's own schema (each level of the path by its parent and name, then the entry
 * in the last one), and closed. */
#ifndef FLOOR_LOOKUP_H
#define FLOOR_LOOKUP_H

#include <sqlite3.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

/* Opens the file at `path` read-only as a file that nothing changes while it is open (no
 * lock, no check for changes): how a published copy is read. SQLITE_OK when open. */
static inline int floor_open_reading(const char *path, sqlite3 **db) {
  char uri[3 * 4096 + 32] = "file:";
  size_t at = strlen(uri);
  if (strlen(path) > 4096) return SQLITE_CANTOPEN;
  for (const unsigned char *c = (const unsigned char *)path; *c != '\0'; ++c) {
    const int plain = strchr("/-._~", *c) != NULL || (*c >= '0' && *c <= '9') ||
                      ((*c | 0x20) >= 'a' && (*c | 0x20) <= 'z');
    at += (size_t)snprintf(uri + at, sizeof uri - at, plain ? "%c" : "%%%02X", *c);
  }
  snprintf(uri + at, sizeof uri - at, "?immutable=1");
  return sqlite3_open_v2(uri, db, SQLITE_OPEN_READONLY | SQLITE_OPEN_URI, NULL);
}

/* The id of the entry `name` (of `length` bytes) below `parent` (0: at the top), or -1. */
static inline int64_t floor_child(sqlite3_stmt *child, int64_t parent, const char *name,
                                  int length) {
  if (parent == 0)
    sqlite3_bind_null(child, 1);
  else
    sqlite3_bind_int64(child, 1, parent);
  sqlite3_bind_text(child, 2, name, length, SQLITE_STATIC);
  const int64_t id = sqlite3_step(child) == SQLITE_ROW ? sqlite3_column_int64(child, 0) : -1;
  sqlite3_reset(child);
  return id;
}

/* The statement floor_find_node steps: an entry that is a node, by its parent and name. */
#define FLOOR_CHILD_NODE \
  "SELECT id FROM entries WHERE parent IS ?1 AND name = ?2 COLLATE NOCASE AND is_node = 1"

/* The id of the node at `node_path` ("\SYSTEM\INIT\"), level by level through `child`
 * (FLOOR_CHILD_NODE), or -1. */
static inline int64_t floor_find_node(sqlite3_stmt *child, const char *node_path) {
  int64_t node = 0;
  const char *level = node_path;
  while (node >= 0 && *level != '\0') {
    while (*level == '\\') ++level;
    const char *end = strchr(level, '\\');
    const int length = (int)(end ? end - level : (ptrdiff_t)strlen(level));
    if (length > 0) node = floor_child(child, node, level, length);
    level += length;
  }
  return node > 0 ? node : -1;
}

/* The value of `entry` in the node at `node_path` of the published copy at `store`, copied
 * into `value` (`size` bytes), from one read transaction. 1 when it was found. */
static inline int floor_look_up(const char *store, const char *node_path, const char *entry,
                                char *value, size_t size) {
  sqlite3 *db = NULL;
  sqlite3_stmt *child = NULL, *read = NULL;
  int found = 0;
  if (floor_open_reading(store, &db) == SQLITE_OK &&
      sqlite3_prepare_v2(db, FLOOR_CHILD_NODE, -1, &child, NULL) == SQLITE_OK &&
      sqlite3_prepare_v2(db,
                         "SELECT value FROM entries WHERE parent = ?1 AND name = ?2 COLLATE NOCASE"
                         " AND is_node = 0",
                         -1, &read, NULL) == SQLITE_OK &&
      sqlite3_exec(db, "BEGIN", NULL, NULL, NULL) == SQLITE_OK) {
    const int64_t node = floor_find_node(child, node_path);
    if (node > 0) {
      sqlite3_bind_int64(read, 1, node);
      sqlite3_bind_text(read, 2, entry, -1, SQLITE_STATIC);
      const unsigned char *text = NULL;
      if (sqlite3_step(read) == SQLITE_ROW && (text = sqlite3_column_text(read, 0)) != NULL &&
          (size_t)sqlite3_column_bytes(read, 0) < size) {
        memcpy(value, text, (size_t)sqlite3_column_bytes(read, 0) + 1);
        found = 1;
      }
    }
    sqlite3_exec(db, "COMMIT", NULL, NULL, NULL);
  }
  sqlite3_finalize(read);
  sqlite3_finalize(child);
  sqlite3_close(db);
  return found;
}

#endif
