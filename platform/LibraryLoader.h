// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Loading a shared library at run time and finding its functions by name.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace platform {

// A loaded library; destroying it releases the library.
class Library {
 public:
  virtual ~Library() = default;
  virtual void* symbol(const char* name) const = 0;  // nullptr when not exported
};

enum class LoadFailure {
  None,
  NotFound,     // no such file, or a library it depends on is missing
  OutOfMemory,  // the loader ran out of memory
  Other,        // anything else: not a library, wrong architecture, ...
};

struct LoadResult {
  std::unique_ptr<Library> library;  // set exactly when failure == None
  LoadFailure failure = LoadFailure::NotFound;
  std::string detail;  // the loader's own words, for diagnostics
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

// The failure that the loader's message for a failed load stands for: a missing file or
// dependency is NotFound, an allocation failure OutOfMemory, anything else Other.
LoadFailure loadFailureFromMessage(std::string_view message);

}  // namespace platform
