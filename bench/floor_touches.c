// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* Records, for the start-up floor (bare_window.cpp), the pages the engine library at
 * LIBRARY has present after one cycle on the node NODE (floor_pages.h), into OUT: the
 * timed window then touches them in the floor library without loading the engine itself.
 *   ravelstone_floor_touches LIBRARY NODE OUT */
#define _GNU_SOURCE
#include <sqlite3.h>
#include <stdio.h>

#include "floor_pages.h"

int main(int argc, char **argv) {
  if (argc != 4) {
    fprintf(stderr, "usage: %s LIBRARY NODE OUT\n", argv[0]);
    return 2;
  }
  /* Holds SQLite mapped from the start, as the window does. */
  if (sqlite3_libversion_number() <= 0) return 1;
  static struct FloorTouches touches;
  if (!floor_record_engine_cycle(argv[1], argv[2], &touches)) {
    fprintf(stderr, "the engine library's pages could not be recorded\n");
    return 1;
  }
  FILE *out = fopen(argv[3], "wb");
  int failed = out == NULL || fwrite(&touches, sizeof touches, 1, out) != 1;
  if (out != NULL) failed = fclose(out) != 0 || failed;
  return failed;
}
