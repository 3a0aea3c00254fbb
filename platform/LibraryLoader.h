// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Loading a shared library at run time and finding its functions by name.
#pragma once

#include <memory>
#include <string>

namespace platform {

// A loaded library; destroying it releases the library.
class Library {
 public:
  virtual ~Library() = default;
  virtual void* symbol(const char* name) const = 0;  // nullptr when not exported
  // The file the library was loaded from; empty when it is not known.
  virtual std::string path() const { return {}; }
};

enum class LoadFailure {
  None,
  NotFound,  // no such file (the standard search: the loader found none it could load)
  Other,     // the file is there but did not load: not a library, unreadable, another
             // architecture, a missing dependency, no memory; the detail says which
};

struct LoadResult {
  std::unique_ptr<Library> library;  // set exactly when failure == None
  LoadFailure failure = LoadFailure::NotFound;
  std::string detail;  // the loader's own words, for the person who reads the failure
};

class LibraryLoader {
 public:
  virtual ~LibraryLoader() = default;
  // Loads the file named `fileName` from `folder`; the stored name may differ in case.
  virtual LoadResult loadFromFolder(const std::string& folder, const std::string& fileName) = 0;
  // Loads `fileName` through the platform's standard library search, which does not look
  // in the process's current directory.
  virtual LoadResult loadFromStandardSearch(const std::string& fileName) = 0;
};

std::unique_ptr<LibraryLoader> makeSystemLibraryLoader();

}  // namespace platform
