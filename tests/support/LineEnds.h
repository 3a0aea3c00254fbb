// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A file's text with each LF replaced, so that one table of cases runs with every line end.
#pragma once

#include <string>
#include <string_view>

inline std::string withLineEnds(std::string_view text, std::string_view end) {
  std::string out;
  for (char c : text) {
    if (c == '\n')
      out += end;
    else
      out += c;
  }
  return out;
}
