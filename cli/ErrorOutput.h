// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The command line's messages on standard error.
#pragma once

#include <string>

namespace cli {

inline constexpr const char* kMessagePrefix = "ravelstone-cli: ";

// Writes `text` (UTF-8, the user's encoding) on standard error after the program's prefix,
// its control characters escaped (see MessageForTerminal).
void PrintError(const std::string& text);

// Writes each line of `text` as PrintError does; nothing for an empty text.
void PrintErrorLines(const std::string& text);

}  // namespace cli
