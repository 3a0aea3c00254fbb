// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include "AsciiText.h"
#include "FilePaths.h"

#include <algorithm>
#include <memory>

#include <cerrno>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

class SystemFileSystem : public FileSystem {
 public:
  bool fileExists(const std::string& path) const override { return isRegularFile(path); }

  bool nameTaken(const std::string& path) const override {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
  }

  bool sameFile(const std::string& a, const std::string& b) const override {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  bool makeFolders(const std::string& folder) const override {
    struct stat info {};
    if (::stat(folder.c_str(), &info) == 0) return S_ISDIR(info.st_mode);
    const std::string parent = folderOf(folder);
    if (parent != folder && !makeFolders(parent)) return false;
    // Only the user reads a configuration folder made for them.
    return ::mkdir(folder.c_str(), 0700) == 0 || errno == EEXIST;
  }
};

}  // namespace

std::optional<std::string> findFileIgnoringCase(const std::string& folder,
                                                const std::string& name) {
  if (folder.empty() || name.empty() || name.find('/') != std::string::npos || name == "." ||
      name == "..") {
    return std::nullopt;
  }
  const std::string exact = joinPath(folder, name);
  if (isRegularFile(exact)) return exact;

  // Several stored names may differ only in case; the first in byte order is taken so
  // that the choice does not depend on the order the folder lists them in.
  std::optional<std::string> best;
  const std::unique_ptr<DIR, int (*)(DIR*)> listing(::opendir(folder.c_str()), ::closedir);
  if (!listing) return std::nullopt;
  while (const dirent* entry = ::readdir(listing.get())) {
    const std::string stored = entry->d_name;
    if (!equalsIgnoringAsciiCase(stored, name) || (best && stored >= *best)) continue;
    if (isRegularFile(joinPath(folder, stored))) best = stored;
  }
  if (!best) return std::nullopt;
  return joinPath(folder, *best);
}

std::unique_ptr<FileSystem> makeFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace platform
