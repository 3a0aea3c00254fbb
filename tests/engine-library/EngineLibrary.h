// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine stand-in loaded the way the program loads it: by file, with its functions
// looked up by name.
#pragma once

#include <filesystem>
#include <memory>

#include "dbe32.h"

class EngineLibrary {
 public:
  // The library as built, outside any installed tree: it finds no machine registry.
  EngineLibrary();
  // The library file at `file`, typically a copy in an installed-layout tree.
  explicit EngineLibrary(const std::filesystem::path &file);

  DbiInitFn_t init = nullptr;
  DbiExit_t exit = nullptr;
  DbiOpenCfgInfoList_t openCfgInfoList = nullptr;
  DbiSetToBegin_t setToBegin = nullptr;
  DbiGetNextRecord_t getNextRecord = nullptr;
  DbiModifyRecord_t modifyRecord = nullptr;
  DbiCloseCursor_t closeCursor = nullptr;

 private:
  struct Closer {
    void operator()(void *library) const;
  };
  std::unique_ptr<void, Closer> handle_;
};

// The engine library as built.
std::filesystem::path builtEngineLibrary();

// Installs a copy of the built engine library into `prefix`, laid out as an installed
// tree; returns the copy's path. The machine registry it reads is installedRegistry().
std::filesystem::path installEngineCopy(const std::filesystem::path &prefix);

// Where the engine library installed into `prefix` finds its machine registry.
std::filesystem::path installedRegistry(const std::filesystem::path &prefix);

// Whether the library file at `file` is mapped into this process; asks the loader
// without loading it.
bool libraryIsMapped(const std::filesystem::path &file);
