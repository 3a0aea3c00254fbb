// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// UTF-8 text, read as the window reads it from the file system, the command line and the
// settings file: each byte that does not begin a well-formed sequence stands for one
// U+FFFD, and the reading goes on at the next byte.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace platform {

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

struct Utf8Character {
  char32_t code;
  std::size_t length;  // in bytes
};

// The character at the start of `bytes` (not empty): a well-formed sequence (shortest
// form, no surrogate, at most U+10FFFF) whole, else U+FFFD for its first byte alone.
Utf8Character DecodeUtf8(std::string_view bytes);

// Appends `code` (at most U+10FFFF) in UTF-8.
void AppendUtf8(std::string& text, char32_t code);

// `bytes` as well-formed UTF-8: each ill-formed byte replaced by U+FFFD, and a byte-order
// mark that opens `bytes` left out.
std::string ValidUtf8(std::string_view bytes);

}  // namespace platform
