// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The pages a library touches, and the same pages touched in the floor library. A loaded
 * library's pages are listed in the order of its loaded segments, each of one kind:
 * read-only, code or writable. The engine library's pages present after a cycle (read, or
 * written and so copied) are recorded once; each floor cycle then touches, in the floor
 * library, the page of the same kind at the same place among the pages of that kind, and
 * writes it where the engine's was written. */
#ifndef FLOOR_PAGES_H
#define FLOOR_PAGES_H

#ifndef _GNU_SOURCE
#define _GNU_SOURCE
#endif
#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <stdint.h>
#include <unistd.h>

#include "dbe32_functions.h"

enum { kFloorPageSize = 4096, kFloorMaxPages = 512 };
/* Relocated: writable data made read-only once the loader has relocated it (RELRO); the
 * floor can only read those. */
enum FloorPageKind { kFloorReadOnly, kFloorCode, kFloorRelocated, kFloorWritable, kFloorKinds };

/* A loaded library's pages of each kind, in the order of its segments. */
struct LibraryPages {
  int count[kFloorKinds];
  unsigned char *page[kFloorKinds][kFloorMaxPages];
};

/* Pages to touch: each by its kind and its place among the pages of that kind. */
struct FloorTouches {
  int count;
  struct {
    unsigned char kind;
    unsigned char write;
    int index;
  } touch[(int)kFloorKinds * kFloorMaxPages];
};

struct FloorSearch {
  ElfW(Addr) base;
  struct LibraryPages *pages;
};

static inline int floor_list_segments(struct dl_phdr_info *info, size_t size, void *data) {
  (void)size;
  struct FloorSearch *search = (struct FloorSearch *)data;
  if (info->dlpi_addr != search->base) return 0;
  uintptr_t relro_start = 0, relro_end = 0;
  for (int i = 0; i < info->dlpi_phnum; ++i)
    if (info->dlpi_phdr[i].p_type == PT_GNU_RELRO) {
      relro_start = info->dlpi_addr + info->dlpi_phdr[i].p_vaddr;
      relro_end = relro_start + info->dlpi_phdr[i].p_memsz;
    }
  for (int i = 0; i < info->dlpi_phnum; ++i) {
    const ElfW(Phdr) *segment = &info->dlpi_phdr[i];
    if (segment->p_type != PT_LOAD) continue;
    const uintptr_t first = (info->dlpi_addr + segment->p_vaddr) & ~(uintptr_t)(kFloorPageSize - 1);
    const uintptr_t end = info->dlpi_addr + segment->p_vaddr + segment->p_memsz;
    for (uintptr_t page = first; page < end; page += kFloorPageSize) {
      const int kind = !(segment->p_flags & PF_W)
                           ? ((segment->p_flags & PF_X) ? kFloorCode : kFloorReadOnly)
                       : (page + kFloorPageSize <= relro_end && page + kFloorPageSize > relro_start)
                           ? kFloorRelocated
                           : kFloorWritable;
      if (search->pages->count[kind] < kFloorMaxPages)
        search->pages->page[kind][search->pages->count[kind]++] = (unsigned char *)page;
    }
  }
  return 1;
}

/* The pages of the library loaded as `handle`. 0 when it cannot be found. */
static inline int floor_library_pages(void *handle, struct LibraryPages *pages) {
  struct link_map *map = NULL;
  if (dlinfo(handle, RTLD_DI_LINKMAP, &map) != 0 || map == NULL) return 0;
  struct FloorSearch search = {map->l_addr, pages};
  for (int k = 0; k < kFloorKinds; ++k) pages->count[k] = 0;
  return dl_iterate_phdr(floor_list_segments, &search) == 1;
}

/* Records which of `library`'s pages are present in this process now, and which of those
 * were written (no longer the file's page). 0 when the page map cannot be read. */
static inline int floor_record_touches(const struct LibraryPages *library,
                                       struct FloorTouches *touches) {
  const int map = open("/proc/self/pagemap", O_RDONLY | O_CLOEXEC);
  if (map < 0) return 0;
  touches->count = 0;
  for (int kind = 0; kind < kFloorKinds; ++kind)
    for (int i = 0; i < library->count[kind]; ++i) {
      uint64_t entry = 0;
      const off_t at = (off_t)((uintptr_t)library->page[kind][i] / kFloorPageSize * sizeof entry);
      if (pread(map, &entry, sizeof entry, at) != (ssize_t)sizeof entry) {
        close(map);
        return 0;
      }
      if (!((entry >> 63) & 1)) continue; /* not present */
      touches->touch[touches->count].kind = (unsigned char)kind;
      touches->touch[touches->count].write = !((entry >> 61) & 1); /* no longer the file's */
      touches->touch[touches->count++].index = i;
    }
  close(map);
  return 1;
}

/* Touches in `library` (the floor library, loaded) the recorded pages; where the floor has
 * fewer pages of a kind, the places wrap round. */
static inline void floor_touch(const struct LibraryPages *library,
                               const struct FloorTouches *touches) {
  for (int t = 0; t < touches->count; ++t) {
    const int kind = touches->touch[t].kind;
    if (library->count[kind] == 0) continue;
    volatile unsigned char *page =
        library->page[kind][touches->touch[t].index % library->count[kind]];
    const unsigned char byte = *page;
    if (touches->touch[t].write && kind == kFloorWritable) *page = byte;
  }
}

/* The pages of the engine library at `library` present at the end of one cycle (loaded,
 * started, the node at `node_path` read to its end, stopped), before its release. The
 * library must not be loaded already. 0 when a step failed. */
static inline int floor_record_engine_cycle(const char *library, const char *node_path,
                                            struct FloorTouches *touches) {
  void *handle = dlopen(library, RTLD_NOW | RTLD_LOCAL);
  struct DbeFunctions engine;
  if (handle == NULL) return 0;
  int ok = dbe_find_functions(handle, &engine) &&
           engine.init(DBI_INTERFACE_VERSION, NULL) == DBIERR_NONE;
  if (ok) {
    hDBICur cursor = NULL;
    ok =
        engine.open(NULL, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, node_path, &cursor) == DBIERR_NONE;
    CFGDesc record;
    while (ok && engine.next(cursor, 0, &record, NULL) == DBIERR_NONE) {
    }
    if (cursor != NULL) engine.close(&cursor);
    ok = (engine.stop() == DBIERR_NONE) && ok;
  }
  static struct LibraryPages pages;
  ok = ok && floor_library_pages(handle, &pages) && floor_record_touches(&pages, touches);
  dlclose(handle);
  return ok;
}

/* The pages recorded, in KiB. */
static inline int floor_touched_kib(const struct FloorTouches *touches) {
  return touches->count * (kFloorPageSize / 1024);
}

#endif
