// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The few file-system questions the program asks.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The path of the file in `folder` whose name equals `name` regardless of letter case
// (an exact match wins); nothing when there is none.
std::optional<std::string> findFileIgnoringCase(const std::string& folder, const std::string& name);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool fileExists(const std::string& path) const = 0;
  // Whether both paths name one existing file (the same device and inode, through any
  // symbolic links): a hard link or another spelling of a name is the same file. A
  // stand-in that does not answer finds no two paths the same.
  virtual bool sameFile(const std::string&, const std::string&) const { return false; }
  // Only the settings file's place asks the following; a stand-in that does not answer
  // them keeps the file beside the program.

  // Whether this user may write the file at `path` (through a symbolic link there), or
  // create it when it is missing. A file without any write permission bit is read-only.
  virtual bool mayWriteOrCreate(const std::string&) const { return true; }
  // The user's configuration folder: $XDG_CONFIG_HOME when it is an absolute path, else
  // ".config" in the home folder; empty when the user has no home folder.
  virtual std::string userConfigFolder() const { return {}; }
  // Makes `folder` and any missing folder above it, for this user alone; true when it
  // stands as a folder afterwards.
  virtual bool makeFolders(const std::string&) const { return false; }
};

std::unique_ptr<FileSystem> makeFileSystem();

// The program's settings file is `besideProgram` (the program's own path with ".INI"),
// and, for a user who may not keep it there, the user's own copy of the same name in
// the program's folder of the user's configuration folder.
std::string userSettingsFile(const FileSystem& files, const std::string& besideProgram);

// The file "Read Ini" reads: the user's copy when it exists, else the file beside the
// program (an administrator's default for every user).
std::string settingsFileToRead(const FileSystem& files, const std::string& besideProgram);

// The file "Write Ini" writes: the file beside the program when this user may write it
// or create it, else the user's copy, whose folder is made when missing.
std::string settingsFileToWrite(const FileSystem& files, const std::string& besideProgram);

}  // namespace platform
