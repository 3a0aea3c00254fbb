// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "AnsiText.h"

#include "Utf8Text.h"

namespace platform {

std::string fromAnsi(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  // Without the unsigned cast, byte 0xE9 would become a negative number where char is signed,
  // instead of code 233.
  for (const char byte : bytes) AppendUtf8(text, static_cast<unsigned char>(byte));
  return text;
}

std::optional<std::string> toAnsi(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  while (!text.empty()) {
    const Utf8Character character = DecodeUtf8(text);
    // One character above 0xFF discards the bytes gathered so far, so a caller never gets a
    // partial result.
    if (character.code > 0xFF) return std::nullopt;
    bytes.push_back(static_cast<char>(character.code));
    text.remove_prefix(character.length);
  }
  return bytes;
}

}  // namespace platform
