// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The least one change of the store needs, as the engine's design makes it: the store
 * opened for writing with the engine's journal mode and sync level (floor_build.h, read by
 * the build from the store writer's source), the values found by their node path and entry
 * name and replaced in one write transaction, one history entry with a row for each change,
 * the history kept to its bound, one line to the system log (counted lost in the history
 * where it cannot be sent, as the engine counts it), the commit, and the published
 * copy written whole beside the store (published/NAME: a new file written and synced,
 * renamed over the last, the folder synced). */
#ifndef FLOOR_WRITE_H
#define FLOOR_WRITE_H

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <fcntl.h>
#include <pwd.h>
#include <sqlite3.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <time.h>
#include <unistd.h>

#include "floor_build.h"
#include "floor_lookup.h"

enum { kFloorMaxChanges = 64, kFloorText = 256, kFloorPath = 4096 };

struct FloorChangeRow {
  char node[kFloorText], entry[kFloorText], old[kFloorText], now[kFloorText];
};

struct FloorSession {
  sqlite3 *db;
  sqlite3_stmt *child, *find, *update;
  const char *store;
  int count;
  struct FloorChangeRow change[kFloorMaxChanges];
};

/* Copies `text` into `field` of `size` bytes; 0 when it does not fit. */
static inline int floor_copy(char *field, size_t size, const char *text) {
  const size_t length = strlen(text);
  if (length >= size) return 0;
  memcpy(field, text, length + 1);
  return 1;
}

/* Opens `store` for one write session. 1 when the session has begun. */
static inline int floor_begin(struct FloorSession *session, const char *store) {
  memset(session, 0, sizeof *session);
  session->store = store;
  return sqlite3_open_v2(store, &session->db, SQLITE_OPEN_READWRITE, NULL) == SQLITE_OK &&
         sqlite3_exec(session->db,
                      "PRAGMA journal_mode = " FLOOR_JOURNAL_MODE
                      "; PRAGMA synchronous = " FLOOR_SYNCHRONOUS "; BEGIN IMMEDIATE",
                      NULL, NULL, NULL) == SQLITE_OK &&
         sqlite3_prepare_v2(session->db, FLOOR_CHILD_NODE, -1, &session->child, NULL) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(session->db,
                            "SELECT id, value FROM entries WHERE parent = ?1"
                            " AND name = ?2 COLLATE NOCASE AND is_node = 0",
                            -1, &session->find, NULL) == SQLITE_OK &&
         sqlite3_prepare_v2(session->db, "UPDATE entries SET value = ?1 WHERE id = ?2", -1,
                            &session->update, NULL) == SQLITE_OK;
}

/* Replaces the value of `entry` in the node at `node` by `value`, keeping the old one for
 * the history when it differs. 1 when one value was replaced. */
static inline int floor_change(struct FloorSession *session, const char *node, const char *entry,
                               const char *value) {
  if (session->count >= kFloorMaxChanges) return 0;
  struct FloorChangeRow *row = &session->change[session->count];
  const int64_t parent = floor_find_node(session->child, node);
  sqlite3_bind_int64(session->find, 1, parent);
  sqlite3_bind_text(session->find, 2, entry, -1, SQLITE_STATIC);
  int ok = sqlite3_step(session->find) == SQLITE_ROW && floor_copy(row->node, kFloorText, node) &&
           floor_copy(row->entry, kFloorText, entry) && floor_copy(row->now, kFloorText, value) &&
           floor_copy(row->old, kFloorText, (const char *)sqlite3_column_text(session->find, 1));
  const int64_t id = ok ? sqlite3_column_int64(session->find, 0) : 0;
  sqlite3_reset(session->find);
  if (!ok) return 0;
  sqlite3_bind_text(session->update, 1, value, -1, SQLITE_STATIC);
  sqlite3_bind_int64(session->update, 2, id);
  ok = sqlite3_step(session->update) == SQLITE_DONE && sqlite3_changes(session->db) == 1;
  sqlite3_reset(session->update);
  /* The history names what changed: a value stored over itself is no change. */
  session->count += ok && strcmp(row->old, row->now) != 0;
  return ok;
}

