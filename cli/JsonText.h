// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Text for the command line's JSON output.
#pragma once

#include <string>
#include <string_view>

namespace cli {

// A JSON string: the text (UTF-8) as it is, with quotes, backslashes and control
// characters escaped.
std::string JsonString(std::string_view text);

}  // namespace cli
