// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine's installation record in the machine registry, and the one rule by which
// its string values are read (by the engine link and by the installation look-ups).
#pragma once

#include <string>

namespace platform {
class Registry;
class RegistryKey;
}  // namespace platform

namespace dbe {

inline constexpr const char* kInstallationRoot = "HKEY_LOCAL_MACHINE";
inline constexpr const char* kInstallationKey = "SOFTWARE\\Database Engine";
inline constexpr const char* kDllPathValue = "DLLPATH";
inline constexpr const char* kConfigFileValue = "CONFIGFILE01";

// A string value of an open key: empty when the value is missing or holds no data; the
// data up to its first NUL otherwise, %VAR% references left as stored. Raises
// ERegistryException when the data cannot be read or is not a string.
std::string ReadRegistryString(const platform::RegistryKey& key, const std::string& name);

// A string value of the installation record; empty when the record does not exist.
std::string ReadInstallationString(const platform::Registry& registry, const std::string& name);

}  // namespace dbe
