// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the machine registry keeps the engine's installation record, and the names of
// its values: the engine link and the engine library read the same record.
#pragma once

namespace platform {

inline constexpr const char* kInstallationRoot = "HKEY_LOCAL_MACHINE";
inline constexpr const char* kInstallationKey = "SOFTWARE\\Database Engine";
inline constexpr const char* kDllPathValue = "DLLPATH";
inline constexpr const char* kConfigFileValue = "CONFIGFILE01";
// How many sessions the store's history keeps: a dword.
inline constexpr const char* kHistorySizeValue = "HISTORYSIZE";

}  // namespace platform
