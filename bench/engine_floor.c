/* The floor for the command line's timings: loads the engine library and reads one
 * configuration value, `count` times, each time as a fresh load, start, read, stop and
 * release. Prints the value read last.
 *   ravelstone_engine_floor LIBRARY NODE ENTRY COUNT */
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "dbe32.h"

static int read_once(const char *library, const char *node, const char *entry, CFGDesc *found) {
  void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) return 1;
  DbiInitFn_t init = (DbiInitFn_t)dlsym(handle, "DbiInitFn");
  DbiExit_t stop = (DbiExit_t)dlsym(handle, "DbiExit");
  DbiOpenCfgInfoList_t open = (DbiOpenCfgInfoList_t)dlsym(handle, "DbiOpenCfgInfoList");
  DbiSetToBegin_t begin = (DbiSetToBegin_t)dlsym(handle, "DbiSetToBegin");
  DbiGetNextRecord_t next = (DbiGetNextRecord_t)dlsym(handle, "DbiGetNextRecord");
  DbiCloseCursor_t close = (DbiCloseCursor_t)dlsym(handle, "DbiCloseCursor");
  int failed = !init || !stop || !open || !begin || !next || !close ||
               init(DBI_INTERFACE_VERSION, NULL) != DBIERR_NONE;
  if (!failed) {
    hDBICur cursor = NULL;
    failed = open(NULL, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor) != DBIERR_NONE ||
             begin(cursor) != DBIERR_NONE;
    CFGDesc record;
    while (!failed && next(cursor, 0, &record, NULL) == DBIERR_NONE)
      if (strcmp(record.szNodeName, entry) == 0) *found = record;
    if (cursor != NULL) close(&cursor);
    stop();
  }
  dlclose(handle);
  return failed;
}

int main(int argc, char **argv) {
  if (argc != 5) {
    fprintf(stderr, "usage: %s LIBRARY NODE ENTRY COUNT\n", argv[0]);
    return 2;
  }
  CFGDesc found;
  memset(&found, 0, sizeof found);
  for (int i = atoi(argv[4]); i > 0; --i)
    if (read_once(argv[1], argv[2], argv[3], &found) != 0) return 1;
  puts(found.szValue);
  return 0;
}
