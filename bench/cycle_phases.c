// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* Where one engine cycle's time goes, beside its floor, and what this machine charges for
 * the memory work every load and release does. Rounds alternate a batch of cycles with a
 * batch of floors; each phase's figure is the median over the rounds of its mean per
 * cycle, in microseconds.
 *   cycle: load (dlopen and the look-ups), start (DbiInitFn), read (a cursor opened on
 *          NODE, walked to its end, closed), stop (DbiExit), release (dlclose)
 *   floor: load (the floor library, of the engine library's make-up), touch (in it, the
 *          pages the engine library touches in a cycle), SQLite (the published copy STORE
 *          opened, ENTRY looked up by NODE and its name, closed), release
 * The program holds the libraries the engine library needs, as the window and the command
 * line do, so that a load maps only the engine library.
 *   ravelstone_cycle_phases LIBRARY FLOOR_LIBRARY STORE NODE ENTRY CYCLES ROUNDS */
#define _GNU_SOURCE
#include <fcntl.h>
#include <sqlite3.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "dbe32_functions.h"
#include "floor_lookup.h"
#include "floor_pages.h"
#include "median.h"

enum { kCyclePhases = 5, kFloorPhases = 4, kMaxRounds = 101 };

static double now_us(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e6 + (double)t.tv_nsec / 1e3;
}

/* One batch of cycles; adds each phase's mean to `phases`. 0 when a call failed. */
static int run_cycles(const char *library, const char *node, int cycles, double *phases) {
  for (int i = 0; i < cycles; ++i) {
    double t[kCyclePhases + 1];
    t[0] = now_us();
    void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
    struct DbeFunctions engine;
    if (handle == NULL || !dbe_find_functions(handle, &engine)) return 0;
    t[1] = now_us();
    if (engine.init(DBI_INTERFACE_VERSION, NULL) != DBIERR_NONE) return 0;
    t[2] = now_us();
    hDBICur cursor = NULL;
    if (engine.open(NULL, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node, &cursor) != DBIERR_NONE ||
        engine.begin(cursor) != DBIERR_NONE)
      return 0;
    CFGDesc record;
    while (engine.next(cursor, 0, &record, NULL) == DBIERR_NONE) {
    }
    engine.close(&cursor);
    t[3] = now_us();
    if (engine.stop() != DBIERR_NONE) return 0;
    t[4] = now_us();
    dlclose(handle);
    t[5] = now_us();
    for (int p = 0; p < kCyclePhases; ++p) phases[p] += (t[p + 1] - t[p]) / cycles;
  }
  return 1;
}

struct Floor {
  const char *library, *store, *node, *entry;
  const struct FloorTouches *touches;
};

static int run_floors(const struct Floor *floor, int cycles, double *phases) {
  static struct LibraryPages pages;
  for (int i = 0; i < cycles; ++i) {
    double t[kFloorPhases + 1];
    t[0] = now_us();
    void *handle = dlopen(floor->library, RTLD_NOW | RTLD_LOCAL);
    if (handle == NULL) return 0;
    t[1] = now_us();
    if (!floor_library_pages(handle, &pages)) return 0;
    floor_touch(&pages, floor->touches);
    t[2] = now_us();
    char value[DBI_CFG_VALUE_SIZE];
    if (!floor_look_up(floor->store, floor->node, floor->entry, value, sizeof value)) return 0;
    t[3] = now_us();
    dlclose(handle);
    t[4] = now_us();
    for (int p = 0; p < kFloorPhases; ++p) phases[p] += (t[p + 1] - t[p]) / cycles;
  }
  return 1;
}

/* The pages of the floor library present after its touch, to show that they match. */
static int floor_pages_touched(const struct Floor *floor, struct FloorTouches *touched) {
  void *handle = dlopen(floor->library, RTLD_NOW | RTLD_LOCAL);
  static struct LibraryPages pages;
  const int ok = handle != NULL && floor_library_pages(handle, &pages);
  if (ok) floor_touch(&pages, floor->touches);
  const int recorded = ok && floor_record_touches(&pages, touched);
  if (handle != NULL) dlclose(handle);
  return recorded;
}

/* A fresh page of a file mapped, read and unmapped, and a fresh page of memory written: what
 * every load and release pays for each page it maps and touches. */
