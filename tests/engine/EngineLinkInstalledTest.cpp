// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine link with the system's loader and the engine library installed into a scratch
// tree, as the installed program meets it: each start loads the library again and the last
// stop really releases it, so a removed or replaced file is noticed at the next start.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"
#include "EngineLink.h"
#include "LibraryLoader.h"
#include "Registry.h"

namespace {

namespace fs = std::filesystem;

// An installed tree of its own, so that nothing but the link under test holds the library.
class EngineLinkInstalledTest : public ::testing::Test {
 protected:
  // The machine registry names the installed engine folder in DLLPATH, as the installer
  // writes it, besides the store.
  void SetUp() override {
    fs::create_directory(storeFile.parent_path());
    writeBytes(registryFile,
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
               "\"DLLPATH\"=\"" +
                   engineFile.parent_path().string() + "/\"\n\"CONFIGFILE01\"=\"" +
                   storeFile.string() + "\"\n");
  }

  // One start and stop through the link; the start's status, or the stop's when only
  // that one failed.
  static DBIResult startAndStop(dbe::EngineLink &link) {
    if (const DBIResult status = link.DbiInit(nullptr)) return status;
    return link.DbiExit();
  }

  ScratchFolder scratch;
  fs::path engineFile = installEngineCopy(scratch.path());
  fs::path registryFile = installedRegistry(scratch.path());
  fs::path storeFile = scratch.path() / "store" / "config.db";
};

// A step of a child's run: what it does to the installed library, then the status the
// next start and stop through the same link give and whether the library is then mapped.
struct Step {
  const char *what;
  void (*change)(const fs::path &library);
  DBIResult status;
};

void leaveAsItIs(const fs::path &) {}
void remove(const fs::path &library) { fs::remove(library); }
void replaceByOneWithoutEntryPoint(const fs::path &library) {
  fs::copy_file(TEST_ENGINES_DIR "/without_entry_point/DBE32.DLL", library,
                fs::copy_options::overwrite_existing);
}
void restore(const fs::path &library) {
  fs::copy_file(builtEngineLibrary(), library, fs::copy_options::overwrite_existing);
}

TEST_F(EngineLinkInstalledTest, LibraryIsLookedForAtEachStartAndReleasedAfterTheLast) {
  const Step steps[] = {
      {"installed", leaveAsItIs, DBIERR_NONE},
      {"removed", remove, 0x2108},
      {"replaced by a library without DbiInitFn", replaceByOneWithoutEntryPoint, 0x2A06},
      {"restored", restore, DBIERR_NONE},
      {"again", leaveAsItIs, DBIERR_NONE},
  };
  ChildProcess child([&] {
    const auto registry = platform::makeRegistryFile(registryFile.string());
    const auto loader = platform::makeSystemLibraryLoader();
    dbe::EngineLink link(*loader, *registry);
    for (int i = 0; i < static_cast<int>(std::size(steps)); ++i) {
      steps[i].change(engineFile);
      const DBIResult status = startAndStop(link);
      const bool mapped = libraryIsMapped(engineFile) || link.libraryLoaded();
      if (status != steps[i].status || mapped) {
        std::fprintf(stderr, "%s: status 0x%04X, library %s\n", steps[i].what, status,
                     mapped ? "still mapped" : "released");
        return 10 + i;
      }
    }
    return 0;
  });
  EXPECT_EQ(0, child.wait()) << "see the child's message above";
}

// While started, the link holds the library: removing the file does not disturb the
// values already being read, and the next start after the stop notices it is gone.
TEST_F(EngineLinkInstalledTest, RemovalWhileStartedShowsAtTheNextStart) {
  ChildProcess child([&] {
    const auto registry = platform::makeRegistryFile(registryFile.string());
    const auto loader = platform::makeSystemLibraryLoader();
    dbe::EngineLink link(*loader, *registry);
    if (link.DbiInit(nullptr) != DBIERR_NONE) return 10;
    fs::remove(engineFile);
    hDBICur cursor = nullptr;
    if (link.DbiOpenCfgInfoList(nullptr, DBI_OPEN_READONLY, DBI_CFG_PERSISTENT, "\\SYSTEM\\",
                                &cursor) != DBIERR_NONE)
      return 11;
    if (link.DbiCloseCursor(&cursor) != DBIERR_NONE) return 12;
    if (link.DbiExit() != DBIERR_NONE || link.libraryLoaded()) return 13;
    return link.DbiInit(nullptr) == 0x2108 ? 0 : 14;
  });
  EXPECT_EQ(0, child.wait());
}

}  // namespace
