// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreLocation.h"

#include <cstdlib>
#include <memory>
#include <optional>

#include "EngineFailure.h"
#include "EnvironmentStrings.h"
#include "FilePaths.h"
#include "InstallationRecordNames.h"
#include "Registry.h"
#include "dbe32.h"

namespace enginelib {
namespace {

// A registry string ends at its first NUL, the terminating one included in the data.
std::string textBeforeNul(const std::string &data) { return data.substr(0, data.find('\0')); }

}  // namespace

std::string storePathFromRegistry(const std::string &registryPath) {
  std::unique_ptr<platform::RegistryKey> key;
  std::optional<platform::RegValueInfo> info;
  std::optional<std::string> data;
  try {
    key = platform::makeRegistryFile(registryPath)
              ->openKey(platform::kInstallationRoot, platform::kInstallationKey);
    if (key) info = key->valueInfo(platform::kConfigFileValue);
    if (info) data = key->valueData(platform::kConfigFileValue, info->size);
  } catch (const platform::RegistryFormatError &) {
    throw EngineFailure(DBIERR_STORE_NO_REGISTRY);
  }
  if (!data) throw EngineFailure(DBIERR_STORE_NO_REGISTRY);
  std::string path = textBeforeNul(*data);
  if (info->type == platform::RegType::ExpandString) {
    path = platform::ExpandEnvironmentStrings(path);
  } else if (info->type != platform::RegType::String) {
    throw EngineFailure(DBIERR_STORE_NO_REGISTRY);
  }
  // A relative path would put the store wherever the caller happens to stand.
  if (path.empty() || path.front() != '/') throw EngineFailure(DBIERR_STORE_NO_REGISTRY);
  return path;
}

}  // namespace enginelib
