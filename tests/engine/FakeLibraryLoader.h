// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A library loader whose answer for each candidate place the tests script, and whose
// libraries serve the engine functions from a shared script of statuses.
#pragma once

#include <map>
#include <set>
#include <string>
#include <vector>

#include "LibraryLoader.h"
#include "dbe32.h"

namespace enginetest {

// What the fake engine functions answer and what they were called with.
struct LibraryScript {
  // Read at the moment of each call, so a test can change them between calls; zero is success. The
  // five cursor functions share cursorStatus.
  DBIResult initStatus = 0, exitStatus = 0, cursorStatus = 0;
  std::vector<std::pair<std::uint16_t, pDBIEnv>> inits;
  // Counts failing stops too.
  int exits = 0;
  std::vector<std::string> cursorCalls;
  int librariesReleased = 0;
};

// The engine functions are plain function pointers with no object to carry state, so they find
// their script here. It must be set before one of them is called or a FakeLibrary is destroyed,
// since both dereference it unchecked.
inline LibraryScript* gScript = nullptr;

namespace fakeengine {
inline DBIResult Init(uint16_t version, pDBIEnv env) {
  // Recorded before the status is returned, so a start scripted to fail is listed as well.
  gScript->inits.emplace_back(version, env);
  return gScript->initStatus;
}
inline DBIResult Exit() {
  ++gScript->exits;
  return gScript->exitStatus;
}
// Logs mode and path, as in "open 1 \SYSTEM\", and leaves the caller's cursor untouched even on
// success.
inline DBIResult Open(hDBICfg, int32_t mode, int32_t, const char* path, hDBICur*) {
  gScript->cursorCalls.push_back("open " + std::to_string(mode) + " " + path);
  return gScript->cursorStatus;
}
inline DBIResult SetToBegin(hDBICur) {
  gScript->cursorCalls.push_back("begin");
  return gScript->cursorStatus;
}
inline DBIResult Next(hDBICur, int32_t, void*, void*) {
  gScript->cursorCalls.push_back("next");
  return gScript->cursorStatus;
}
inline DBIResult Modify(hDBICur, void*, int32_t) {
  gScript->cursorCalls.push_back("modify");
  return gScript->cursorStatus;
}
inline DBIResult Close(hDBICur*) {
  gScript->cursorCalls.push_back("close");
  return gScript->cursorStatus;
}
}  // namespace fakeengine

// A name added here also needs a branch in FakeLibrary::symbol, which otherwise returns null for
// it.
inline const std::set<std::string> kAllFunctions = {
    "DbiInitFn",        "DbiExit",         "DbiOpenCfgInfoList", "DbiSetToBegin",
    "DbiGetNextRecord", "DbiModifyRecord", "DbiCloseCursor"};

class FakeLibrary : public platform::Library {
 public:
  explicit FakeLibrary(std::set<std::string> exported) : exported_(std::move(exported)) {}
  // Destruction stands for unloading, which is how the tests see when the link lets a library go.
  ~FakeLibrary() override { ++gScript->librariesReleased; }
  void* symbol(const char* name) const override {
    // The scripted exports decide first, so a function implemented above can still be missing from
    // a given library.
    if (!exported_.count(name)) return nullptr;
    const std::string n = name;
    if (n == "DbiInitFn") return reinterpret_cast<void*>(&fakeengine::Init);
    if (n == "DbiExit") return reinterpret_cast<void*>(&fakeengine::Exit);
    if (n == "DbiOpenCfgInfoList") return reinterpret_cast<void*>(&fakeengine::Open);
    if (n == "DbiSetToBegin") return reinterpret_cast<void*>(&fakeengine::SetToBegin);
    if (n == "DbiGetNextRecord") return reinterpret_cast<void*>(&fakeengine::Next);
    if (n == "DbiModifyRecord") return reinterpret_cast<void*>(&fakeengine::Modify);
    if (n == "DbiCloseCursor") return reinterpret_cast<void*>(&fakeengine::Close);
    return nullptr;
  }

 private:
  std::set<std::string> exported_;
};

// What one candidate place holds: a library exporting some functions, or a failure.
struct Candidate {
  platform::LoadFailure failure = platform::LoadFailure::NotFound;
  // Matters only when failure is None; otherwise no library is made from it.
  std::set<std::string> exported = kAllFunctions;
  std::string detail;  // the loader's message for a failure
};

inline Candidate Found(std::set<std::string> exported = kAllFunctions) {
  return {platform::LoadFailure::None, std::move(exported), {}};
}

class FakeLibraryLoader : public platform::LibraryLoader {
 public:
  // Keyed "folder <path>", "standard"; an unscripted place holds nothing.
  std::map<std::string, Candidate> places;
  // Holds failed attempts too, in the order made, as "folder /one: DBE32.DLL".
  std::vector<std::string> attempts;

  platform::LoadResult loadFromFolder(const std::string& folder,
                                      const std::string& fileName) override {
    // The folder is used as given, so "/two" and "/two/" are different places.
    return attempt("folder " + folder, fileName);
  }
  platform::LoadResult loadFromStandardSearch(const std::string& fileName) override {
    return attempt("standard", fileName);
  }

 private:
  platform::LoadResult attempt(const std::string& place, const std::string& fileName) {
    attempts.push_back(place + ": " + fileName);
    const auto it = places.find(place);
    // A default Candidate has the failure NotFound, so tests need to script only the places that
    // matter to them.
    const Candidate candidate = it == places.end() ? Candidate{} : it->second;
    platform::LoadResult result;
    result.failure = candidate.failure;
    result.detail = candidate.detail;
    if (candidate.failure == platform::LoadFailure::None) {
      // Each successful load makes a new library, so loading twice and releasing both counts as
      // two releases.
      result.library = std::make_unique<FakeLibrary>(candidate.exported);
    }
    return result;
  }
};

}  // namespace enginetest
