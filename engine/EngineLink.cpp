// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineLink.h"

#include <limits>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "InstallationRecord.h"
#include "LibraryLoader.h"
#include "PathAccess.h"
#include "Registry.h"
#include "StoreDiagnosis.h"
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

// The non-empty pieces of a ";"-separated folder list.
std::vector<std::string> SplitFolderList(const std::string& list) {
  std::vector<std::string> folders = platform::splitAt(list, ';');
  std::erase_if(folders, [](const std::string& folder) { return folder.empty(); });
  return folders;
}

bool Succeeded(const platform::LoadResult& result) {
  return result.failure == platform::LoadFailure::None && result.library != nullptr;
}

std::string Joined(const std::vector<std::string>& parts) {
  std::string joined;
  for (const std::string& part : parts) joined += (joined.empty() ? "" : "; ") + part;
  return joined;
}

}  // namespace

EngineLink::EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry)
    : loader_(loader),
      registry_(registry),
      systemPaths_(platform::makePathAccess()),
      paths_(*systemPaths_) {}

EngineLink::EngineLink(platform::LibraryLoader& loader, const platform::Registry& registry,
                       const platform::PathAccess& paths)
    : loader_(loader), registry_(registry), paths_(paths) {}

EngineLink::~EngineLink() = default;

bool EngineLink::libraryLoaded() const { return loaded_ != nullptr; }

std::uint16_t EngineLink::startCount() const { return startCount_; }

DBIResult EngineLink::fail(DBIResult status, std::string cause) {
  ownFailure_ = status;
  ownCause_ = std::move(cause);
  return status;
}

std::string EngineLink::failureCause(DBIResult status) const {
  if (status == ownFailure_) return ownCause_;
  return StoreFailureCause(status, registry_, paths_);
}

// Tries each folder "DLLPATH" names, then the standard search. A folder that is not an
// absolute path is passed over, as the working folder is never tried: whoever can write a
// file there could otherwise have it run in the place of the engine. A library found but
// not loaded outweighs one not found; the cause holds what every place said.
DBIResult EngineLink::loadLibrary(std::unique_ptr<platform::Library>& library) {
  std::vector<std::string> said;
  std::string folderList;
  try {
    folderList = ReadInstallationString(registry_, kDllPathValue);
  } catch (const platform::RegistryFormatError& error) {
    // The record cannot be read at all: the search it would direct is not made either.
    return fail(DBIERR_STORE_NO_REGISTRY, error.what());
  } catch (const ERegistryException& error) {
    said.push_back(error.message());
  }
  const std::vector<std::string> folders = SplitFolderList(folderList);
  if (folders.empty()) said.push_back("DLLPATH names no folder");
  bool foundButNotLoaded = false;
  for (const std::string& folder : folders) {
    if (folder.front() != '/') {
      said.push_back("DLLPATH's folder '" + folder +
                     "' is not an absolute path and was passed over");
      continue;
    }
    platform::LoadResult result = loader_.loadFromFolder(folder, kEngineLibraryName);
    if (Succeeded(result)) {
      library = std::move(result.library);
      return DBIERR_NONE;
    }
    if (!result.detail.empty()) said.push_back(result.detail);
    foundButNotLoaded = foundButNotLoaded || result.failure != platform::LoadFailure::NotFound;
  }
  platform::LoadResult result = loader_.loadFromStandardSearch(kEngineLibraryName);
  if (Succeeded(result)) {
    library = std::move(result.library);
    return DBIERR_NONE;
  }
  if (!result.detail.empty()) said.push_back("the standard library search: " + result.detail);
  foundButNotLoaded = foundButNotLoaded || result.failure != platform::LoadFailure::NotFound;
  return fail(foundButNotLoaded ? kStatusLibraryLoadFailed : kStatusLibraryNotFound, Joined(said));
}

DBIResult EngineLink::DbiInit(pDBIEnv env) {
  ownFailure_ = DBIERR_NONE;
  if (startCount_ == std::numeric_limits<std::uint16_t>::max()) return kStatusTooManyStarts;

  std::unique_ptr<Loaded> loadedHere;
  if (!loaded_) {
    std::unique_ptr<platform::Library> library;
    if (const DBIResult status = loadLibrary(library)) return status;
    loadedHere = std::make_unique<Loaded>();
    loadedHere->init = Lookup<DbiInitFn_t>(*library, "DbiInitFn");
    if (!loadedHere->init) return fail(kStatusNoEntryPoint, {});  // `library` is released here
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
