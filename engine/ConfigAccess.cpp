// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigAccess.h"

#include "bcDBEinit.h"

namespace dbe {

std::string EngineConfigAccess::get(const std::string& address) {
  return GetConfigParam(engine_, address);
}

void EngineConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
}

std::uint16_t SystemInstallationQueries::platformId() { return GetPlatformId(system_); }

std::string SystemInstallationQueries::dbeDllPath() { return GetDBEDllPath(registry_); }

std::string SystemInstallationQueries::dbeConfigFile() { return GetDBEConfigFile(registry_); }

}  // namespace dbe
