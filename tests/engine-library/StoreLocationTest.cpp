// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the installed engine library finds its machine registry and its store.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kInit = "\\SYSTEM\\INIT\\";

using StoreLocationTest = EngineLibraryTest;

// A path that is not absolute once expanded is refused before anything is made: it would
// otherwise put a store wherever the caller happens to stand.
TEST_F(StoreLocationTest, StorePathNotAbsoluteAfterExpansionIsRefused) {
  ::setenv("ENGINELIB_RELATIVE_FOLDER", "relative", 1);
  const struct {
    const char *path;
    bool expandable;
  } cases[] = {
      {"config.db", false},
      {"store/config.db", false},
      {"./config.db", false},
      {"%", true},
      {"%ENGINELIB_UNSET_VARIABLE%/config.db", true},
      {"%ENGINELIB_RELATIVE_FOLDER%/config.db", true},
  };
  const fs::path caller = storeFolder / "caller";
  fs::create_directory(caller);
  const fs::path before = fs::current_path();
  fs::current_path(caller);
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    writeRegistry(c.path, c.expandable);
    EXPECT_EQ(DBIERR_STORE_NO_REGISTRY, engine.init(DBI_INTERFACE_VERSION, nullptr));
    EXPECT_EQ(DBIERR_NOT_INITIALIZED, engine.exit());
    EXPECT_TRUE(fs::is_empty(caller));
  }
  fs::current_path(before);
  ::unsetenv("ENGINELIB_RELATIVE_FOLDER");
}

// The engine reads the registry beside its own installed file and nothing else: a
// variable naming another registry changes nothing.
TEST_F(StoreLocationTest, RegistryIsFoundBesideTheLibraryOnly) {
  const fs::path other = scratch.path() / "other.reg";
  writeBytes(other,
             "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
             "\"CONFIGFILE01\"=\"" +
                 (storeFolder / "other.db").string() + "\"\n");
  ::setenv("RAVELSTONE_MACHINE_REG", other.c_str(), 1);
  EXPECT_EQ("LATINUS0", get(kInit, "LANGDRIVER"));
  ::unsetenv("RAVELSTONE_MACHINE_REG");
  EXPECT_TRUE(fs::exists(storeFile));
  EXPECT_FALSE(fs::exists(storeFolder / "other.db"));

  // Without the installed registry there is no store, whatever the variable says.
  ::setenv("RAVELSTONE_MACHINE_REG", other.c_str(), 1);
  fs::remove(registryFile);
  EXPECT_EQ(DBIERR_STORE_NO_REGISTRY, engine.init(DBI_INTERFACE_VERSION, nullptr));
  ::unsetenv("RAVELSTONE_MACHINE_REG");
}

// Nothing in the library (no unique symbol, no export beyond the engine's functions) keeps
// it in memory once the last handle on it is released after a start and a stop.
TEST_F(StoreLocationTest, LibraryIsUnmappedOnceReleased) {
  {
    EngineLibrary second(engineFile);
    ASSERT_EQ(DBIERR_NONE, second.init(DBI_INTERFACE_VERSION, nullptr));
    ASSERT_EQ(DBIERR_NONE, second.exit());
  }
  EXPECT_TRUE(libraryIsMapped(engineFile));  // the fixture still holds it
  const fs::path prefix = scratch.path() / "copy";
  const fs::path copy = installEngineCopy(prefix);
  fs::copy_file(registryFile, installedRegistry(prefix));
  {
    EngineLibrary released(copy);
    EXPECT_TRUE(libraryIsMapped(copy));
    ASSERT_EQ(DBIERR_NONE, released.init(DBI_INTERFACE_VERSION, nullptr));
    ASSERT_EQ(DBIERR_NONE, released.exit());
  }
  EXPECT_FALSE(libraryIsMapped(copy));
}

}  // namespace
