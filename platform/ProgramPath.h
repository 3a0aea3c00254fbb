// Where the running program's file is, without an application object.
#pragma once

#include <string>

namespace platform {

// The running program's file with every link resolved; empty when the system does not
// say.
std::string RunningProgramPath();

}  // namespace platform
