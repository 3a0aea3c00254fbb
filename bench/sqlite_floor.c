// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The SQLite-only floor of each command bench/cli.sh times: the same work on the store
 * done directly, with no engine library. Readings read the published copy beside STORE
 * (published/NAME; the store itself where there is none) without any lock, as the
 * engine's readers do; changes are one write session on STORE as floor_write.h makes it.
 * The 26 values are the command line's own (floor_catalogue.h, made by the build from the
 * settings catalogue), each looked up by its node path and entry name.
 *   ravelstone_sqlite_floor get STORE KEY
 *   ravelstone_sqlite_floor list STORE
 *   ravelstone_sqlite_floor export STORE [FILE]    (the settings file: to standard output,
 *                                                  or put in place of FILE by a synced replace
 *                                                  unless FILE holds it already)
 *   ravelstone_sqlite_floor diff STORE FILE
 *   ravelstone_sqlite_floor set STORE KEY VALUE
 *   ravelstone_sqlite_floor import STORE FILE
 *   ravelstone_sqlite_floor log STORE */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <strings.h>
#include <sys/stat.h>

#include "floor_catalogue.h"
#include "floor_lookup.h"
#include "floor_write.h"

enum { kCatalogueRows = sizeof kFloorCatalogue / sizeof kFloorCatalogue[0] };
/* The history kept when the machine registry sets no bound. */
enum { kHistoryBound = 1000 };

/* The catalogue row of `key`, in any letter case, or -1. */
static int row_of(const char *key, size_t length) {
  for (int i = 0; i < kCatalogueRows; ++i)
    if (strlen(kFloorCatalogue[i].key) == length &&
        strncasecmp(kFloorCatalogue[i].key, key, length) == 0)
      return i;
  return -1;
}

/* A reading: the published copy opened without locks, in one read transaction. */
struct Reading {
  sqlite3 *db;
  sqlite3_stmt *child, *read;
};

static int open_reading(struct Reading *reading, const char *store) {
  char copy[kFloorPath];
  struct stat info;
  const char *path =
      floor_published_path(store, copy, sizeof copy) && stat(copy, &info) == 0 ? copy : store;
  memset(reading, 0, sizeof *reading);
  return floor_open_reading(path, &reading->db) == SQLITE_OK &&
         sqlite3_prepare_v2(reading->db, FLOOR_CHILD_NODE, -1, &reading->child, NULL) ==
             SQLITE_OK &&
         sqlite3_prepare_v2(reading->db,
                            "SELECT value FROM entries WHERE parent = ?1 AND name = ?2"
                            " COLLATE NOCASE AND is_node = 0",
                            -1, &reading->read, NULL) == SQLITE_OK &&
         sqlite3_exec(reading->db, "BEGIN", NULL, NULL, NULL) == SQLITE_OK;
}

static void close_reading(struct Reading *reading) {
  sqlite3_finalize(reading->read);
  sqlite3_finalize(reading->child);
  sqlite3_close(reading->db);
}

/* The value of catalogue row `row`, into `value`. */
static int read_value(struct Reading *reading, int row, char *value, size_t size) {
  const int64_t node = floor_find_node(reading->child, kFloorCatalogue[row].node);
  sqlite3_bind_int64(reading->read, 1, node);
  sqlite3_bind_text(reading->read, 2, kFloorCatalogue[row].entry, -1, SQLITE_STATIC);
  const int found = sqlite3_step(reading->read) == SQLITE_ROW &&
                    floor_copy(value, size, (const char *)sqlite3_column_text(reading->read, 0));
  sqlite3_reset(reading->read);
  return found;
}

/* KEY=value lines of a settings file, by catalogue row; the other lines are passed over. */
static int read_file(const char *name, char values[][kFloorText], int *given) {
  FILE *file = strcmp(name, "-") == 0 ? stdin : fopen(name, "r");
  if (file == NULL) return 0;
  char line[2 * kFloorText];
  while (fgets(line, sizeof line, file) != NULL) {
    const char *equals = strchr(line, '=');
    if (equals == NULL) continue;
    const int row = row_of(line, (size_t)(equals - line));
    if (row < 0) continue;
    line[strcspn(line, "\r\n")] = '\0';
    if (!floor_copy(values[row], kFloorText, equals + 1)) return 0;
    given[row] = 1;
  }
  if (file != stdin) fclose(file);
  return 1;
}

static int get(const char *store, const char *key) {
  const int row = row_of(key, strlen(key));
  struct Reading reading = {NULL, NULL, NULL};
  char value[kFloorText];
  const int ok =
      row >= 0 && open_reading(&reading, store) && read_value(&reading, row, value, sizeof value);
  close_reading(&reading);
  if (ok) puts(value);
  return !ok;
}

/* Every value, as KEY=value lines, or as a settings file with its sections, to `out`. */
static int list(const char *store, int sections, FILE *out) {
  struct Reading reading = {NULL, NULL, NULL};
  int ok = open_reading(&reading, store);
  const char *section = "";
  for (int row = 0; ok && row < kCatalogueRows; ++row) {
    char value[kFloorText];
    ok = read_value(&reading, row, value, sizeof value);
    if (sections && strcmp(section, kFloorCatalogue[row].section) != 0)
      fprintf(out, "%s[%s]\n", row ? "\n" : "", section = kFloorCatalogue[row].section);
    if (ok) fprintf(out, "%s=%s\n", kFloorCatalogue[row].key, value);
  }
  close_reading(&reading);
  return !ok;
}

