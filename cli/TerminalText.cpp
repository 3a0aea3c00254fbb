// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "TerminalText.h"

#include <cstdio>

namespace cli {
namespace {

// The letter of a control character's short escape, or 0 for one that has none.
char ShortEscape(unsigned char byte) {
  switch (byte) {
    case '\a':
      return 'a';
    case '\b':
      return 'b';
    case '\t':
      return 't';
    case '\n':
      return 'n';
    case '\v':
      return 'v';
    case '\f':
      return 'f';
    case '\r':
      return 'r';
    // Reached only when backslashes are to be doubled; Escaped deals with a kept one before it
    // asks for a letter.
    case '\\':
      return '\\';
    default:
      return 0;
  }
}

std::string OctalEscape(unsigned char byte) {
  // Room for the backslash, three digits and the closing null; a byte is at most 377 in octal.
  char escaped[5];
  std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
  return escaped;
}

// Whether `text` starts with the UTF-8 form of a control character U+0080 to U+009F.
bool StartsWithC1Control(std::string_view text) {
  // The casts matter where char is signed: 0xC2 would be negative there and never match. A second
  // byte of 0xA0 or more is a printable character's and is kept.
  return text.size() >= 2 && static_cast<unsigned char>(text[0]) == 0xC2 &&
         static_cast<unsigned char>(text[1]) >= 0x80 && static_cast<unsigned char>(text[1]) <= 0x9F;
}

// Every control character escaped; a backslash doubled only when `doubleBackslash`.
std::string Escaped(std::string_view text, bool doubleBackslash) {
  std::string shown;
  while (!text.empty()) {
    const auto byte = static_cast<unsigned char>(text.front());
    if (byte == '\\' && !doubleBackslash) {
      shown += '\\';
    } else if (const char letter = ShortEscape(byte)) {
      shown += '\\';
      shown += letter;
    } else if (byte < 0x20 || byte == 0x7F) {
      shown += OctalEscape(byte);
    } else if (StartsWithC1Control(text)) {
      // U+009B, the bytes C2 9B, is shown as \302\233. One byte is removed here and the other at
      // the end of the loop.
      shown += OctalEscape(byte) + OctalEscape(static_cast<unsigned char>(text[1]));
      text.remove_prefix(1);
    } else {
      shown += text.front();
    }
    text.remove_prefix(1);
  }
  return shown;
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

std::string TerminalText(std::string_view text) { return Escaped(text, true); }

std::string PersonText(std::string_view text, bool alwaysQuoted) {
  // An empty text stays unquoted unless `alwaysQuoted` is set.
  const bool quoted =
      alwaysQuoted ||
      (!text.empty() && (IsBlank(text.front()) || IsBlank(text.back()) || text.front() == '"'));
  if (!quoted) return TerminalText(text);
  std::string shown = "\"";
  for (const char c : TerminalText(text)) {
    if (c == '"') shown += '\\';
    shown += c;
  }
  return shown + "\"";
}

std::string MessageForTerminal(std::string_view text) {
  std::string shown;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    shown += Escaped(text.substr(0, end), false);
    // A last line without a line break gets none added.
    if (end == std::string_view::npos) break;
    shown += '\n';
    text.remove_prefix(end + 1);
  }
  return shown;
}

}  // namespace cli
