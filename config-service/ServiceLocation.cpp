// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration service finds the machine registry relative to its own file.
#include <unistd.h>

#include <string>

#include "FilePaths.h"
#include "StoreLocation.h"

#ifndef RAVELSTONE_REGISTRY_FROM_SERVICE
#error "RAVELSTONE_REGISTRY_FROM_SERVICE must name the registry relative to the service"
#endif

namespace enginelib {

std::string machineRegistryPath() {
  std::string path(4096, '\0');
  const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
  if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
  path.resize(static_cast<std::size_t>(length));
  return platform::folderOf(path) + "/" + RAVELSTONE_REGISTRY_FROM_SERVICE;
}

}  // namespace enginelib
