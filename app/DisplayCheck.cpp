// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "DisplayCheck.h"

#include <algorithm>

namespace app {

// Looks at the environment first and scans the arguments only when all three variables are unset
// or empty.
bool HasDisplayOrPlatform(const std::function<const char*(const char*)>& environment,
                          const std::vector<std::string>& arguments) {
  for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
    const char* value = environment(name);
    if (value != nullptr && value[0] != '\0') return true;
  }
  return std::any_of(arguments.begin(), arguments.end(), [](const std::string& argument) {
    // A bare -platform counts even with no value after it, while -platformtheme matches neither
    // form.
    return argument == "-platform" || argument == "--platform" ||
           argument.starts_with("-platform=") || argument.starts_with("--platform=");
  });
}

}  // namespace app
