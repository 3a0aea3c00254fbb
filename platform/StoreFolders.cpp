// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "StoreFolders.h"

#include <cstdlib>
#include <memory>
#include <vector>

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include "FilePaths.h"

namespace platform {
namespace {

// As many links as the kernel follows in one lookup before it gives up.
constexpr int kMaxLinks = 40;

std::string WorkingFolder() {
  // Given a null buffer, getcwd allocates the result with malloc, so it must be released with
  // free. On failure the root stands in, which keeps the result absolute.
  const std::unique_ptr<char, decltype(&std::free)> folder(::getcwd(nullptr, 0), &std::free);
  return folder ? std::string(folder.get()) : std::string("/");
}

std::string Absolute(const std::string& path) {
  return path.starts_with('/') ? path : joinPath(WorkingFolder(), path);
}

// The target of the symbolic link `path`, absolute; nothing when `path` is no link.
bool ReadLink(const std::string& path, std::string& target) {
  struct stat info {};
  if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return false;
  std::vector<char> buffer(PATH_MAX + 1);
  // readlink writes no terminating NUL, so the text is built from the returned length.
  const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size() - 1);
  if (length < 0) return false;
  const std::string text(buffer.data(), static_cast<std::size_t>(length));
  // A relative target counts from the link's own folder, not the working folder: /a/link holding
  // "b/c" leads to /a/b/c.
  target = text.starts_with('/') ? text : joinPath(folderOf(path), text);
  return true;
}

std::string RealFolder(const std::string& folder) {
  // realpath fails for a folder that does not exist; the path then comes back as given.
  const std::unique_ptr<char, decltype(&std::free)> real(::realpath(folder.c_str(), nullptr),
                                                         &std::free);
  return real ? std::string(real.get()) : folder;
}

bool IsWithin(const std::string& path, const std::string& folder) {
  // The added slash keeps /srv/store2 from counting as inside /srv/store.
  return path == folder || path.starts_with(folder.ends_with('/') ? folder : folder + "/");
}

}  // namespace

std::string ResolvedPath(const std::string& path) {
  std::string current = Absolute(path);
  // The last name's links are followed one by one because realpath would fail on a link whose
  // target does not exist yet.
  for (int links = 0; links < kMaxLinks; ++links) {
    std::string next;
    if (!ReadLink(current, next)) break;
    current = next;
  }
  const std::string name = fileNameOf(current);
  const std::string folder = RealFolder(folderOf(current));
  // An empty or dot name stands for a folder, so the whole path is resolved instead of being
  // joined back on.
  if (name.empty() || name == "." || name == "..") return RealFolder(current);
  return joinPath(folder, name);
}

bool ResolvesIntoStoreFolders(const std::string& storeSetting, const std::string& target) {
  const std::string store = ExpandEnvironmentStrings(storeSetting);
  if (store.empty()) return false;
  const std::string storeFolder = RealFolder(folderOf(Absolute(store)));
  // The published folder may itself be a link out of the store's folder, so its resolved place is
  // tested separately.
  const std::string published = RealFolder(joinPath(storeFolder, kPublishedFolderName));
  const std::string resolved = ResolvedPath(target);
  return IsWithin(resolved, storeFolder) || IsWithin(resolved, published);
}

}  // namespace platform
