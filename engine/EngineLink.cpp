// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineLink.h"

#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "Exceptions.h"
#include "FileSystem.h"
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
  std::string file;  // where it was loaded from; empty when not known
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

// The cause of a call the loaded library cannot answer, naming its file.
std::string LacksText(const std::string& file, const char* function) {
  return (file.empty() ? std::string("the engine library") : file) + " does not export " + function;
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

std::string EngineLibraryInFolders(const std::string& folderList) {
  for (const std::string& folder : SplitFolderList(folderList)) {
    if (folder.front() != '/') continue;
    if (const std::optional<std::string> file =
            platform::findFileIgnoringCase(folder, kEngineLibraryName))
      return *file;
  }
  return {};
}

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
  std::string cause =
      status == ownFailure_ ? ownCause_ : StoreFailureCause(status, registry_, paths_);
  // A value the record lacks may be one whose line was passed over: say which and why.
  if (status == kStatusLibraryNotFound || status == kStatusLibraryLoadFailed ||
      status == DBIERR_STORE_NO_REGISTRY) {
    try {
      for (const std::string& line : registry_.passedOverLines())
        cause += (cause.empty() ? "" : "; ") + line;
    } catch (const platform::RegistryFormatError&) {
      // The file is no registry file at all; the cause says so already.
    }
  }
  return cause;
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
    loadedHere->file = library->path();
    loadedHere->init = Lookup<DbiInitFn_t>(*library, "DbiInitFn");
    // `library` is released here.
    if (!loadedHere->init)
      return fail(kStatusNoEntryPoint, LacksText(loadedHere->file, "DbiInitFn"));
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

// No library loaded is a fault of the caller; a loaded one without the function is the
// library's, and the cause names its file.
DBIResult EngineLink::notLoaded(const char* function) {
  if (!loaded_) return kStatusNotLoaded;
  return fail(kStatusNotLoaded, LacksText(loaded_->file, function));
}

DBIResult EngineLink::DbiExit() {
  if (!loaded_ || !loaded_->exit) return notLoaded("DbiExit");
  const DBIResult status = loaded_->exit();
  // Only a stop the engine did not count leaves it started; any other failure is the
  // session's, reported by a stop that still stopped the engine.
  if (status == DBIERR_NOT_INITIALIZED) return status;
  if (--startCount_ == 0) loaded_.reset();
  return status;
}

DBIResult EngineLink::DbiOpenCfgInfoList(hDBICfg cfg, int32_t openMode, int32_t configMode,
                                         const char* path, hDBICur* cursor) {
  if (!loaded_ || !loaded_->openCfgInfoList) return notLoaded("DbiOpenCfgInfoList");
  return loaded_->openCfgInfoList(cfg, openMode, configMode, path, cursor);
}

DBIResult EngineLink::DbiSetToBegin(hDBICur cursor) {
  if (!loaded_ || !loaded_->setToBegin) return notLoaded("DbiSetToBegin");
  return loaded_->setToBegin(cursor);
}

DBIResult EngineLink::DbiGetNextRecord(hDBICur cursor, int32_t lock, void* record, void* props) {
  if (!loaded_ || !loaded_->getNextRecord) return notLoaded("DbiGetNextRecord");
  return loaded_->getNextRecord(cursor, lock, record, props);
}

DBIResult EngineLink::DbiModifyRecord(hDBICur cursor, void* record, int32_t freeLock) {
  if (!loaded_ || !loaded_->modifyRecord) return notLoaded("DbiModifyRecord");
  return loaded_->modifyRecord(cursor, record, freeLock);
}

DBIResult EngineLink::DbiCloseCursor(hDBICur* cursor) {
  if (!loaded_ || !loaded_->closeCursor) return notLoaded("DbiCloseCursor");
  return loaded_->closeCursor(cursor);
}

}  // namespace dbe
