// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigAccess.h"

#include "EngineLink.h"
#include "InstallationRecord.h"
#include "bcDBEinit.h"

namespace dbe {

std::string EngineConfigAccess::get(const std::string& address) {
  return GetConfigParam(engine_, address);
}

void EngineConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
}

std::uint16_t SystemInstallationQueries::platformId() { return GetPlatformId(system_); }

// Where "DLLPATH" names several folders, its text with the file name appended names no
// file; the version shown is then that of the library the engine link loads.
std::string SystemInstallationQueries::dbeDllPath() {
  const std::string folders = ReadInstallationString(registry_, kDllPathValue);
  if (folders.find(';') != std::string::npos) {
    std::string loaded = EngineLibraryInFolders(folders);
    if (!loaded.empty()) return loaded;
  }
  return GetDBEDllPath(registry_);
}

std::string SystemInstallationQueries::dbeConfigFile() { return GetDBEConfigFile(registry_); }

}  // namespace dbe
