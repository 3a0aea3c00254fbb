// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the engine finds its persistent configuration: the path in the value
// CONFIGFILE01 of its installation record in the machine registry.
#pragma once

#include <string>

namespace enginelib {

// The machine registry file: the installed registry found relative to the running engine
// library's or configuration service's own file, and nothing else.
std::string machineRegistryPath();

// The store path held by CONFIGFILE01 in the registry file at `registryPath`.
// Throws EngineFailure(DBIERR_STORE_NO_REGISTRY) when the file, the key or the value is
// missing, unreadable or not a string, or when the path is not absolute once expanded.
std::string storePathFromRegistry(const std::string &registryPath);

}  // namespace enginelib
