// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "LibraryLoader.h"

#include "FileSystem.h"

#include <dlfcn.h>

#include <utility>

namespace platform {
namespace {

class SharedLibrary : public Library {
 public:
  explicit SharedLibrary(void* handle) : handle_(handle) {}
  ~SharedLibrary() override { ::dlclose(handle_); }
  SharedLibrary(const SharedLibrary&) = delete;
  SharedLibrary& operator=(const SharedLibrary&) = delete;

  void* symbol(const char* name) const override { return ::dlsym(handle_, name); }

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
  // its message saying what the loader met.
  LoadResult loadFromStandardSearch(const std::string& fileName) override {
    return openLibrary(fileName, LoadFailure::NotFound);
  }
};

}  // namespace

std::unique_ptr<LibraryLoader> makeSystemLibraryLoader() {
  return std::make_unique<SystemLibraryLoader>();
}

}  // namespace platform
