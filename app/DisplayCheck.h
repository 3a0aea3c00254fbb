// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Whether the window has a display to open on, asked before the toolkit starts: without
// one the toolkit ends the process with an abort and advice that does not apply.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace app {

// The one line said, on standard error, when there is no display.
inline constexpr const char* kNoDisplayText =
    "ravelstone: needs a graphical display, and neither DISPLAY nor WAYLAND_DISPLAY is set: "
    "run it in a desktop session, or without one as 'xvfb-run -a ravelstone' "
    "(ravelstone-cli needs no display)";

// True when a display is named (DISPLAY or WAYLAND_DISPLAY not empty) or a platform is
// chosen explicitly (QT_QPA_PLATFORM, or the toolkit's -platform argument), which may need
// none. `environment` gives a variable's value, nullptr when it is not set.
bool HasDisplayOrPlatform(const std::function<const char*(const char*)>& environment,
                          const std::vector<std::string>& arguments);

}  // namespace app
