// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the window's settings file is, decided by how the program is installed. One
// installed for the whole machine (under /usr or /opt) keeps each user's file in the
// user's configuration folder, and reads the machine's default from the machine's
// configuration folders while the user has none; any other tree keeps the file beside
// the program. "Read Ini" and "Write Ini" ask here, so they use the same file.
#pragma once

#include <string>

namespace platform {
class FileSystem;
class StandardPaths;
}  // namespace platform

namespace settings {

// The folder, inside a configuration folder, that holds the program's settings file.
inline constexpr const char* kSettingsFolder = "Ravelstone";

enum class Installation {
  ForTheMachine,  // under /usr or /opt/<name>: nothing is written beside the program
  Relocatable,    // any other tree: the settings file lives beside the program
};

class SettingsFileLocation {
 public:
  // `besideProgram` is the program's own path with ".INI" for its extension; the file
  // in a configuration folder has the same name.
  SettingsFileLocation(Installation installation, std::string besideProgram,
                       const platform::StandardPaths& paths, const platform::FileSystem& files);

  // The file "Read Ini" reads: the user's file when its name is taken by anything (even
  // what is no regular file), else the first machine
  // default there is, else the user's file (which reads as empty); empty when the user
  // has no configuration folder and the machine no default.
  std::string fileToRead() const;

  // The file "Write Ini" writes: the user's file, whose folder is made when missing (the
  // write that follows says why when it cannot be made). Throws SettingsFileError when
  // the user has no configuration folder.
  std::string fileToWrite() const;

  // The user's own file; empty when the user has no configuration folder.
  std::string userFile() const;

 private:
  Installation installation_;
  std::string besideProgram_;
  const platform::StandardPaths& paths_;
  const platform::FileSystem& files_;
};

}  // namespace settings
