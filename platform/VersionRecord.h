// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The version record that the program and the engine library carry in an ELF section
 * of their own, read from the file without loading it.
 *
 * The section holds NUL-terminated text, one item a line:
 *
 *   RAVELSTONE-VERSION 1
 *   FIXED <major>.<minor>.<release>.<build>        each 0..65535
 *   TRANSLATION <language> <code page>             four hexadecimal digits each; any number
 *   STRING <table key> <name>=<value>              table key such as 040904E4; any number
 */
#ifndef RAVELSTONE_VERSION_RECORD_H
#define RAVELSTONE_VERSION_RECORD_H

#define RAVELSTONE_VERSION_SECTION ".ravelstone.version"
#define RAVELSTONE_VERSION_MAGIC "RAVELSTONE-VERSION 1"

/* Places `text` as the file's version record, kept by a link that drops unused sections. */
#define RAVELSTONE_VERSION_RECORD(text)                                          \
  __attribute__((section(RAVELSTONE_VERSION_SECTION), used, retain, aligned(1))) \
  const char ravelstone_version_record[] = RAVELSTONE_VERSION_MAGIC "\n" text

#endif
