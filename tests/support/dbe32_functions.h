// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* The seven engine functions of an engine library loaded with dlopen, for small C
 * programs that drive the library directly. */
#ifndef DBE32_FUNCTIONS_H
#define DBE32_FUNCTIONS_H

#include <dlfcn.h>

#include "dbe32.h"

struct DbeFunctions {
  DbiInitFn_t init;
  DbiExit_t stop;
  DbiOpenCfgInfoList_t open;
  DbiSetToBegin_t begin;
  DbiGetNextRecord_t next;
  DbiModifyRecord_t modify;
  DbiCloseCursor_t close;
};

/* Looks every function up in `library`; 0 when one is missing. */
static inline int dbe_find_functions(void *library, struct DbeFunctions *engine) {
  engine->init = (DbiInitFn_t)dlsym(library, "DbiInitFn");
  engine->stop = (DbiExit_t)dlsym(library, "DbiExit");
  engine->open = (DbiOpenCfgInfoList_t)dlsym(library, "DbiOpenCfgInfoList");
  engine->begin = (DbiSetToBegin_t)dlsym(library, "DbiSetToBegin");
  engine->next = (DbiGetNextRecord_t)dlsym(library, "DbiGetNextRecord");
  engine->modify = (DbiModifyRecord_t)dlsym(library, "DbiModifyRecord");
  engine->close = (DbiCloseCursor_t)dlsym(library, "DbiCloseCursor");
  return engine->init && engine->stop && engine->open && engine->begin && engine->next &&
         engine->modify && engine->close;
}

#endif
