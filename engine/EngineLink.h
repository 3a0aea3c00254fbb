// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine link: loads the engine library for a start, releases it after the last stop,
// and forwards every engine operation to it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "Engine.h"

namespace platform {
class Library;
class LibraryLoader;
class PathAccess;
class Registry;
}  // namespace platform

namespace dbe {

inline constexpr const char* kEngineLibraryName = "DBE32.DLL";

// The engine library's file in the folders of "DLLPATH" `folderList` (";"-separated), as
// the link looks for it: the first folder given by an absolute path that holds it, the
// stored name's letter case as it is; empty when none does.
std::string EngineLibraryInFolders(const std::string& folderList);

class EngineLink : public Engine {
 public:
  // `registry` gives the folders of "DLLPATH"; both must outlive the link. The causes of
  // the store's failures are asked of `paths`, the system's when none is given.
  EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry);
  EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry,
             const platform::PathAccess& paths);
  ~EngineLink() override;

  DBIResult DbiInit(pDBIEnv env) override;
  DBIResult DbiExit() override;
  DBIResult DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode, const char* path,
                               hDBICur* cursor) override;
  DBIResult DbiSetToBegin(hDBICur cursor) override;
  DBIResult DbiGetNextRecord(hDBICur cursor, int32_t lock, void* record, void* props) override;
  DBIResult DbiModifyRecord(hDBICur cursor, void* record, int32_t freeLock) override;
  DBIResult DbiCloseCursor(hDBICur* cursor) override;
  // The loader's messages or the registry's for a status the link gave itself; for the
  // store's statuses, what the system says of the store named in "CONFIGFILE01".
  std::string failureCause(DBIResult status) const override;

  bool libraryLoaded() const;
  std::uint16_t startCount() const;

 private:
  struct Loaded;
  DBIResult loadLibrary(std::unique_ptr<platform::Library>& library);
  DBIResult fail(DBIResult status, std::string cause);
  DBIResult notLoaded(const char* function);

  platform::LibraryLoader& loader_;
  const platform::Registry& registry_;
  std::unique_ptr<platform::PathAccess> systemPaths_;  // when no other was given
  const platform::PathAccess& paths_;
  DBIResult ownFailure_ = DBIERR_NONE;  // the last failure the link gave itself
  std::string ownCause_;                // and its cause
  std::unique_ptr<Loaded> loaded_;
  std::uint16_t startCount_ = 0;
};

}  // namespace dbe
