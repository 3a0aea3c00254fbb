// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the settings editor needs of the engine-access unit, behind interfaces that the
// editor's tests replace.
#pragma once

#include <cstdint>
#include <string>

namespace platform {
class Registry;
class SystemInfo;
}  // namespace platform

namespace dbe {

class Engine;

class ConfigAccess {
 public:
  virtual ~ConfigAccess() = default;
  virtual std::string get(const std::string& address) = 0;
  virtual void set(const std::string& address, const std::string& value) = 0;
};

class InstallationQueries {
 public:
  virtual ~InstallationQueries() = default;
  virtual std::uint16_t platformId() = 0;
  virtual std::string dbeDllPath() = 0;
  virtual std::string dbeConfigFile() = 0;
};

// GetConfigParam / SetConfigParam on an engine.
class EngineConfigAccess : public ConfigAccess {
 public:
  explicit EngineConfigAccess(Engine& engine) : engine_(engine) {}
  std::string get(const std::string& address) override;
  void set(const std::string& address, const std::string& value) override;

 private:
  Engine& engine_;
};

// GetPlatformId / GetDBEDllPath / GetDBEConfigFile on the machine registry and system.
class SystemInstallationQueries : public InstallationQueries {
 public:
  SystemInstallationQueries(const platform::Registry& registry, const platform::SystemInfo& system)
      : registry_(registry), system_(system) {}
  std::uint16_t platformId() override;
  std::string dbeDllPath() override;
  std::string dbeConfigFile() override;

 private:
  const platform::Registry& registry_;
  const platform::SystemInfo& system_;
};

}  // namespace dbe
