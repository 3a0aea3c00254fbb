// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* A library planted in the working folder under the engine library's name: loading it
 * leaves a file "planted-ran" in the working folder, and its engine start says so too. */
#include <fcntl.h>
#include <stdint.h>
#include <unistd.h>

static void leave_mark(void) {
  int fd = open("planted-ran", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (fd >= 0) close(fd);
}

__attribute__((constructor)) static void on_load(void) { leave_mark(); }

__attribute__((visibility("default"))) uint16_t DbiInitFn(uint16_t version, void* env) {
  (void)version;
  (void)env;
  leave_mark();
  return 0;
}
