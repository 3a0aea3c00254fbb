// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the desktop keeps configuration files: each user's own folder, and the folders
// of the whole machine's defaults (the XDG base directories on Linux).
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace platform {

class StandardPaths {
 public:
  virtual ~StandardPaths() = default;
  // The user's configuration folder ($XDG_CONFIG_HOME or ~/.config); empty when the user
  // has none.
  virtual std::string userConfigFolder() const = 0;
  // The machine's configuration folders ($XDG_CONFIG_DIRS or /etc/xdg), the most
  // important first; the user's own folder is not among them.
  virtual std::vector<std::string> systemConfigFolders() const = 0;
};

// The desktop's own answers (Qt's standard paths).
std::unique_ptr<StandardPaths> makeStandardPaths();

}  // namespace platform
