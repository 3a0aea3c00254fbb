#include "ConfigAccess.h"

#include "bcBDEinit.h"

namespace bde {

std::string EngineConfigAccess::get(const std::string& address) {
  return GetConfigParam(engine_, address);
}

void EngineConfigAccess::set(const std::string& address, const std::string& value) {
  SetConfigParam(engine_, address, value);
}

std::uint16_t SystemInstallationQueries::platformId() { return GetPlatformId(system_); }

std::string SystemInstallationQueries::bdeDllPath() { return GetBDEDllPath(registry_); }

std::string SystemInstallationQueries::bdeConfigFile() { return GetBDEConfigFile(registry_); }

}  // namespace bde
