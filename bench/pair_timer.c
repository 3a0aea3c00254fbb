// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* Times two commands in alternating pairs (A, B, A, B, ...), after one untimed run of each,
 * and prints the median wall time of each in milliseconds, their ratio, and the median
 * peak memory of each in KiB. A command may have a preparation run untimed before each of
 * its runs (to give a change something to change). The commands are started directly,
 * without a shell; their output is discarded; one that ends with another status than
 * STATUS (0 unless given; a preparation: 0) stops the timing.
 *   ravelstone_pair_timer [--status STATUS] RUNS A ARGS... -- B ARGS...
 *                         [-- PREPARE_A ARGS... -- PREPARE_B ARGS...]
 * prints: A_ms B_ms ratio A_KiB B_KiB */
#define _GNU_SOURCE
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include "median.h"

extern char **environ;

enum { kMaxRuns = 1001, kGroups = 4 };

static double now_ms(void) {
  struct timespec t;
  clock_gettime(CLOCK_MONOTONIC, &t);
  return (double)t.tv_sec * 1e3 + (double)t.tv_nsec / 1e6;
}

/* Runs `command` to its end; its wall time and peak memory into `ms` and `kib`. 1 when it
 * exited with `expected`. */
static int run(char **command, int expected, double *ms, double *kib) {
  if (command == NULL || command[0] == NULL) return 1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  const double start = now_ms();
  pid_t child;
  if (posix_spawnp(&child, command[0], &actions, NULL, command, environ) != 0) {
    posix_spawn_file_actions_destroy(&actions);
    return 0;
  }
  posix_spawn_file_actions_destroy(&actions);
  int status = 0;
  struct rusage usage;
  if (wait4(child, &status, 0, &usage) != child) return 0;
  if (ms) *ms = now_ms() - start;
  if (kib) *kib = (double)usage.ru_maxrss;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != expected) {
    fprintf(stderr, "failed: %s\n", command[0]);
    return 0;
  }
  return 1;
}

int main(int argc, char **argv) {
  int expected = 0;
  if (argc > 2 && strcmp(argv[1], "--status") == 0) {
    expected = atoi(argv[2]);
    argc -= 2;
    argv += 2;
  }
  const int runs = argc > 1 ? atoi(argv[1]) : 0;
  char **group[kGroups] = {NULL};
  int groups = 0;
  if (argc > 2) group[groups++] = &argv[2];
  for (int i = 2; i < argc; ++i)
    if (strcmp(argv[i], "--") == 0) {
      argv[i] = NULL;
      if (groups < kGroups) group[groups++] = &argv[i + 1];
    }
  if (runs < 1 || runs > kMaxRuns || groups < 2 || group[1][0] == NULL) {
    fprintf(stderr,
            "usage: ravelstone_pair_timer [--status STATUS] RUNS A ARGS... -- B ARGS..."
            " [-- PREPARE_A... -- PREPARE_B...]\n");
    return 2;
  }
  static double ms[2][kMaxRuns], kib[2][kMaxRuns];
  for (int i = -1; i < runs; ++i)
    for (int c = 0; c < 2; ++c) {
      double t = 0, m = 0;
      if (!run(group[2 + c], 0, NULL, NULL) || !run(group[c], expected, &t, &m)) return 1;
      if (i >= 0) {
        ms[c][i] = t;
        kib[c][i] = m;
      }
    }
  const double a = median(ms[0], runs), b = median(ms[1], runs);
  printf("%.3f %.3f %.3f %.0f %.0f\n", a, b, a / b, median(kib[0], runs), median(kib[1], runs));
  return 0;
}
