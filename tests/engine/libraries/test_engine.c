// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
/* A minimal engine library for the engine link's tests. Built in variants:
 * WITHOUT_ENTRY_POINT leaves out DbiInitFn; WITHOUT_CURSORS leaves out the cursor functions;
 * INIT_STATUS sets what DbiInitFn answers. */
#include "dbe32.h"

#ifndef INIT_STATUS
#define INIT_STATUS DBIERR_NONE
#endif

#ifndef WITHOUT_ENTRY_POINT
DBIResult DbiInitFn(uint16_t iVer, pDBIEnv pEnv) {
  (void)pEnv;
  return iVer == DBI_INTERFACE_VERSION ? INIT_STATUS : DBIERR_BAD_VERSION;
}
#endif

DBIResult DbiExit(void) { return DBIERR_NONE; }

#ifndef WITHOUT_CURSORS
DBIResult DbiOpenCfgInfoList(hDBICfg hCfg, int32_t eOpenMode, int32_t eConfigMode,
                             const char *pszCfgPath, hDBICur *phCur) {
  (void)hCfg, (void)eOpenMode, (void)eConfigMode, (void)pszCfgPath, (void)phCur;
  return DBIERR_NODE_NOT_FOUND;
}

DBIResult DbiSetToBegin(hDBICur hCursor) {
  (void)hCursor;
  return DBIERR_INVALID_HANDLE;
}

DBIResult DbiGetNextRecord(hDBICur hCursor, int32_t eLock, void *pRecBuff, void *precProps) {
  (void)hCursor, (void)eLock, (void)pRecBuff, (void)precProps;
  return DBIERR_INVALID_HANDLE;
}

DBIResult DbiModifyRecord(hDBICur hCursor, void *pRecBuf, int32_t bFreeLock) {
  (void)hCursor, (void)pRecBuf, (void)bFreeLock;
  return DBIERR_INVALID_HANDLE;
}

DBIResult DbiCloseCursor(hDBICur *phCursor) {
  (void)phCursor;
  return DBIERR_INVALID_HANDLE;
}
#endif
