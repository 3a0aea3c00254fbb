// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "LibraryLoader.h"

#include "FileSystem.h"

#include <dlfcn.h>
#include <link.h>
#include <sys/stat.h>

#include <cstdlib>
#include <utility>
#include <vector>

namespace platform {
namespace {

class SharedLibrary : public Library {
 public:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  ~SharedLibrary() override { ::dlclose(handle_); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* symbol(const char* name) const override { return ::dlsym(handle_, name); }

  std::string path() const override {
    const link_map* map = nullptr;
    if (::dlinfo(handle_, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr)
      return {};
    return map->l_name;
  }

 private:
  void* handle_;
};

// The loader's message for the last failure, kept for the person who reads it.
std::string loaderMessage() {
  const char* error = ::dlerror();
  return error ? error : std::string();
}

// Loads `name`. A failure is `failure`, the file having been found or not by the caller;
// its detail is the loader's own message, which tells a damaged file from a missing
// dependency or a lack of memory.
LoadResult openLibrary(const std::string& name, LoadFailure failure) {
  ::dlerror();  // forget an earlier failure's text
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) return LoadResult{std::make_unique<SharedLibrary>(handle), LoadFailure::None, {}};
  std::string detail = loaderMessage();
  if (detail.empty()) detail = name + ": the library could not be loaded";
  return LoadResult{nullptr, failure, std::move(detail)};
}

LoadResult notFound(std::string detail) {
  return LoadResult{nullptr, LoadFailure::NotFound, std::move(detail)};
}

bool IsRegularFile(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

// The folders of LD_LIBRARY_PATH, in order; an empty entry stands for the working folder.
std::vector<std::string> LibrarySearchFolders() {
  std::vector<std::string> folders;
  const char* list = std::getenv("LD_LIBRARY_PATH");
  if (list == nullptr) return folders;
  const std::string text(list);
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find_first_of(":;", start);
    folders.push_back(text.substr(start, end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  return folders;
}

class SystemLibraryLoader : public LibraryLoader {
 public:
  LoadResult loadFromFolder(const std::string& folder, const std::string& fileName) override {
    if (folder.empty()) return notFound("no folder to load " + fileName + " from");
    // The found path always holds a "/", so the loader opens exactly that file.
    const std::optional<std::string> path = findFileIgnoringCase(folder, fileName);
    if (!path) return notFound(fileName + ": no such file in " + folder);
    return openLibrary(*path, LoadFailure::Other);
  }

  // The search's folders are the loader's own: a failure is taken as the file not found,
  // its message saying what the loader met. The folders of LD_LIBRARY_PATH come first, as
  // for the loader, but an empty or relative one is passed over, as a relative folder of
  // DLLPATH is: it would be the working folder, where anyone could plant the file. Where
  // only such a folder holds it, the loader's own search (which would take it from there)
  // is not made.
  LoadResult loadFromStandardSearch(const std::string& fileName) override {
    std::string passedOver;
    for (const std::string& folder : LibrarySearchFolders()) {
      const std::string path = (folder.empty() ? "." : folder) + "/" + fileName;
      if (!IsRegularFile(path)) continue;
      if (folder.starts_with('/')) return openLibrary(path, LoadFailure::NotFound);
      if (!passedOver.empty()) continue;
      passedOver = folder.empty() ? fileName +
                                        " is only in the working folder, which an empty entry of "
                                        "LD_LIBRARY_PATH stands for; that entry was passed over"
                                  : fileName + " is only in LD_LIBRARY_PATH's folder '" + folder +
                                        "', which is not an absolute path and was passed over";
    }
    if (!passedOver.empty()) return notFound(passedOver);
    return openLibrary(fileName, LoadFailure::NotFound);
  }
};

}  // namespace

std::unique_ptr<LibraryLoader> makeSystemLibraryLoader() {
  return std::make_unique<SystemLibraryLoader>();
}

}  // namespace platform
