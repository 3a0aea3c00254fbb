// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Single-byte text: every byte maps to the ISO-8859-1 character of the same number.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace platform {

// `bytes` as UTF-8 text.
std::string fromAnsi(std::string_view bytes);

// The bytes of `text` (UTF-8); nothing when a character has no single-byte form (above
// U+00FF, the U+FFFD that stands for an ill-formed byte among them).
std::optional<std::string> toAnsi(std::string_view text);

}  // namespace platform
