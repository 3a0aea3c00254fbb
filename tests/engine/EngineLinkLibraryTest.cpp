// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The engine link with the system's loader and real libraries built for these tests.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "EngineLink.h"
#include "FakeRegistry.h"
#include "LibraryLoader.h"

namespace fs = std::filesystem;
using enginetest::FakeRegistry;
using enginetest::String;

namespace {

std::string EngineFolder(const std::string& variant) {
  return std::string(TEST_ENGINES_DIR) + "/" + variant + "/";
}

// A link whose installation record names one folder.
struct InstalledLink {
  explicit InstalledLink(const std::string& folder) { registry.values["DLLPATH"] = String(folder); }
  FakeRegistry registry;
  std::unique_ptr<platform::LibraryLoader> loader = platform::makeSystemLibraryLoader();
  dbe::EngineLink link{*loader, registry};
};

TEST(EngineLinkWithLibraries, StartAndStopAWorkingEngine) {
  InstalledLink installed(EngineFolder("working"));
  EXPECT_EQ(installed.link.DbiInit(nullptr), 0);
  EXPECT_TRUE(installed.link.libraryLoaded());
  hDBICur cursor = nullptr;
  EXPECT_EQ(installed.link.DbiOpenCfgInfoList(nullptr, 1, 0, "\\SYSTEM\\", &cursor),
            DBIERR_NODE_NOT_FOUND);
  EXPECT_EQ(installed.link.DbiExit(), 0);
  EXPECT_FALSE(installed.link.libraryLoaded());
  EXPECT_EQ(installed.link.DbiExit(), 0x274F);
}

TEST(EngineLinkWithLibraries, LibrariesThatCannotStartTheEngine) {
  // A file that is no library fails its own attempt, and outweighs the standard search
  // after it finding nothing: the library is there, it does not load.
  const std::pair<const char*, DBIResult> cases[] = {
      {"empty", 0x2108},
      {"not_a_library", 0x2109},
      {"without_entry_point", 0x2A06},
      {"failing_start", 0x3E09},
  };
  for (const auto& [variant, status] : cases) {
    SCOPED_TRACE(variant);
    InstalledLink installed(EngineFolder(variant));
    EXPECT_EQ(installed.link.DbiInit(nullptr), status);
    EXPECT_FALSE(installed.link.libraryLoaded());
    EXPECT_EQ(installed.link.startCount(), 0);
  }
  // The file loaded is named with what it lacks.
  InstalledLink withoutEntryPoint(EngineFolder("without_entry_point"));
  EXPECT_EQ(withoutEntryPoint.link.DbiInit(nullptr), 0x2A06);
  EXPECT_EQ(withoutEntryPoint.link.failureCause(0x2A06),
            EngineFolder("without_entry_point") + "DBE32.DLL does not export DbiInitFn");
  InstalledLink notALibrary(EngineFolder("not_a_library"));
  // A library that starts but lacks the cursor functions: each call says which, naming it.
  InstalledLink withoutCursors(EngineFolder("without_cursors"));
  ASSERT_EQ(withoutCursors.link.DbiInit(nullptr), 0);
  hDBICur cursor = nullptr;
  EXPECT_EQ(withoutCursors.link.DbiOpenCfgInfoList(nullptr, 1, 0, "\\SYSTEM\\", &cursor), 0x274F);
  EXPECT_EQ(withoutCursors.link.failureCause(0x274F),
            EngineFolder("without_cursors") + "DBE32.DLL does not export DbiOpenCfgInfoList");
  EXPECT_EQ(withoutCursors.link.DbiExit(), 0);
  EXPECT_EQ(notALibrary.link.DbiInit(nullptr), 0x2109);
  EXPECT_THAT(notALibrary.link.failureCause(0x2109),
              testing::HasSubstr(EngineFolder("not_a_library") + "DBE32.DLL: "));
}

TEST(EngineLinkWithLibraries, EachStartLooksForTheLibraryAgain) {
  const fs::path folder = fs::path(TEST_ENGINES_DIR) / "appearing";
  fs::remove_all(folder);
  fs::create_directories(folder);
  InstalledLink installed(folder.string() + "/");

  EXPECT_EQ(installed.link.DbiInit(nullptr), 0x2108);
  fs::copy_file(EngineFolder("working") + "DBE32.DLL", folder / "DBE32.DLL");
  EXPECT_EQ(installed.link.DbiInit(nullptr), 0);
  EXPECT_EQ(installed.link.DbiExit(), 0);
  fs::remove(folder / "DBE32.DLL");
  EXPECT_EQ(installed.link.DbiInit(nullptr), 0x2108);
  fs::remove_all(folder);
}

}  // namespace
