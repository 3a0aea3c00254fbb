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
  // Whether the name stands for anything at all: a file of any kind (a FIFO, a device, a
  // folder) or a symbolic link, even one that leads nowhere. A stand-in that knows only
  // regular files answers as fileExists.
  virtual bool nameTaken(const std::string& path) const { return fileExists(path); }
  // Whether both paths name one existing file (the same device and inode, through any
  // symbolic links): a hard link or another spelling of a name is the same file. A
  // stand-in that does not answer finds no two paths the same.
  virtual bool sameFile(const std::string&, const std::string&) const { return false; }
  // Makes `folder` and any missing folder above it, for this user alone; true when it
  // stands as a folder afterwards. A stand-in that does not make folders answers false.
  virtual bool makeFolders(const std::string&) const { return false; }
};

std::unique_ptr<FileSystem> makeFileSystem();

}  // namespace platform
