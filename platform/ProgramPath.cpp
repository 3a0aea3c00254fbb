// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ProgramPath.h"

#include <filesystem>
#include <system_error>

namespace platform {

// Reads the executable's path from Linux's /proc link, and derives neighbouring paths from a
// program's path by text alone.
std::string RunningProgramPath() {
  std::error_code error;
  const std::filesystem::path path = std::filesystem::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string PathBesideProgram(const std::string& programFile, std::string_view fromProgramFolder) {
  const std::filesystem::path folder = std::filesystem::path(programFile).parent_path();
  // The disk is not consulted: "/a/bin/x" with "../etc/y" gives "/a/etc/y". An absolute
  // `fromProgramFolder` replaces the folder entirely.
  return (folder / fromProgramFolder).lexically_normal().string();
}

}  // namespace platform