static int export_file(const char *store, const char *target) {
  char *text = NULL;
  size_t size = 0;
  FILE *out = open_memstream(&text, &size);
  if (out == NULL) return 1;
  int failed = list(store, 1, out);
  failed = fclose(out) != 0 || failed;
  /* A file that holds the text already is left as it is, as the command line leaves it. */
  FILE *held = failed ? NULL : fopen(target, "rb");
  char *old = held != NULL ? malloc(size + 1) : NULL;
  const int same =
      old != NULL && fread(old, 1, size + 1, held) == size && memcmp(old, text, size) == 0;
  free(old);
  if (held != NULL) fclose(held);
  failed = failed || (!same && !floor_replace(target, -1, text, size));
  free(text);
  return failed;
}

/* 3 when the file would change a value, as the command line's diff. */
static int diff(const char *store, const char *file) {
  static char given_values[kCatalogueRows][kFloorText];
  int given[kCatalogueRows] = {0}, differs = 0;
  struct Reading reading = {NULL, NULL, NULL};
  int ok = read_file(file, given_values, given) && open_reading(&reading, store);
  for (int row = 0; ok && row < kCatalogueRows; ++row) {
    char value[kFloorText];
    ok = read_value(&reading, row, value, sizeof value);
    if (ok && given[row] && strcmp(value, given_values[row]) != 0 && ++differs)
      printf("%s: \"%s\" -> \"%s\"\n", kFloorCatalogue[row].key, value, given_values[row]);
  }
  close_reading(&reading);
  return !ok ? 1 : differs ? 3 : 0;
}

/* One session storing the rows `given` of `values`. */
static int store_values(const char *store, char values[][kFloorText], const int *given) {
  struct FloorSession session;
  int ok = floor_begin(&session, store);
  for (int row = 0; ok && row < kCatalogueRows; ++row)
    if (given[row])
      ok = floor_change(&session, kFloorCatalogue[row].node, kFloorCatalogue[row].entry,
                        values[row]);
  if (!ok) {
    floor_abandon(&session);
    return 1;
  }
  return !floor_commit(&session, kHistoryBound);
}

static int set(const char *store, const char *key, const char *value) {
  static char values[kCatalogueRows][kFloorText];
  int given[kCatalogueRows] = {0};
  const int row = row_of(key, strlen(key));
  if (row < 0 || !floor_copy(values[row], kFloorText, value)) return 1;
  given[row] = 1;
  return store_values(store, values, given);
}

static int import(const char *store, const char *file) {
  static char values[kCatalogueRows][kFloorText];
  int given[kCatalogueRows] = {0};
  return !read_file(file, values, given) || store_values(store, values, given);
}

/* The history, newest session first, one line a change, in one pass. */
static int log_history(const char *store) {
  struct Reading reading = {NULL, NULL, NULL};
  sqlite3_stmt *history = NULL;
  int ok = open_reading(&reading, store) &&
           sqlite3_prepare_v2(reading.db,
                              "SELECT h.id, h.time, h.user, h.program, c.node, c.entry, c.old,"
                              " c.new FROM history AS h JOIN history_changes AS c"
                              " ON c.session = h.id ORDER BY h.id DESC, c.position",
                              -1, &history, NULL) == SQLITE_OK;
  int rc = SQLITE_DONE;
  while (ok && (rc = sqlite3_step(history)) == SQLITE_ROW)
    printf("%lld %s %s %s %s;%s: %s -> %s\n", sqlite3_column_int64(history, 0),
           sqlite3_column_text(history, 1), sqlite3_column_text(history, 2),
           sqlite3_column_text(history, 3), sqlite3_column_text(history, 4),
           sqlite3_column_text(history, 5), sqlite3_column_text(history, 6),
           sqlite3_column_text(history, 7));
  sqlite3_finalize(history);
  close_reading(&reading);
  return !ok || rc != SQLITE_DONE;
}

int main(int argc, char **argv) {
  const char *command = argc > 2 ? argv[1] : "";
  int rc = 2;
  if (strcmp(command, "get") == 0 && argc == 4)
    rc = get(argv[2], argv[3]);
  else if (strcmp(command, "list") == 0 && argc == 3)
    rc = list(argv[2], 0, stdout);
  else if (strcmp(command, "export") == 0 && argc == 3)
    rc = list(argv[2], 1, stdout);
  else if (strcmp(command, "export") == 0 && argc == 4)
    rc = export_file(argv[2], argv[3]);
  else if (strcmp(command, "diff") == 0 && argc == 4)
    rc = diff(argv[2], argv[3]);
  else if (strcmp(command, "set") == 0 && argc == 5)
    rc = set(argv[2], argv[3], argv[4]);
  else if (strcmp(command, "import") == 0 && argc == 4)
    rc = import(argv[2], argv[3]);
  else if (strcmp(command, "log") == 0 && argc == 3)
    rc = log_history(argv[2]);
  if (rc == 2)
    fprintf(stderr, "usage: %s get|list|export|diff|set|import|log STORE ...\n", argv[0]);
  else if (rc == 1)
    fprintf(stderr, "%s: %s failed\n", argv[0], command);
  return rc;
}
