// Single-byte text: every byte maps to the ISO-8859-1 character of the same number.
#pragma once

#include <QString>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

QString fromAnsi(std::string_view bytes);

// The bytes of `text`; nothing when a character has no single-byte form (above U+00FF).
std::optional<std::string> toAnsi(const QString& text);

}  // namespace platform
