// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's C interface. Every call runs under one lock and turns every failure into
// a status: no exception ever leaves the library.
#include <cstring>
#include <mutex>
#include <new>

#include "EngineFailure.h"
#include "EngineInstance.h"
#include "dbe32.h"

namespace {

using enginelib::EngineInstance;

// Passes each C call on to the one engine of the process as a small piece of work whose return
// value becomes the call's status. Callers hold cursors only as handles, which the engine looks up
// again on each use. Record changes gather in the engine until the last DbiExit, so that call's
// status tells whether they were stored.
std::mutex engineLock;
EngineInstance processEngine;

// The lock is held until the status is ready. A std::mutex cannot be locked twice by one thread,
// so `work` must not call another exported function.
template <typename Work>
DBIResult guarded(Work &&work) {
  std::lock_guard hold(engineLock);
  return enginelib::statusOf([&] { return work(processEngine); });
}

}  // namespace

extern "C" {

DBIResult DbiInitFn(uint16_t iVer, pDBIEnv) {
  return guarded([&](EngineInstance &engine) {
    engine.start(iVer);
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiExit(void) {
  return guarded([&](EngineInstance &engine) {
    engine.stop();
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiOpenCfgInfoList(hDBICfg, int32_t eOpenMode, int32_t eConfigMode,
                             const char *pszCfgPath, hDBICur *phCur) {
  return guarded([&](EngineInstance &engine) {
    const bool knownMode = eOpenMode == DBI_OPEN_READWRITE || eOpenMode == DBI_OPEN_READONLY;
    if (pszCfgPath == nullptr || phCur == nullptr || !knownMode ||
        eConfigMode != DBI_CFG_PERSISTENT)
      return DBIResult{DBIERR_INVALID_PARAM};
    // strnlen stops at the first NUL, so a short path is never read past its end.
    const std::size_t length = ::strnlen(pszCfgPath, DBI_MAX_PATH_SIZE);
    // strnlen returns the limit itself when it meets no NUL, so the longest path accepted has
    // DBI_MAX_PATH_SIZE - 1 characters.
    if (length == DBI_MAX_PATH_SIZE) return DBIResult{DBIERR_INVALID_PARAM};
    *phCur = engine.openCursor({pszCfgPath, length}, eOpenMode == DBI_OPEN_READONLY);
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiSetToBegin(hDBICur hCursor) {
  return guarded([&](EngineInstance &engine) {
    engine.cursor(hCursor).rewind();
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiGetNextRecord(hDBICur hCursor, int32_t, void *pRecBuff, void *) {
  return guarded([&](EngineInstance &engine) {
    // Looked up before the buffer is checked, so a stale handle is reported even when the buffer
    // is null.
    auto &cursor = engine.cursor(hCursor);
    if (pRecBuff == nullptr) return DBIResult{DBIERR_INVALID_PARAM};
    // Filled locally first, so at the end of the list the caller's buffer keeps its bytes.
    CFGDesc record;
    if (!cursor.fetchNext(record)) return DBIResult{DBIERR_EOF};
    std::memcpy(pRecBuff, &record, sizeof record);
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiModifyRecord(hDBICur hCursor, void *pRecBuf, int32_t) {
  return guarded([&](EngineInstance &engine) {
    engine.modifyCurrent(hCursor, pRecBuf);
    return DBIResult{DBIERR_NONE};
  });
}

DBIResult DbiCloseCursor(hDBICur *phCursor) {
  return guarded([&](EngineInstance &engine) {
    if (phCursor == nullptr) return DBIResult{DBIERR_INVALID_PARAM};
    engine.closeCursor(*phCursor);
    *phCursor = nullptr;
    return DBIResult{DBIERR_NONE};
  });
}

}  // extern "C"
