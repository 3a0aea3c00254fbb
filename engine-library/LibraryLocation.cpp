// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine library finds the machine registry relative to its own file.
#include <dlfcn.h>

#include "FilePaths.h"
#include "StoreLocation.h"
#include "dbe32.h"

#ifndef RAVELSTONE_REGISTRY_FROM_ENGINE
#error "RAVELSTONE_REGISTRY_FROM_ENGINE must name the registry relative to the library"
#endif

namespace enginelib {
namespace {

std::string folderOfThisLibrary() {
  Dl_info info{};
  if (::dladdr(reinterpret_cast<void *>(&DbiInitFn), &info) == 0 || info.dli_fname == nullptr)
    return ".";
  return platform::folderOf(info.dli_fname);
}

}  // namespace

std::string machineRegistryPath() {
  return folderOfThisLibrary() + "/" + RAVELSTONE_REGISTRY_FROM_ENGINE;
}

}  // namespace enginelib
