// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "LibraryLoader.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <dlfcn.h>
#include <locale.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "ElfImage.h"
#include "TempDir.h"

using platform::LoadFailure;
using platform::makeSystemLibraryLoader;

namespace {

const std::string kFixtureDir = PLATFORM_FIXTURE_DIR;

// Makes `folder` the current directory for as long as it lives.
class CurrentDirectory {
 public:
  explicit CurrentDirectory(const std::filesystem::path& folder)
      : previous_(std::filesystem::current_path()) {
    std::filesystem::current_path(folder);
  }
  ~CurrentDirectory() {
    std::error_code ignored;
    std::filesystem::current_path(previous_, ignored);
  }
  CurrentDirectory(const CurrentDirectory&) = delete;
  CurrentDirectory& operator=(const CurrentDirectory&) = delete;

 private:
  std::filesystem::path previous_;
};

int callAnswer(const platform::Library& library) {
  auto answer = reinterpret_cast<int (*)()>(library.symbol("fixture_answer"));
  return answer ? answer() : -1;
}

TEST(LibraryLoader, LoadsFromAFolderWhateverTheCaseOfTheName) {
  auto loader = makeSystemLibraryLoader();
  for (const char* name : {"Versioned.so", "VERSIONED.SO", "versioned.so"}) {
    SCOPED_TRACE(name);
    auto result = loader->loadFromFolder(kFixtureDir, name);
    ASSERT_EQ(result.failure, LoadFailure::None) << result.detail;
    ASSERT_TRUE(result.library);
    EXPECT_EQ(callAnswer(*result.library), 42);
    EXPECT_EQ(result.library->symbol("fixture_not_exported"), nullptr);
  }
}

// The user's locale, as the program's application object sets it, for as long as it
// lives.
class ProcessLocale {
 public:
  explicit ProcessLocale(const char* name) : previous_(::setlocale(LC_ALL, nullptr)) {
    set_ = ::setlocale(LC_ALL, name) != nullptr;
  }
  ~ProcessLocale() { ::setlocale(LC_ALL, previous_.c_str()); }
  ProcessLocale(const ProcessLocale&) = delete;
  ProcessLocale& operator=(const ProcessLocale&) = delete;
  bool set() const { return set_; }

 private:
  std::string previous_;
  bool set_ = false;
};

void expectFailuresSortedByCause() {
  TempDir dir;
  dir.write("text.dll", "this is not a library");
  dir.write("elf32.dll", ElfImageBuilder(false, false).build({{".text", "x"}}));
  std::filesystem::create_directory(dir.path() / "folder.dll");
  struct Case {
    std::string folder;
    std::string name;
    LoadFailure failure;
    const char* detailMentions;
  };
  const Case cases[] = {
      {dir.path().string(), "absent.dll", LoadFailure::NotFound, "absent.dll"},
      {dir.path().string() + "/missing-folder", "Versioned.so", LoadFailure::NotFound,
       "Versioned.so"},
      {"", "Versioned.so", LoadFailure::NotFound, "Versioned.so"},
      {dir.path().string(), "folder.dll", LoadFailure::NotFound, "folder.dll"},
      // found, so not a missing file, whatever the loader's words: its message names the
      // missing dependency
      {kFixtureDir, "NeedsDependency.so", LoadFailure::Other, "ravelstone-fixture-dependency"},
      {dir.path().string(), "TEXT.DLL", LoadFailure::Other, "text.dll"},
      {dir.path().string(), "elf32.dll", LoadFailure::Other, "elf32.dll"},
  };
  auto loader = makeSystemLibraryLoader();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.folder + " " + c.name);
    auto result = loader->loadFromFolder(c.folder, c.name);
    EXPECT_EQ(result.failure, c.failure);
    EXPECT_FALSE(result.library);
    EXPECT_THAT(result.detail, testing::HasSubstr(c.detailMentions));
  }
  auto missing = loader->loadFromStandardSearch("libravelstone-absent.so");
  EXPECT_EQ(missing.failure, LoadFailure::NotFound);
}

TEST(LibraryLoader, FailuresAreSortedByCause) { expectFailuresSortedByCause(); }

// The loader translates its messages into the user's language; the causes stay the same.
TEST(LibraryLoader, FailuresAreSortedByCauseUnderGermanMessages) {
  const ProcessLocale german("de_DE.UTF-8");
  ASSERT_TRUE(german.set()) << "locale de_DE.UTF-8 missing: run scripts/install-deps.sh as root";
  // The loader's own words are German here, or this test would prove nothing.
  ASSERT_EQ(::dlopen("/nonexistent/libravelstone-absent.so", RTLD_NOW), nullptr);
  ASSERT_THAT(::dlerror(), testing::HasSubstr("Datei oder Verzeichnis nicht gefunden"));
  expectFailuresSortedByCause();
}

TEST(LibraryLoader, StandardSearch) {
  auto loader = makeSystemLibraryLoader();
  auto found = loader->loadFromStandardSearch("libc.so.6");
  EXPECT_EQ(found.failure, LoadFailure::None) << found.detail;
  EXPECT_NE(found.library->symbol("strlen"), nullptr);

  auto missing = loader->loadFromStandardSearch("libravelstone-absent.so");
  EXPECT_EQ(missing.failure, LoadFailure::NotFound);
  EXPECT_THAT(missing.detail, testing::HasSubstr("libravelstone-absent.so"));
  // The standard search does not look in the current directory.
  CurrentDirectory inside(kFixtureDir);
  EXPECT_EQ(loader->loadFromStandardSearch("Versioned.so").failure, LoadFailure::NotFound);
}

// An empty or relative folder of LD_LIBRARY_PATH (what "X=/a:$X" gives with X unset) would
// be the working folder: passed over, as DLLPATH's relative folders are. The loader reads
// LD_LIBRARY_PATH when a process starts, so each case runs in a new process.
TEST(LibraryLoader, StandardSearchPassesOverRelativeLibraryPathFolders) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const std::string fixtureName = std::filesystem::path(kFixtureDir).filename().string();
  CurrentDirectory inside(kFixtureDir);
  for (const std::string& list :
       {std::string("/usr/lib:"), std::string(":/usr/lib"), std::string("/usr/lib::/lib"),
        std::string("."), "../" + fixtureName}) {
    SCOPED_TRACE(list);
    ::setenv("LD_LIBRARY_PATH", list.c_str(), 1);
    EXPECT_EXIT(
        {
          auto result = makeSystemLibraryLoader()->loadFromStandardSearch("Versioned.so");
          std::exit(result.failure == LoadFailure::NotFound &&
                            result.detail.find("passed over") != std::string::npos
                        ? 0
                        : 1);
        },
        testing::ExitedWithCode(0), "");
  }
  // An absolute folder is searched as before.
  ::setenv("LD_LIBRARY_PATH", ("/nonexistent:" + std::string(kFixtureDir)).c_str(), 1);
  EXPECT_EXIT(
      {
        auto result = makeSystemLibraryLoader()->loadFromStandardSearch("Versioned.so");
        std::exit(result.failure == LoadFailure::None ? 0 : 1);
      },
      testing::ExitedWithCode(0), "");
  ::unsetenv("LD_LIBRARY_PATH");
}

}  // namespace
