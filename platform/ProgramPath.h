// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Where the running program's file is, without an application object.
#pragma once

#include <string>
#include <string_view>

namespace platform {

// The running program's file with every link resolved; empty when the system does not
// say.
std::string RunningProgramPath();

// A file at a fixed place relative to the folder of the program file `programFile`, as
// the installed tree lays them out (the machine registry, for one).
std::string PathBesideProgram(const std::string& programFile, std::string_view fromProgramFolder);

}  // namespace platform
