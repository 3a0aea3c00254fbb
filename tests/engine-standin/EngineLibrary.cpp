#include "EngineLibrary.h"

#include <dlfcn.h>

#include <stdexcept>

namespace {

template <typename Function>
void lookUp(void *library, const char *name, Function &target) {
  target = reinterpret_cast<Function>(::dlsym(library, name));
  // One missing symbol fails the whole construction, and handle_ then closes the library.
  if (target == nullptr) throw std::runtime_error(std::string("missing ") + name);
}

}  // namespace

EngineLibrary::EngineLibrary() {
  handle_.reset(::dlopen(RAVELSTONE_STANDIN_LIBRARY, RTLD_NOW | RTLD_LOCAL));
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
