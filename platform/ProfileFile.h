// Profile (INI) files, with the behaviour of the Windows profile functions.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The value of `key` in `section` of the file at `path`, or `defaultValue` when the
  // file, the section or the key is missing or the file cannot be read. Never fails.
  // At most 2047 characters are returned.
  virtual std::string readString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& defaultValue) const = 0;
  // Sets `key` in `section` to `value`, creating the file, section or key as needed and
  // leaving every other line as it was. The file is replaced atomically, beside the file
  // that a symbolic link at `path` leads to (the link stays), keeping its owner, group
  // and mode. False when the file or its folder cannot be written, or the owner cannot
  // be kept; the file is then unchanged.
  virtual bool writeString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};

std::unique_ptr<ProfileFile> makeProfileFile();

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

// Writing: `text` with `key` of `section` set to `value`. The first such key has the
// text after its "=" replaced (the text stays as it is when the key already holds the
// value, its blanks and quotes aside); a missing key is added after the section's last key
// line (or right after its heading); a missing section is added at the end of the text
// with its heading and the key. New lines take the first line end found in the text
// ("\r\n" when it has none). Every other line stays exactly as it was. Nothing when
// the entry cannot be written: a section name holding "]", a key name that is empty,
// holds "=" or starts with "[" or ";" (it would read back as something else), or a
// name or value holding a line break.
std::optional<std::string> profileWrite(std::string_view text, std::string_view section,
                                        std::string_view key, std::string_view value);

}  // namespace platform
