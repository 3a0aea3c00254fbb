// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// An engine that serves one node's entries, answers with scripted statuses and records
// every call with the arguments that matter to the callers.
#pragma once

#include <algorithm>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "Engine.h"

namespace enginetest {

// A record whose every byte outside the name and the value text is a recognisable
// pattern, so that a byte changed by the caller shows.
inline CFGDesc Entry(const std::string& name, const std::string& value) {
  CFGDesc record;
  auto* bytes = reinterpret_cast<unsigned char*>(&record);
  for (std::size_t i = 0; i < sizeof record; ++i)
    bytes[i] = static_cast<unsigned char>(0xA0 + i % 37);
  std::memcpy(record.szNodeName, name.c_str(), std::min(name.size() + 1, sizeof record.szNodeName));
  std::memcpy(record.szValue, value.c_str(), std::min(value.size() + 1, sizeof record.szValue));
  return record;
}

class ScriptedEngine : public dbe::Engine {
 public:
  std::vector<CFGDesc> entries;  // the node, in fetch order
  DBIResult initStatus = 0, openStatus = 0, setToBeginStatus = 0, modifyStatus = 0, closeStatus = 0,
            exitStatus = 0;
  std::optional<std::size_t> failFetchAt;  // this fetch (0-based) fails
  DBIResult fetchFailure = 0x3E02;

  std::vector<std::string> calls;  // name and arguments of every call
  std::vector<std::string> names;  // name only
  std::string openedPath;
  std::vector<CFGDesc> modified;  // records handed back, as they arrived

  DBIResult DbiInit(pDBIEnv env) override {
    record("DbiInit", env ? "env" : "env=null");
    return initStatus;
  }
  DBIResult DbiExit() override {
    record("DbiExit", "");
    return exitStatus;
  }
  DBIResult DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode, const char* path,
                               hDBICur* cursor) override {
    openedPath = path;
    record("DbiOpenCfgInfoList", std::string(cfg ? "cfg" : "cfg=null") +
                                     " open=" + std::to_string(openMode) +
                                     " config=" + std::to_string(configMode) + " path=" + path);
    if (openStatus != 0) return openStatus;
    *cursor = kCursor;
    next_ = 0;
    return 0;
  }
  DBIResult DbiSetToBegin(hDBICur cursor) override {
    record("DbiSetToBegin", cursorArg(cursor));
    next_ = 0;
    return setToBeginStatus;
  }
  DBIResult DbiGetNextRecord(hDBICur cursor, int32_t lock, void* buffer, void* props) override {
    record("DbiGetNextRecord", cursorArg(cursor) + " lock=" + std::to_string(lock) +
                                   (props ? " props" : " props=null"));
    if (failFetchAt && *failFetchAt == fetches_++) return fetchFailure;
    if (next_ >= entries.size()) return DBIERR_EOF;
    std::memcpy(buffer, &entries[next_++], sizeof(CFGDesc));
    return 0;
  }
  DBIResult DbiModifyRecord(hDBICur cursor, void* buffer, int32_t freeLock) override {
    record("DbiModifyRecord", cursorArg(cursor) + " freeLock=" + std::to_string(freeLock));
    CFGDesc copy;
    std::memcpy(&copy, buffer, sizeof copy);
    modified.push_back(copy);
    return modifyStatus;
  }
  DBIResult DbiCloseCursor(hDBICur* cursor) override {
    record("DbiCloseCursor", cursorArg(*cursor));
    return closeStatus;
  }

 private:
  static inline int cursorTag_ = 0;
  static inline hDBICur const kCursor = &cursorTag_;

  static std::string cursorArg(hDBICur cursor) {
    return cursor == kCursor ? "cursor" : "WRONG-CURSOR";
  }
  void record(const char* name, const std::string& args) {
    names.push_back(name);
    calls.push_back(args.empty() ? name : std::string(name) + "(" + args + ")");
  }

  std::size_t next_ = 0;
  std::size_t fetches_ = 0;
};

}  // namespace enginetest
