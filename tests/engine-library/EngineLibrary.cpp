// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "EngineLibrary.h"

#include <dlfcn.h>

#include <stdexcept>
#include <string>

namespace fs = std::filesystem;

namespace {

// Loads an engine library file, fills a set of function pointers from it by name, and builds the
// folder layout in which an installed copy looks for its registry. Construction either yields a
// complete set of functions or throws, so callers need not test the pointers. They stay valid only
// while the object holds its handle, which closes the library when released.
template <typename Function>
void lookUp(void *library, const char *name, Function &target) {
  target = reinterpret_cast<Function>(::dlsym(library, name));
  if (target == nullptr) throw std::runtime_error(std::string("missing ") + name);
}

}  // namespace

EngineLibrary::EngineLibrary() : EngineLibrary(builtEngineLibrary()) {}

EngineLibrary::EngineLibrary(const fs::path &file) {
  // RTLD_NOW makes an unresolved symbol fail here and not at some later call, and RTLD_LOCAL keeps
  // the library's names out of the lookup for libraries loaded afterwards. If a later lookUp
  // throws, handle_ still closes the library.
  handle_.reset(::dlopen(file.c_str(), RTLD_NOW | RTLD_LOCAL));
  if (!handle_) throw std::runtime_error(::dlerror());
  void *library = handle_.get();
  lookUp(library, "DbiInitFn", init);
  lookUp(library, "DbiExit", exit);
  lookUp(library, "DbiOpenCfgInfoList", openCfgInfoList);
  lookUp(library, "DbiSetToBegin", setToBegin);
  lookUp(library, "DbiGetNextRecord", getNextRecord);
  lookUp(library, "DbiModifyRecord", modifyRecord);
  lookUp(library, "DbiCloseCursor", closeCursor);
}

void EngineLibrary::Closer::operator()(void *library) const { ::dlclose(library); }

fs::path builtEngineLibrary() { return RAVELSTONE_ENGINE_LIBRARY; }

fs::path installEngineCopy(const fs::path &prefix) {
  const fs::path folder = prefix / RAVELSTONE_ENGINE_DIR;
  fs::create_directories(folder);
  // Only the registry's folder is made; the registry file is left for the caller to write.
  fs::create_directories(installedRegistry(prefix).parent_path());
  const fs::path copy = folder / "DBE32.DLL";
  fs::copy_file(builtEngineLibrary(), copy, fs::copy_options::overwrite_existing);
  return copy;
}

fs::path installedRegistry(const fs::path &prefix) {
  return prefix / RAVELSTONE_REGISTRY_DIR / "machine.reg";
}

bool libraryIsMapped(const fs::path &file) {
  // With RTLD_NOLOAD the loader returns a handle only for a library already resident, so null is
  // an answer here and not an error.
  void *handle = ::dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  ::dlclose(handle);  // gives back the reference the question took
  return true;
}
