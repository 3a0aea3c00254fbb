#include "FileSystem.h"

#include <algorithm>
#include <memory>

#include <dirent.h>
#include <sys/stat.h>

namespace platform {
namespace {

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

bool isRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

class SystemFileSystem : public FileSystem {
 public:
  bool fileExists(const std::string& path) const override { return isRegularFile(path); }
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
