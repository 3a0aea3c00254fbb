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

// How every output for a person shows a value: TerminalText, in double quotation marks
// (with a quotation mark inside escaped by a backslash) when a blank or tab at either end
// would otherwise not show, or when it starts with a quotation mark and so could be taken
// for a quoted one. `alwaysQuoted` quotes every value, as diff's lines do.
std::string PersonText(std::string_view text, bool alwaysQuoted = false);

// A message's text (UTF-8) for a terminal: each control character escaped as
// TerminalText escapes it, except the line breaks that end lines, and backslashes kept as
// they are, so that a message reads as it was written and no value in it can command the
// terminal.
std::string MessageForTerminal(std::string_view text);

}  // namespace cli