/* One line to the system log's socket; 0 when it could not be sent. */
static inline int floor_log_line(int64_t session, const char *user, int changes) {
  const int out = socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
  struct sockaddr_un address;
  memset(&address, 0, sizeof address);
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "/dev/log");
  char line[512];
  const int length =
      snprintf(line, sizeof line, "<13>ravelstone-floor[%d]: session %lld by %s: %d changes",
               (int)getpid(), (long long)session, user, changes);
  const int sent = out >= 0 && length > 0 && length < (int)sizeof line &&
                   connect(out, (const struct sockaddr *)&address, sizeof address) == 0 &&
                   send(out, line, (size_t)length, MSG_DONTWAIT | MSG_NOSIGNAL) == length;
  if (out >= 0) close(out);
  return sent;
}

/* One history entry for the session's changes, the oldest beyond `bound` dropped; none
 * when nothing changed. */
static inline int floor_record_history(struct FloorSession *session, int64_t bound) {
  if (session->count == 0) return 1;
  char when[32];
  const time_t now = time(NULL);
  struct tm utc;
  gmtime_r(&now, &utc);
  strftime(when, sizeof when, "%Y-%m-%dT%H:%M:%SZ", &utc);
  const struct passwd *user = getpwuid(getuid());
  sqlite3_stmt *entry = NULL, *row = NULL, *drop = NULL;
  int ok = user != NULL && sqlite3_prepare_v2(session->db,
                                              "INSERT INTO history (time, uid, pid, user, program)"
                                              " VALUES (?1, ?2, ?3, ?4, ?5)",
                                              -1, &entry, NULL) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_text(entry, 1, when, -1, SQLITE_STATIC);
    sqlite3_bind_int64(entry, 2, (int64_t)getuid());
    sqlite3_bind_int64(entry, 3, (int64_t)getpid());
    sqlite3_bind_text(entry, 4, user->pw_name, -1, SQLITE_STATIC);
    sqlite3_bind_text(entry, 5, "ravelstone-floor", -1, SQLITE_STATIC);
    ok = sqlite3_step(entry) == SQLITE_DONE;
  }
  const int64_t id = sqlite3_last_insert_rowid(session->db);
  ok = ok && sqlite3_prepare_v2(session->db,
                                "INSERT INTO history_changes (session, position, node, entry, old,"
                                " new) VALUES (?1, ?2, ?3, ?4, ?5, ?6)",
                                -1, &row, NULL) == SQLITE_OK;
  for (int i = 0; ok && i < session->count; ++i) {
    const struct FloorChangeRow *change = &session->change[i];
    sqlite3_bind_int64(row, 1, id);
    sqlite3_bind_int(row, 2, i + 1);
    sqlite3_bind_text(row, 3, change->node, -1, SQLITE_STATIC);
    sqlite3_bind_text(row, 4, change->entry, -1, SQLITE_STATIC);
    sqlite3_bind_text(row, 5, change->old, -1, SQLITE_STATIC);
    sqlite3_bind_text(row, 6, change->now, -1, SQLITE_STATIC);
    ok = sqlite3_step(row) == SQLITE_DONE;
    sqlite3_reset(row);
  }
  ok = ok && sqlite3_prepare_v2(session->db, "DELETE FROM history_changes WHERE session <= ?1;", -1,
                                &drop, NULL) == SQLITE_OK;
  if (ok) {
    sqlite3_bind_int64(drop, 1, id - bound);
    ok = sqlite3_step(drop) == SQLITE_DONE;
    sqlite3_finalize(drop);
    drop = NULL;
    ok = ok && sqlite3_prepare_v2(session->db, "DELETE FROM history WHERE id <= ?1", -1, &drop,
                                  NULL) == SQLITE_OK;
  }
  if (ok) {
    sqlite3_bind_int64(drop, 1, id - bound);
    ok = sqlite3_step(drop) == SQLITE_DONE;
  }
  sqlite3_finalize(drop);
  sqlite3_finalize(row);
  sqlite3_finalize(entry);
  /* The line to the system log; where none can be sent, the history counts it lost. */
  if (ok && !floor_log_line(id, user->pw_name, session->count)) {
    sqlite3_stmt *lost = NULL;
    ok = sqlite3_prepare_v2(session->db,
                            "UPDATE history SET lost_log_lines = lost_log_lines + 1 WHERE id = ?1",
                            -1, &lost, NULL) == SQLITE_OK;
    if (ok) sqlite3_bind_int64(lost, 1, id);
    ok = ok && sqlite3_step(lost) == SQLITE_DONE;
    sqlite3_finalize(lost);
  }
  return ok;
}

