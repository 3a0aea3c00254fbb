// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Values as a terminal shows them: a value may hold control characters that a terminal
// would take as commands (an escape sequence can move the cursor, retitle the window or
// rewrite what was printed), so they are shown as C-style escapes instead.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// `text` (UTF-8) with each control character written as an escape: \a \b \t \n \v \f \r
// for those, three octal digits after a backslash for any other (ESC as \033, DEL as
// \177, each byte of a character U+0080 to U+009F as \302\2xx), and a backslash doubled,
// so that the text shown reads back unambiguously. Every other character is kept.
std::string TerminalText(std::string_view text);

}  // namespace cli
