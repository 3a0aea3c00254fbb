// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine operations as the callers use them. The engine link implements them over
// the engine library; tests put a scripted engine in its place.
#pragma once

#include <string>

#include "LinkStatuses.h"
#include "dbe32.h"

namespace dbe {

class Engine {
 public:
  virtual ~Engine() = default;
  virtual DBIResult DbiInit(pDBIEnv env) = 0;
  virtual DBIResult DbiExit() = 0;
  virtual DBIResult DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode,
                                       const char* path, hDBICur* cursor) = 0;
  virtual DBIResult DbiSetToBegin(hDBICur cursor) = 0;
  virtual DBIResult DbiGetNextRecord(hDBICur cursor, int32_t lock, void* record, void* props) = 0;
  virtual DBIResult DbiModifyRecord(hDBICur cursor, void* record, int32_t freeLock) = 0;
  virtual DBIResult DbiCloseCursor(hDBICur* cursor) = 0;

  // What is known of the cause of `status`, just returned by one of the operations, for
  // the person who reads the failure: a file, a line, the system's reason. Empty when
  // nothing is known beyond the status.
  virtual std::string failureCause(DBIResult /*status*/) const { return {}; }
};

}  // namespace dbe
