// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The floor for the command line's timings: what a command that reads `count` values must
 * do at least. The engine library is loaded, started, read `count` times (a cursor opened
 * on the node, read until the entry, closed), stopped and released once, as the command
 * line holds one engine session for its whole command. The program is linked against the
 * libraries the engine library needs (the C++ library and SQLite), so that loading it maps
 * only the engine library itself. Prints the value read last.
 *   ravelstone_engine_floor LIBRARY NODE ENTRY COUNT */
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dbe32_functions.h"

static int read_once(const struct DbeFunctions *engine, const char *node, const char *entry,
                     CFGDesc *found) {
  hDBICur cursor = NULL;
  int failed =
      engine->open(NULL, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor) != DBIERR_NONE ||
      engine->begin(cursor) != DBIERR_NONE;
  CFGDesc record;
  while (!failed && engine->next(cursor, 0, &record, NULL) == DBIERR_NONE)
    if (strcmp(record.szNodeName, entry) == 0) *found = record; /* the later one counts */
  if (cursor != NULL) engine->close(&cursor);
  return failed;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY NODE ENTRY COUNT\n", argv[0]);
    return 2;
  }
  /* Holds SQLite mapped from the start, as a program linked against it does. */
  if (sqlite3_libversion_number() <= 0) return 1;
  void *handle = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) return 1;
  struct DbeFunctions engine;
  int failed = !dbe_find_functions(handle, &engine) ||
               engine.init(DBI_INTERFACE_VERSION, NULL) != DBIERR_NONE;
  CFGDesc found;
  memset(&found, 0, sizeof found);
  if (!failed) {
    for (int i = atoi(argv[4]); i > 0 && !failed; --i)
      failed = read_once(&engine, argv[2], argv[3], &found);
    failed |= engine.stop() != DBIERR_NONE;
  }
  dlclose(handle);
  if (failed) return 1;
  puts(found.szValue);
  return 0;
}
