// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include "AsciiText.h"
#include "FilePaths.h"

#include <algorithm>
#include <memory>

#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string homeFolder() {
  if (const char* home = std::getenv("HOME"); home && home[0] == '/') return home;
  const passwd* entry = ::getpwuid(::geteuid());
  return entry && entry->pw_dir && entry->pw_dir[0] == '/' ? entry->pw_dir : std::string();
}

// The user's configuration files of this program go into a folder named after it.
constexpr const char* kProgramFolder = "Ravelstone";

class SystemFileSystem : public FileSystem {
 public:
  bool fileExists(const std::string& path) const override { return isRegularFile(path); }

  bool sameFile(const std::string& a, const std::string& b) const override {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
  }

  bool mayWriteOrCreate(const std::string& path) const override {
    struct stat info {};
    if (::stat(path.c_str(), &info) == 0)
      return S_ISREG(info.st_mode) && (info.st_mode & 0222) != 0 &&
             ::access(path.c_str(), W_OK) == 0;
    if (errno != ENOENT) return false;
    // A missing file, or a link to one: the folder it would be made in.
    std::string target = path;
    char linked[PATH_MAX];
    const ssize_t length = ::readlink(path.c_str(), linked, sizeof linked);
    if (length > 0 && static_cast<std::size_t>(length) < sizeof linked) {
      const std::string text(linked, static_cast<std::size_t>(length));
      target = text.front() == '/' ? text : folderOf(path) + "/" + text;
    }
    const std::string folder = folderOf(target);
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           (info.st_mode & 0222) != 0 && ::access(folder.c_str(), W_OK | X_OK) == 0;
  }

  std::string userConfigFolder() const override {
    if (const char* config = std::getenv("XDG_CONFIG_HOME"); config && config[0] == '/')
      return config;
    const std::string home = homeFolder();
    return home.empty() ? std::string() : joinPath(home, ".config");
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

std::string userSettingsFile(const FileSystem& files, const std::string& besideProgram) {
  const std::string config = files.userConfigFolder();
  if (config.empty()) return {};
  return joinPath(joinPath(config, kProgramFolder), fileNameOf(besideProgram));
}

std::string settingsFileToRead(const FileSystem& files, const std::string& besideProgram) {
  const std::string own = userSettingsFile(files, besideProgram);
  return !own.empty() && files.fileExists(own) ? own : besideProgram;
}

std::string settingsFileToWrite(const FileSystem& files, const std::string& besideProgram) {
  if (files.mayWriteOrCreate(besideProgram)) return besideProgram;
  const std::string own = userSettingsFile(files, besideProgram);
  if (own.empty()) return besideProgram;  // no place of the user's own: the write says why
  files.makeFolders(folderOf(own));       // a failure shows in the write that follows
  return own;
}

std::unique_ptr<FileSystem> makeFileSystem() { return std::make_unique<SystemFileSystem>(); }

}  // namespace platform
