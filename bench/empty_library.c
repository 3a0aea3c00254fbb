// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The engine cycle's floor for loading and releasing a library: a library that does nothing,
 * of about the engine library's mapped size (its code, constant and writable data), with
 * the same four segments. */
#include <stddef.h>

#ifndef RAVELSTONE_EMPTY_LIBRARY_BYTES
#define RAVELSTONE_EMPTY_LIBRARY_BYTES (64 * 1024)
#endif

__attribute__((visibility("default")))
const unsigned char ravelstone_empty_padding[RAVELSTONE_EMPTY_LIBRARY_BYTES] = {1};
__attribute__((visibility("default"))) unsigned char ravelstone_empty_data[4096] = {1};

__attribute__((visibility("default"))) size_t ravelstone_empty_size(void) {
  return sizeof ravelstone_empty_padding + ravelstone_empty_data[0];
}
