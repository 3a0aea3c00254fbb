// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The floor for `export FILE`: the same work with the fewest calls. With LIBRARY it
 * loads the engine library once and reads the nodes the export reads in one session;
 * then it puts TEXT (the export's own output, prepared beforehand) in place of TARGET by
 * one synced replace: a new file beside it, written and synced, renamed over it, the
 * folder synced.
 *   ravelstone_export_floor TEXT TARGET [LIBRARY] */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "dbe32_functions.h"

static const char *const kNodes[] = {
    "\\SYSTEM\\INIT\\",          "\\DRIVERS\\TABLE\\INIT\\",  "\\DRIVERS\\TABLE\\TABLE CREATE\\",
    "\\SYSTEM\\FORMATS\\DATE\\", "\\SYSTEM\\FORMATS\\TIME\\", "\\SYSTEM\\FORMATS\\NUMBER\\",
};

static int read_engine(const char *library) {
  void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  if (handle == NULL) return 1;
  struct DbeFunctions engine;
  int failed = !dbe_find_functions(handle, &engine) ||
               engine.init(DBI_INTERFACE_VERSION, NULL) != DBIERR_NONE;
  if (!failed) {
    for (size_t i = 0; !failed && i < sizeof kNodes / sizeof kNodes[0]; ++i) {
      hDBICur cursor = NULL;
      failed = engine.open(NULL, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, kNodes[i], &cursor) !=
                   DBIERR_NONE ||
               engine.begin(cursor) != DBIERR_NONE;
      CFGDesc record;
      while (!failed && engine.next(cursor, 0, &record, NULL) == DBIERR_NONE) {
      }
      if (cursor != NULL) engine.close(&cursor);
    }
    engine.stop();
  }
  dlclose(handle);
  return failed;
}

static int replace_file(const char *target, const char *text, size_t size) {
  char temporary[4096];
  const char *slash = strrchr(target, '/');
  const int folder_length = slash ? (int)(slash - target) : 1;
  const char *folder = slash ? target : ".";
  if (snprintf(temporary, sizeof temporary, "%.*s/.floor-XXXXXX", folder_length, folder) >=
      (int)sizeof temporary)
    return 1;
  const int fd = mkstemp(temporary);
  if (fd < 0) return 1;
  int failed = write(fd, text, size) != (ssize_t)size || fsync(fd) != 0;
  failed = close(fd) != 0 || failed;
  if (failed || rename(temporary, target) != 0) {
    unlink(temporary);
    return 1;
  }
  char folder_path[4096];
  snprintf(folder_path, sizeof folder_path, "%.*s", folder_length, folder);
  const int folder_fd = open(folder_path, O_RDONLY | O_DIRECTORY);
  if (folder_fd < 0) return 1;
  failed = fsync(folder_fd) != 0;
  close(folder_fd);
  return failed;
}

int main(int argc, char **argv) {
  if (argc != 3 && argc != 4) {
    fprintf(stderr, "usage: %s TEXT TARGET [LIBRARY]\n", argv[0]);
    return 2;
  }
  FILE *source = fopen(argv[1], "rb");
  if (source == NULL) return 1;
  static char text[1 << 16];
  const size_t size = fread(text, 1, sizeof text, source);
  fclose(source);
  if (argc == 4 && read_engine(argv[3]) != 0) return 1;
  return replace_file(argv[2], text, size);
}
