// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "FileSystem.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "TempDir.h"

using platform::findFileIgnoringCase;

namespace {

// Checks the file lookup that ignores case and the plain existence test, each against real files
// in a temporary folder.
TEST(FindFileIgnoringCase, FindsTheStoredNameAndPrefersAnExactMatch) {
  TempDir dir;
  const std::string folder = dir.path().string();
  // Two names that differ only in case need a file system that tells case apart; on another, the
  // second write would replace the first.
  dir.write("DBE32.DLL", "upper");
  dir.write("dbe32.dll", "lower");
  dir.write("Only.Cfg", "");
  std::filesystem::create_directory(dir.path() / "Folder.dll");

  EXPECT_EQ(findFileIgnoringCase(folder, "dbe32.dll"), folder + "/dbe32.dll");
  EXPECT_EQ(findFileIgnoringCase(folder, "DBE32.DLL"), folder + "/DBE32.DLL");
  // Neither stored name matches exactly, and 'D' (0x44) sorts before 'd' (0x64).
  EXPECT_EQ(findFileIgnoringCase(folder, "Dbe32.dll"),
            folder + "/DBE32.DLL");  // first in byte order
  // A trailing slash on the folder must not be doubled in the result.
  EXPECT_EQ(findFileIgnoringCase(folder + "/", "ONLY.CFG"), folder + "/Only.Cfg");
  EXPECT_FALSE(findFileIgnoringCase(folder, "folder.dll"));  // a folder is not a file
  EXPECT_FALSE(findFileIgnoringCase(folder, "Only.Cfg2"));
  EXPECT_FALSE(findFileIgnoringCase(folder, ""));
  EXPECT_FALSE(findFileIgnoringCase("", "Only.Cfg"));
  EXPECT_FALSE(findFileIgnoringCase(folder + "/absent", "Only.Cfg"));
  // The joined path does exist, but a name containing a slash must not reach into a subfolder.
  EXPECT_FALSE(findFileIgnoringCase(dir.path().parent_path().string(),
                                    dir.path().filename().string() + "/Only.Cfg"));
}

TEST(FileSystem, FileExistsOnlyForFiles) {
  TempDir dir;
  auto fileSystem = platform::makeFileSystem();
  EXPECT_TRUE(fileSystem->fileExists(dir.write("a.txt", "")));
  // Unlike the lookup above, this test is exact about case.
  EXPECT_FALSE(fileSystem->fileExists(dir.file("A.TXT")));
  EXPECT_FALSE(fileSystem->fileExists(dir.path().string()));
  EXPECT_FALSE(fileSystem->fileExists(dir.file("absent.txt")));
}

}  // namespace
