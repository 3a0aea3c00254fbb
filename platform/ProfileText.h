// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The text of a profile (INI) file, read and changed as the Windows profile functions do.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One key with the value it is to hold.
struct ProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};

// The most characters a read gives back; a longer value is cut to its first ones.
inline constexpr std::size_t kProfileReadMax = 2047;

// The two operations over a file's text, as readString and writeString apply them.
//
// Reading: lines end in CR LF, LF or a lone CR. A line whose first non-blank character is ";" is a
// comment. "[name]" starts a section (the name ends at the first "]"); "key=value" is a
// key of the section above it (split at the first "="; a line without "=" is no key).
// Blanks (spaces, tabs) around names and values are ignored, names match regardless of
// ASCII letter case, and a value enclosed in matching quotes ("..." or '...') loses
// them. Only the first section of a name is looked in, and its first key of the name
// wins; an empty key name finds a line that starts with "=". A missing section or key gives
// `defaultValue` with its trailing blanks removed.
std::string profileRead(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view defaultValue);

// Writing: `text` with `key` of `section` set to `value`, so that a read gives back exactly
// `value`: a value with a blank or tab at either end, or the same quote (" or ') at both,
// is written enclosed in one pair of double quotes; every other value as it is. The first
// such key has the text after its "=" replaced (the text stays as it is when the key
// already reads back as the value); a missing key is added after the section's last key
// line (or right after its heading); a missing section is added at the end of the text
// with its heading and the key. New lines take the first line end found in the text
// ("\r\n" when it has none). Every other line stays exactly as it was. Nothing when
// the entry cannot be written: a section name holding "]", a key name that is empty,
// holds "=" or starts with "[" or ";" (it would read back as something else), or a
// name or value holding a line break.
std::optional<std::string> profileWrite(std::string_view text, std::string_view section,
                                        std::string_view key, std::string_view value);

// Every entry written in order, as many profileWrite calls would; nothing when one of
// them cannot be written.
std::optional<std::string> profileWriteAll(std::string_view text,
                                           const std::vector<ProfileEntry>& entries);

// The value of `key` in `section`, its quotes removed and not yet cut; nothing when the
// text lacks it.
std::optional<std::string_view> profileFind(std::string_view text, std::string_view section,
                                            std::string_view key);

// A file that starts with this byte-order mark is UTF-8 text.
inline constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

// Whether `text` opens with the UTF-8 mark; if so, the mark is taken off `text`.
bool dropUtf8Mark(std::string_view& text);

// At most the first 2047 characters of a value: single-byte ones, or UTF-8 ones never cut
// inside a character.
std::string cutToReadMax(std::string_view text);
std::string cutUtf8ToReadMax(std::string_view text);

}  // namespace platform
