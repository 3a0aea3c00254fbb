// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* One engine session that changes one value, for tests that watch the engine from
 * outside the process (its system calls):
 *   engine_session LIBRARY NODE ENTRY VALUE
 * Exits 0 when the value was stored, 1 otherwise. */
#include <stdio.h>
#include <string.h>

#include "dbe32_functions.h"

int main(int argc, char **argv) {
  if (argc != 5 || strlen(argv[4]) >= DBI_CFG_VALUE_SIZE) {
    fprintf(stderr, "usage: %s LIBRARY NODE ENTRY VALUE\n", argv[0]);
    return 2;
  }
  void *library = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (library == NULL) return 1;
  struct DbeFunctions engine;
  if (!dbe_find_functions(library, &engine)) return 1;
  if (engine.init(DBI_INTERFACE_VERSION, NULL) != DBIERR_NONE) return 1;
  hDBICur cursor = NULL;
  CFGDesc record;
  DBIResult status = engine.open(NULL, DBI_OPEN_READWRITE, DBI_CFG_PERSISTENT, argv[2], &cursor);
  while (status == DBIERR_NONE && (status = engine.next(cursor, 0, &record, NULL)) == DBIERR_NONE) {
    if (strcmp(record.szNodeName, argv[3]) != 0) continue;
    strcpy(record.szValue, argv[4]);
    status = engine.modify(cursor, &record, 0);
    break;
  }
  if (cursor != NULL) engine.close(&cursor);
  const DBIResult stopped = engine.stop();
  dlclose(library);
  return status == DBIERR_NONE && stopped == DBIERR_NONE ? 0 : 1;
}
