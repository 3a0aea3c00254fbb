// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine link: loads the engine library for a start, releases it after the last stop,
// and forwards every engine operation to it.
#pragma once

#include <cstdint>
#include <memory>

#include "Engine.h"

namespace platform {
class LibraryLoader;
class Registry;
}  // namespace platform

namespace dbe {

inline constexpr const char* kEngineLibraryName = "DBE32.DLL";

class EngineLink : public Engine {
 public:
  // `registry` gives the folders of "DLLPATH"; both must outlive the link.
  EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry);
  ~EngineLink() override;

  DBIResult DbiInit(pDBIEnv env) override;
  DBIResult DbiExit() override;
  DBIResult DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode, const char* path,
                               hDBICur* cursor) override;
  DBIResult DbiSetToBegin(hDBICur cursor) override;
  DBIResult DbiGetNextRecord(hDBICur cursor, int32_t lock, void* record, void* props) override;
  DBIResult DbiModifyRecord(hDBICur cursor, void* record, int32_t freeLock) override;
  DBIResult DbiCloseCursor(hDBICur* cursor) override;

  bool libraryLoaded() const;
  std::uint16_t startCount() const;

 private:
  struct Loaded;
  platform::LibraryLoader& loader_;
  const platform::Registry& registry_;
  std::unique_ptr<Loaded> loaded_;
  std::uint16_t startCount_ = 0;
};

}  // namespace dbe
