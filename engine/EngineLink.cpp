// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineLink.h"

#include <limits>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "InstallationRecord.h"
#include "LibraryLoader.h"
#include "Registry.h"
#include "TextSplit.h"

namespace dbe {

// The loaded engine library and the functions found in it; a function the library does
// not export stays null.
struct EngineLink::Loaded {
  std::unique_ptr<platform::Library> library;
  DbiInitFn_t init = nullptr;
  DbiExit_t exit = nullptr;
  DbiOpenCfgInfoList_t openCfgInfoList = nullptr;
  DbiSetToBegin_t setToBegin = nullptr;
  DbiGetNextRecord_t getNextRecord = nullptr;
  DbiModifyRecord_t modifyRecord = nullptr;
  DbiCloseCursor_t closeCursor = nullptr;
};

namespace {

template <typename Function>
Function Lookup(const platform::Library& library, const char* name) {
  return reinterpret_cast<Function>(library.symbol(name));
}

DBIResult StatusForLoadFailure(platform::LoadFailure failure) {
  switch (failure) {
    case platform::LoadFailure::NotFound:
      return kStatusLibraryNotFound;
    case platform::LoadFailure::OutOfMemory:
      return kStatusOutOfMemory;
    default:
      return kStatusLibraryLoadFailed;
  }
}

// The non-empty pieces of a ";"-separated folder list.
std::vector<std::string> SplitFolderList(const std::string& list) {
  std::vector<std::string> folders = platform::splitAt(list, ';');
  std::erase_if(folders, [](const std::string& folder) { return folder.empty(); });
  return folders;
}

// The folders the installation names in "DLLPATH"; an unreadable record names none.
std::vector<std::string> InstalledLibraryFolders(const platform::Registry& registry) {
  try {
    return SplitFolderList(ReadInstallationString(registry, kDllPathValue));
  } catch (const ERegistryException&) {
    return {};
  } catch (const platform::RegistryFormatError&) {
    return {};
  }
}

bool Succeeded(const platform::LoadResult& result) {
  return result.failure == platform::LoadFailure::None && result.library != nullptr;
}

// Tries each installed folder, then the standard search; the status of the last failure
// when none of them has the library. The working folder is never tried: whoever can write
// a file there could otherwise have it run in the place of the engine.
DBIResult LoadEngineLibrary(platform::LibraryLoader& loader, const platform::Registry& registry,
                            std::unique_ptr<platform::Library>& library) {
  platform::LoadResult result;
  for (const std::string& folder : InstalledLibraryFolders(registry)) {
    result = loader.loadFromFolder(folder, kEngineLibraryName);
    if (Succeeded(result)) break;
  }
  if (!Succeeded(result)) result = loader.loadFromStandardSearch(kEngineLibraryName);
  if (!Succeeded(result)) {
    const bool reportedSuccess = result.failure == platform::LoadFailure::None;
    return reportedSuccess ? kStatusLibraryLoadFailed : StatusForLoadFailure(result.failure);
  }
  library = std::move(result.library);
  return DBIERR_NONE;
}

}  // namespace

EngineLink::EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry)
    : loader_(loader), registry_(registry) {}

EngineLink::~EngineLink() = default;

bool EngineLink::libraryLoaded() const { return loaded_ != nullptr; }

std::uint16_t EngineLink::startCount() const { return startCount_; }

DBIResult EngineLink::DbiInit(pDBIEnv env) {
  if (startCount_ == std::numeric_limits<std::uint16_t>::max()) return kStatusTooManyStarts;

  std::unique_ptr<Loaded> loadedHere;
  if (!loaded_) {
    std::unique_ptr<platform::Library> library;
    if (const DBIResult status = LoadEngineLibrary(loader_, registry_, library)) return status;
    loadedHere = std::make_unique<Loaded>();
    loadedHere->init = Lookup<DbiInitFn_t>(*library, "DbiInitFn");
    if (!loadedHere->init) return kStatusNoEntryPoint;  // `library` is released here
    loadedHere->exit = Lookup<DbiExit_t>(*library, "DbiExit");
    loadedHere->openCfgInfoList = Lookup<DbiOpenCfgInfoList_t>(*library, "DbiOpenCfgInfoList");
    loadedHere->setToBegin = Lookup<DbiSetToBegin_t>(*library, "DbiSetToBegin");
    loadedHere->getNextRecord = Lookup<DbiGetNextRecord_t>(*library, "DbiGetNextRecord");
    loadedHere->modifyRecord = Lookup<DbiModifyRecord_t>(*library, "DbiModifyRecord");
    loadedHere->closeCursor = Lookup<DbiCloseCursor_t>(*library, "DbiCloseCursor");
    loadedHere->library = std::move(library);
  }

  const Loaded& engine = loadedHere ? *loadedHere : *loaded_;
  if (const DBIResult status = engine.init(DBI_INTERFACE_VERSION, env)) return status;

  if (loadedHere) loaded_ = std::move(loadedHere);
  ++startCount_;
  return DBIERR_NONE;
}

DBIResult EngineLink::DbiExit() {
  if (!loaded_ || !loaded_->exit) return kStatusNotLoaded;
  const DBIResult status = loaded_->exit();
  // Only a stop the engine did not count leaves it started; any other failure is the
  // session's, reported by a stop that still stopped the engine.
  if (status == DBIERR_NOT_INITIALIZED) return status;
  if (--startCount_ == 0) loaded_.reset();
  return status;
}

DBIResult EngineLink::DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode,
                                         const char* path, hDBICur* cursor) {
  if (!loaded_ || !loaded_->openCfgInfoList) return kStatusNotLoaded;
  return loaded_->openCfgInfoList(cfg, openMode, configMode, path, cursor);
}

DBIResult EngineLink::DbiSetToBegin(hDBICur cursor) {
  if (!loaded_ || !loaded_->setToBegin) return kStatusNotLoaded;
  return loaded_->setToBegin(cursor);
}

DBIResult EngineLink::DbiGetNextRecord(hDBICur cursor, int32_t lock, void* record, void* props) {
  if (!loaded_ || !loaded_->getNextRecord) return kStatusNotLoaded;
  return loaded_->getNextRecord(cursor, lock, record, props);
}

DBIResult EngineLink::DbiModifyRecord(hDBICur cursor, void* record, int32_t freeLock) {
  if (!loaded_ || !loaded_->modifyRecord) return kStatusNotLoaded;
  return loaded_->modifyRecord(cursor, record, freeLock);
}

DBIResult EngineLink::DbiCloseCursor(hDBICur* cursor) {
  if (!loaded_ || !loaded_->closeCursor) return kStatusNotLoaded;
  return loaded_->closeCursor(cursor);
}

}  // namespace dbe
