// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The window's text (QString) and the core's (UTF-8) converted both ways, every character
// kept: a U+FEFF at the start too, and a lone surrogate of the window's text becomes
// U+FFFD.
#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace platform {

QString ToQString(std::string_view text);
std::string ToUtf8(const QString& text);

// Single-byte text, each byte the ISO-8859-1 character of the same number.
QString AnsiToQString(std::string_view bytes);

}  // namespace platform