/* The published copy of `store`: published/NAME beside it. 0 when the path is too long. */
static inline int floor_published_path(const char *store, char *path, size_t size) {
  const char *slash = strrchr(store, '/');
  const int folder = slash ? (int)(slash - store) : 1;
  const char *name = slash ? slash + 1 : store;
  return snprintf(path, size, "%.*s/published/%s", folder, slash ? store : ".", name) < (int)size;
}

/* Puts a new file in place of `target` by one synced replace: a new file beside it, written
 * (from the open file `source` to its end, or else `size` bytes of `bytes`) and synced,
 * renamed over `target`, the folder synced. 1 when done. */
static inline int floor_replace(const char *target, int source, const char *bytes, size_t size) {
  char folder_path[kFloorPath], fresh[kFloorPath];
  const char *slash = strrchr(target, '/');
  const int length = slash ? (int)(slash - target) : 1;
  if (snprintf(folder_path, sizeof folder_path, "%.*s", length, slash ? target : ".") >=
          (int)sizeof folder_path ||
      snprintf(fresh, sizeof fresh, "%s/.floor-XXXXXX", folder_path) >= (int)sizeof fresh)
    return 0;
  const int folder = open(folder_path, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  const int made = folder < 0 ? -1 : mkstemp(fresh);
  int ok = made >= 0;
  if (ok && source < 0) ok = write(made, bytes, size) == (ssize_t)size;
  static char block[1 << 16];
  for (ssize_t got = source < 0 ? 0 : 1; ok && got > 0;) {
    got = read(source, block, sizeof block);
    ok = got >= 0 && write(made, block, (size_t)got) == got;
  }
  ok = ok && fchmod(made, 0644) == 0 && fsync(made) == 0;
  if (made >= 0) ok = close(made) == 0 && ok;
  ok = ok && rename(fresh, target) == 0 && fsync(folder) == 0;
  if (!ok && made >= 0) unlink(fresh);
  if (folder >= 0) close(folder);
  return ok;
}

/* The store's bytes written whole as its published copy. */
static inline int floor_publish(const char *store) {
  char copy[kFloorPath];
  if (!floor_published_path(store, copy, sizeof copy)) return 0;
  const int source = open(store, O_RDONLY | O_CLOEXEC);
  const int ok = source >= 0 && floor_replace(copy, source, NULL, 0);
  if (source >= 0) close(source);
  return ok;
}

/* Abandons the session, or ends it after its commit: rolled back if still open, closed. */
static inline void floor_abandon(struct FloorSession *session) {
  sqlite3_finalize(session->update);
  sqlite3_finalize(session->find);
  sqlite3_finalize(session->child);
  sqlite3_close(session->db); /* an open transaction is rolled back */
  session->update = session->find = session->child = NULL;
  session->db = NULL;
}

/* Records the history (kept to `bound` sessions), commits and publishes; closes the store
 * whatever happens. 1 when all was done. */
static inline int floor_commit(struct FloorSession *session, int64_t bound) {
  const int ok = floor_record_history(session, bound) &&
                 sqlite3_exec(session->db, "COMMIT", NULL, NULL, NULL) == SQLITE_OK;
  floor_abandon(session);
  return ok && floor_publish(session->store);
}

#endif
