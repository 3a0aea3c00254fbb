// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "InstallationRecord.h"

#include <memory>

#include "Exceptions.h"
#include "Registry.h"

namespace dbe {

namespace {

// Reads text values from the registry in two steps: the lookup for the installation record opens
// its key and hands it to the reader of a single value. An absent key, value or data ends in an
// empty string, while unreadable data or another type raises ERegistryException.
bool IsStringType(platform::RegType type) {
  return type == platform::RegType::String || type == platform::RegType::ExpandString;
}

}  // namespace

std::string ReadRegistryString(const platform::RegistryKey& key, const std::string& name) {
  const auto info = key.valueInfo(name);
  // This comes before the type check, so a value without data reads as empty whatever its type.
  if (!info || info->size == 0) return {};
  const auto data = key.valueData(name, info->size);
  if (!data) throw ERegistryException("Failed to get data for '" + name + "'");
  if (!IsStringType(info->type)) throw ERegistryException("Invalid data type for '" + name + "'");
  // Without a NUL, find gives npos and the whole data is kept.
  return data->substr(0, data->find('\0'));
}

std::string ReadInstallationString(const platform::Registry& registry, const std::string& name) {
  const std::unique_ptr<platform::RegistryKey> key =
      registry.openKey(kInstallationRoot, kInstallationKey);
  if (!key) return {};
  return ReadRegistryString(*key, name);
}

}  // namespace dbe
