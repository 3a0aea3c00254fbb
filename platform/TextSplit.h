// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Text cut into its pieces at a separator.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Every piece between separators, empty ones included: "a;;b" gives "a", "", "b", and
// an empty text one empty piece.
inline std::vector<std::string> splitAt(std::string_view text, char separator) {
  std::vector<std::string> pieces;
  for (;;) {
    const std::size_t end = text.find(separator);
    pieces.emplace_back(text.substr(0, end));
    if (end == std::string_view::npos) return pieces;
    text.remove_prefix(end + 1);
  }
}

}  // namespace platform
