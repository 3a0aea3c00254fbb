// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SettingsFileLocation.h"

#include <utility>

#include "FilePaths.h"
#include "FileSystem.h"
#include "Messages.h"
#include "StandardPaths.h"

namespace settings {
namespace {

std::string FileIn(const std::string& configFolder, const std::string& name) {
  return platform::joinPath(platform::joinPath(configFolder, kSettingsFolder), name);
}

}  // namespace

SettingsFileLocation::SettingsFileLocation(Installation installation, std::string besideProgram,
                                           const platform::StandardPaths& paths,
                                           const platform::FileSystem& files)
    : installation_(installation),
      besideProgram_(std::move(besideProgram)),
      paths_(paths),
      files_(files) {}

std::string SettingsFileLocation::userFile() const {
  const std::string folder = paths_.userConfigFolder();
  return folder.empty() ? std::string() : FileIn(folder, platform::fileNameOf(besideProgram_));
}

std::string SettingsFileLocation::fileToRead() const {
  if (installation_ == Installation::Relocatable) return besideProgram_;
  const std::string own = userFile();
  // Whatever stands at the user's name is the user's file, even one that cannot be read
  // (a FIFO, a folder): reading it shows it unusable, as writing it is refused, rather
  // than a machine default standing in for a file "Write Ini" would not write.
  if (!own.empty() && files_.nameTaken(own)) return own;
  for (const std::string& folder : paths_.systemConfigFolders()) {
    const std::string machineDefault = FileIn(folder, platform::fileNameOf(besideProgram_));
    if (files_.fileExists(machineDefault)) return machineDefault;
  }
  return own;
}

std::string SettingsFileLocation::fileToWrite() const {
  if (installation_ == Installation::Relocatable) return besideProgram_;
  const std::string own = userFile();
  // Without a configuration folder of the user's own there is nowhere to write.
  if (own.empty())
    throw SettingsFileError(
        platform::joinPath(kSettingsFolder, platform::fileNameOf(besideProgram_)));
  files_.makeFolders(platform::folderOf(own));
  return own;
}

}  // namespace settings
