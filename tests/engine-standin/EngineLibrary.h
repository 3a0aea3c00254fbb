// The engine stand-in loaded the way the program loads it: by file, with its functions
// looked up by name.
#pragma once

#include <memory>

#include "idapi32.h"

class EngineLibrary {
 public:
  EngineLibrary();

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
