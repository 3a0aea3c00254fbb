// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The parts of a path, taken from its text alone.
#pragma once

#include <string>

namespace platform {

// The folder that holds `path`: "." for a bare name, "/" for a name at the root.
inline std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

inline std::string fileNameOf(const std::string& path) { return path.substr(path.rfind('/') + 1); }

inline std::string joinPath(const std::string& folder, const std::string& name) {
  return folder.ends_with('/') ? folder + name : folder + "/" + name;
}

}  // namespace platform
