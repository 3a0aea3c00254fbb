// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "LibraryLoader.h"

#include "FileSystem.h"

#include <dlfcn.h>
#include <locale.h>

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

// Puts the C locale in force for the calling thread while it lives.
class CLocaleInThisThread {
 public:
  CLocaleInThisThread() : c_(::newlocale(LC_ALL_MASK, "C", nullptr)) {
    if (c_) previous_ = ::uselocale(c_);
  }
  ~CLocaleInThisThread() {
    if (!c_) return;
    ::uselocale(previous_);
    ::freelocale(c_);
  }
  CLocaleInThisThread(const CLocaleInThisThread&) = delete;
  CLocaleInThisThread& operator=(const CLocaleInThisThread&) = delete;

 private:
  locale_t c_;
  locale_t previous_ = nullptr;
};

// The loader's message for the last failure, in its untranslated words: the loader
// translates it when asked, and the failure is told apart by those words whatever
// language the user has chosen.
std::string untranslatedLoaderMessage() {
  const CLocaleInThisThread untranslated;
  const char* error = ::dlerror();
  return error ? error : std::string();
}

LoadResult openLibrary(const std::string& name) {
  ::dlerror();  // forget an earlier failure's text
  void* handle = ::dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle) return LoadResult{std::make_unique<SharedLibrary>(handle), LoadFailure::None, {}};
  std::string detail = untranslatedLoaderMessage();
  if (detail.empty()) detail = name + ": the library could not be loaded";
  const LoadFailure failure = loadFailureFromMessage(detail);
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
    return openLibrary(*path);
  }

  LoadResult loadFromStandardSearch(const std::string& fileName) override {
    return openLibrary(fileName);
  }
};

}  // namespace

// A missing dependency is reported in the same words as a missing file.
LoadFailure loadFailureFromMessage(std::string_view message) {
  if (message.find("out of memory") != std::string_view::npos ||
      message.find("Cannot allocate memory") != std::string_view::npos) {
    return LoadFailure::OutOfMemory;
  }
  if (message.find("No such file or directory") != std::string_view::npos) {
    return LoadFailure::NotFound;
  }
  return LoadFailure::Other;
}

std::unique_ptr<LibraryLoader> makeSystemLibraryLoader() {
  return std::make_unique<SystemLibraryLoader>();
}

}  // namespace platform