static void print_memory_costs(const char *file) {
  enum { kTimes = 2000, kPages = 256 };
  const int fd = open(file, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  double fault = 0, unmap = 0;
  for (int i = 0; i < kTimes; ++i) {
    volatile const char *page = mmap(NULL, 4096, PROT_READ, MAP_PRIVATE, fd, 0);
    if (page == MAP_FAILED) break;
    const double t0 = now_us();
    (void)page[0];
    const double t1 = now_us();
    munmap((void *)page, 4096);
    const double t2 = now_us();
    fault += t1 - t0;
    unmap += t2 - t1;
  }
  close(fd);
  char *memory =
      mmap(NULL, (size_t)kPages * 4096, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (memory == MAP_FAILED) return;
  const double t0 = now_us();
  for (int i = 0; i < kPages; ++i) memory[(size_t)i * 4096] = 1;
  const double fresh = (now_us() - t0) / kPages;
  munmap(memory, (size_t)kPages * 4096);
  printf(
      "\nthis machine: a file page's first read %.1f µs, its unmapping %.1f µs,"
      " a fresh page's first write %.1f µs\n",
      fault / kTimes, unmap / kTimes, fresh);
}

static void print_pages(const char *what, const struct FloorTouches *touches) {
  int kinds[kFloorKinds] = {0}, written = 0;
  for (int t = 0; t < touches->count; ++t) {
    ++kinds[touches->touch[t].kind];
    written += touches->touch[t].write;
  }
  printf("%s: %d KiB (read-only %d, code %d, relocated %d, writable %d pages; %d written)\n", what,
         floor_touched_kib(touches), kinds[kFloorReadOnly], kinds[kFloorCode],
         kinds[kFloorRelocated], kinds[kFloorWritable], written);
}

int main(int argc, char **argv) {
  if (argc != 8) {
    fprintf(stderr, "usage: %s LIBRARY FLOOR_LIBRARY STORE NODE ENTRY CYCLES ROUNDS\n", argv[0]);
    return 2;
  }
  const int cycles = atoi(argv[6]);
  const int rounds = atoi(argv[7]);
  if (cycles < 1 || rounds < 1 || rounds > kMaxRounds) {
    fprintf(stderr, "CYCLES must be at least 1 and ROUNDS 1 to %d\n", kMaxRounds);
    return 2;
  }
  /* Holds SQLite mapped from the start, as a program linked against it does. */
  if (sqlite3_libversion_number() <= 0) return 1;
  static struct FloorTouches touches, floor_touched;
  if (!floor_record_engine_cycle(argv[1], argv[4], &touches)) {
    fprintf(stderr, "the engine library's pages could not be recorded\n");
    return 1;
  }
  const struct Floor floor = {argv[2], argv[3], argv[4], argv[5], &touches};
  static double cycle[kCyclePhases][kMaxRounds], floor_[kFloorPhases][kMaxRounds];
  static double cycle_total[kMaxRounds], floor_total[kMaxRounds];
  for (int r = 0; r < rounds; ++r) {
    double c[kCyclePhases] = {0}, f[kFloorPhases] = {0};
    if (!run_cycles(argv[1], argv[4], cycles, c) || !run_floors(&floor, cycles, f)) {
      fprintf(stderr, "a cycle or its floor failed\n");
      return 1;
    }
    for (int p = 0; p < kCyclePhases; ++p) cycle_total[r] += cycle[p][r] = c[p];
    for (int p = 0; p < kFloorPhases; ++p) floor_total[r] += floor_[p][r] = f[p];
  }
  static const char *const cycle_names[kCyclePhases] = {"load", "start", "read", "stop", "release"};
  static const char *const floor_names[kFloorPhases] = {"load", "touch", "SQLite", "release"};
  printf("| cycle | µs | floor | µs |\n|---|---:|---|---:|\n");
  for (int p = 0; p < kCyclePhases; ++p) {
    printf("| %s | %.1f |", cycle_names[p], median(cycle[p], rounds));
    if (p < kFloorPhases)
      printf(" %s | %.1f |\n", floor_names[p], median(floor_[p], rounds));
    else
      printf(" | |\n");
  }
  const double total = median(cycle_total, rounds), floor_sum = median(floor_total, rounds);
  printf("| whole cycle | %.1f | whole floor | %.1f |\n\nratio: %.2fx\n\n", total, floor_sum,
         total / floor_sum);
  print_pages("pages of the engine library present after a cycle", &touches);
  if (floor_pages_touched(&floor, &floor_touched))
    print_pages("pages of the floor library present after its touch", &floor_touched);
  print_memory_costs(argv[1]);
  return 0;
}
