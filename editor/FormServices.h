// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Everything the main window reaches outside itself. The start-up passes the real
// services; tests pass fakes.
#pragma once

#include <string>

namespace dbe {
class ConfigAccess;
class HeldSession;
class InstallationQueries;
}  // namespace dbe

namespace settings {
class SettingsFileLocation;
}

namespace platform {
class MessageBoxes;
class PlacementStore;
class ProfileFile;
class Shell;
class FileSystem;
class SystemInfo;
class VersionQuery;
}  // namespace platform

namespace editor {

// What the about box reads and starts.
struct AboutBoxServices {
  std::string programPath;  // the running program's file: its version record, its .txt
  const platform::VersionQuery& versions;
  const platform::SystemInfo& system;
  const platform::FileSystem& files;
  platform::Shell& shell;
};

struct FormServices {
  dbe::ConfigAccess& config;
  dbe::HeldSession& session;  // holds the engine across a whole "Set Config"
  dbe::InstallationQueries& installation;
  const platform::VersionQuery& versions;
  platform::ProfileFile& profile;
  const settings::SettingsFileLocation& settingsFile;
  platform::PlacementStore& placement;
  AboutBoxServices about;
};

}  // namespace editor
