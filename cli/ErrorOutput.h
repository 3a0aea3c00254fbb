// The command line's messages on standard error.
#pragma once

#include <QString>

namespace cli {

inline constexpr const char* kMessagePrefix = "ravelstone-cli: ";

// Writes `text` on standard error after the program's prefix, in the user's encoding.
void PrintError(const QString& text);

}  // namespace cli
