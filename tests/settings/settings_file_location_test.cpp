// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the settings file is: beside the program in a tree of its own, the user's file
// or the machine's default in a machine's installation.
#include "SettingsFileLocation.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FileSystem.h"
#include "Messages.h"
#include "StandardPaths.h"

namespace {

// Never put in a case's `existing`, so the relocatable case shows that this path is returned
// without the file having to exist, even while the user's own file does.
constexpr const char* kProgramFile = "/opt/ravelstone/bin/ravelstone.INI";
constexpr const char* kOwn = "/home/u/.config/Ravelstone/ravelstone.INI";
// Lies under the first folder `Paths` lists, so it must win over kSecondDefault when both exist.
constexpr const char* kFirstDefault = "/etc/xdg/Ravelstone/ravelstone.INI";
constexpr const char* kSecondDefault = "/usr/share/Ravelstone/ravelstone.INI";

class Files : public platform::FileSystem {
 public:
  std::set<std::string> existing;
  // Mutable because makeFolders is const in the interface but has to record each call; repeated
  // calls stay visible as repeated entries.
  mutable std::vector<std::string> madeFolders;
  bool fileExists(const std::string& path) const override { return existing.contains(path); }
  bool makeFolders(const std::string& folder) const override {
    madeFolders.push_back(folder);
    return true;
  }
};

class Paths : public platform::StandardPaths {
 public:
  // The test empties this to stand for a user without a configuration folder.
  std::string user = "/home/u/.config";
  std::string userConfigFolder() const override { return user; }
  std::vector<std::string> systemConfigFolders() const override {
    return {"/etc/xdg", "/usr/share"};
  }
};

TEST(SettingsFileLocation, ReadsTheFirstFileThereIsAndWritesTheUsersOwn) {
  const struct {
    settings::Installation installation;
    std::set<std::string> existing;
    bool userFolder;
    // Empty when there is nothing to read; unlike a refused write, that is an empty result and not
    // an exception.
    std::string read;
    std::string written;  // empty: refused
  } cases[] = {
      {settings::Installation::Relocatable, {kOwn}, true, kProgramFile, kProgramFile},
      {settings::Installation::ForTheMachine, {}, true, kOwn, kOwn},
      {settings::Installation::ForTheMachine, {kSecondDefault}, true, kSecondDefault, kOwn},
      {settings::Installation::ForTheMachine,
       {kFirstDefault, kSecondDefault},
       true,
       kFirstDefault,
       kOwn},
      {settings::Installation::ForTheMachine, {kOwn, kFirstDefault}, true, kOwn, kOwn},
      {settings::Installation::ForTheMachine, {kSecondDefault}, false, kSecondDefault, ""},
      {settings::Installation::ForTheMachine, {}, false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.read + " / " + c.written);
    Files files;
    files.existing = c.existing;
    Paths paths;
    // Done before the location is built, so the case holds whether the folder is asked for in the
    // constructor or later.
    if (!c.userFolder) paths.user.clear();
    const settings::SettingsFileLocation location(c.installation, kProgramFile, paths, files);
    // Reading comes first, so a folder made by it would show up in the madeFolders checks below.
    // With only kSecondDefault present and a user folder, this gives the /usr/share file, while
    // the write goes to kOwn and records one folder, /home/u/.config/Ravelstone.
    EXPECT_EQ(location.fileToRead(), c.read);
    if (c.written.empty()) {
      EXPECT_THROW(location.fileToWrite(), settings::SettingsFileError);
      EXPECT_TRUE(files.madeFolders.empty());
      continue;
    }
    EXPECT_EQ(location.fileToWrite(), c.written);
    // Only the user's folder is ever made, and only for a write.
    if (c.installation == settings::Installation::ForTheMachine)
      EXPECT_EQ(files.madeFolders, std::vector<std::string>{"/home/u/.config/Ravelstone"});
    else
      EXPECT_TRUE(files.madeFolders.empty());
  }
}

}  // namespace
