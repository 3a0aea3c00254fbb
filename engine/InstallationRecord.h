// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's installation record in the machine registry, and the one rule by which
// its string values are read (by the engine link and by the installation look-ups).
#pragma once

#include <string>

#include "InstallationRecordNames.h"

namespace platform {
class Registry;
class RegistryKey;
}  // namespace platform

namespace dbe {

using platform::kConfigFileValue;
using platform::kDllPathValue;
using platform::kInstallationKey;
using platform::kInstallationRoot;

// A string value of an open key: empty when the value is missing or holds no data; the
// data up to its first NUL otherwise, %VAR% references left as stored. Raises
// ERegistryException when the data cannot be read or is not a string.
std::string ReadRegistryString(const platform::RegistryKey& key, const std::string& name);

// A string value of the installation record; empty when the record does not exist.
std::string ReadInstallationString(const platform::Registry& registry, const std::string& name);

}  // namespace dbe
