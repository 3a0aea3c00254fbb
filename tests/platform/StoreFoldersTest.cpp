// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include <stdlib.h>

#include "StoreFolders.h"
#include "TempDir.h"

namespace {

namespace fs = std::filesystem;

// Sets an environment variable for the length of a scope.
class ScopedVariable {
 public:
  // Checks how ExpandEnvironmentStrings replaces %NAME% references and how
  // ResolvesIntoStoreFolders decides whether a target path ends up in the store's folder or its
  // published subfolder. The folder tests build a scratch tree with links and compare the answer
  // for each target with the expected one. Environment variables and the working folder belong to
  // the whole process, so the tests set them before the calls and undo them before they end.
  ScopedVariable(const char* name, const std::string& value) : name_(name) {
    ::setenv(name, value.c_str(), 1);
  }
  // The variable is removed, not put back to an earlier value, so the name has to be one the rest
  // of the process does not need.
  ~ScopedVariable() { ::unsetenv(name_); }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  // Only the pointer is kept, so the name must outlive this object, as the string literals here
  // do.
  const char* name_;
};

TEST(ExpandEnvironmentStrings, ReplacesSetVariablesAndLeavesOthers) {
  const ScopedVariable root("RAVELSTONE_TEST_ROOT", "/srv/engine");
  // In the case with two percent signs the first opens no reference and stays, while the second
  // opens the name, which gives "%/srv/engine/x". An unset name or a missing closing percent sign
  // leaves the text as it was.
  const struct {
    const char* text;
    const char* expanded;
  } cases[] = {
      {"%RAVELSTONE_TEST_ROOT%/DBE32.CFG", "/srv/engine/DBE32.CFG"},
      {"/a/%RAVELSTONE_TEST_UNSET%/b", "/a/%RAVELSTONE_TEST_UNSET%/b"},
      {"%%RAVELSTONE_TEST_ROOT%/x", "%/srv/engine/x"},
      {"/no/reference", "/no/reference"},
      {"/open/%RAVELSTONE_TEST_ROOT", "/open/%RAVELSTONE_TEST_ROOT"},
  };
  for (const auto& c : cases) EXPECT_EQ(platform::ExpandEnvironmentStrings(c.text), c.expanded);
}

// The store's folder and its published copy's, reached by any path; a folder beside them
// is not theirs.
TEST(ResolvesIntoStoreFolders, EveryWayIntoTheStoresFoldersAndNoOther) {
  TempDir dir;
  const fs::path root = dir.path();
  fs::create_directories(root / "var/lib/ravelstone/published");
  fs::create_directories(root / "elsewhere/published-copy");
  fs::create_directories(root / "home");
  const std::string storeFolder = (root / "var/lib/ravelstone").string();
  fs::create_directory_symlink(storeFolder, root / "home/to-store");
  // No site.INI is created in the store, so this link points at nothing; writing through it would
  // still create the file there, which is why it counts as a way in.
  fs::create_symlink(storeFolder + "/site.INI", root / "home/dangling.INI");
  fs::create_symlink(root / "home/dangling.INI", root / "home/chain.INI");
  // A relative link is read from the folder that holds it, so from home this leads to
  // var/lib/ravelstone/published.
  fs::create_symlink("../var/lib/ravelstone/published", root / "home/relative-link");
  const ScopedVariable variable("RAVELSTONE_TEST_STORE", storeFolder);
  // The store is named through a variable, so the cases expected to be refused come out right only
  // if the reference is expanded before folders are compared.
  const std::string store = "%RAVELSTONE_TEST_STORE%/DBE32.CFG";

  const struct {
    std::string target;
    bool refused;
  } cases[] = {
      {storeFolder + "/DBE32.CFG", true},
      {storeFolder + "/site.INI", true},
      {storeFolder + "/../ravelstone/new.INI", true},
      {storeFolder + "/published/DBE32.CFG", true},
      {(root / "home/to-store/site.INI").string(), true},
      {(root / "home/dangling.INI").string(), true},
      {(root / "home/chain.INI").string(), true},
      {(root / "home/relative-link/x.INI").string(), true},
      {(root / "home/site.INI").string(), false},
      {(root / "var/lib/ravelstone-other.INI").string(), false},
      {(root / "elsewhere/published-copy/x.INI").string(), false},
  };
  // The path of ravelstone-other.INI begins with the same characters as the store's folder, so
  // comparing plain text prefixes would wrongly refuse it.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    EXPECT_EQ(platform::ResolvesIntoStoreFolders(store, c.target), c.refused);
  }
  EXPECT_FALSE(platform::ResolvesIntoStoreFolders("", storeFolder + "/site.INI"));

  // A published copy's folder that a link puts elsewhere is the store's all the same.
  fs::remove(root / "var/lib/ravelstone/published");
  // The same target was not refused in the table above; only this link makes its folder the
  // published one.
  fs::create_directory_symlink(root / "elsewhere/published-copy",
                               root / "var/lib/ravelstone/published");
  EXPECT_TRUE(platform::ResolvesIntoStoreFolders(
      store, (root / "elsewhere/published-copy/x.INI").string()));
}

// A relative target starts from the working folder.
TEST(ResolvesIntoStoreFolders, ARelativeTargetStartsFromTheWorkingFolder) {
  TempDir dir;
  fs::create_directories(dir.path() / "store");
  const fs::path before = fs::current_path();
  fs::current_path(dir.path() / "store");
  const std::string store = (dir.path() / "store/DBE32.CFG").string();
  EXPECT_TRUE(platform::ResolvesIntoStoreFolders(store, "site.INI"));
  EXPECT_TRUE(platform::ResolvesIntoStoreFolders(store, "./published/site.INI"));
  EXPECT_FALSE(platform::ResolvesIntoStoreFolders(store, "../site.INI"));
  // Leave the scratch folder before dir's destructor removes it, so that later tests do not start
  // in a deleted folder.
  fs::current_path(before);
}

}  // namespace
