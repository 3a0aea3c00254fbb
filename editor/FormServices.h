// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Everything the main window reaches outside itself. The start-up passes the real
// services; tests pass fakes.
#pragma once

#include <string>

namespace dbe {
class ConfigAccess;
class InstallationQueries;
}  // namespace dbe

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
  dbe::InstallationQueries& installation;
  const platform::VersionQuery& versions;
  platform::ProfileFile& profile;
  std::string settingsFilePath;  // the program's path with ".INI" for its extension
  platform::PlacementStore& placement;
  AboutBoxServices about;
};

}  // namespace editor
