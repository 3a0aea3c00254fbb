// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Profile (INI) files, with the behaviour of the Windows profile functions.
#pragma once

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// One key of a settings file, and one key with the value it is to hold.
struct ProfileKey {
  std::string section;
  std::string key;
};
struct ProfileEntry {
  std::string section;
  std::string key;
  std::string value;
};

// What one read of a settings file gives for a set of keys.
struct ProfileValues {
  // Each key's value in the order asked (at most 2047 characters), or nothing when the
  // file lacks it. All nothing when the file cannot be read.
  std::vector<std::optional<std::string>> values;
  // The file starts with a UTF-8 byte-order mark: the values are UTF-8, not single-byte.
  bool utf8 = false;
  // The system's error number when the file cannot be read (ENOENT for a missing one).
  int systemError = 0;
};

// How a write ended. A refused write has left the file as it was.
struct ProfileWriteResult {
  bool written = false;
  // The system's error number behind a refusal; 0 when the writer itself refused (an
  // entry no file can hold, or a fake's failure).
  int systemError = 0;
};

class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The value of `key` in `section` of the file at `path`, or `defaultValue` when the
  // file, the section or the key is missing or the file cannot be read. Never fails.
  // At most 2047 characters are returned.
  virtual std::string readString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& defaultValue) const = 0;
  // Sets `key` in `section` to `value`: writeEntries with that one entry.
  virtual bool writeString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;

  // Every key of `keys` from one read of the file, so that a pipe or standard input
  // (`/dev/stdin`) serves as well as a file. By default each key through readString.
  virtual ProfileValues readKeys(const std::string& path,
                                 const std::vector<ProfileKey>& keys) const;

  // Sets every entry, in order, as writeString would one after the other, and puts the
  // result in place once. The file is created when missing; every other line stays as
  // it was; a symbolic link at `path` is written through (the link stays). The new text
  // replaces the file as a whole (a new file beside it, synced, renamed over it, the
  // folder synced), keeping the file's owner, group, mode, ACLs and extended attributes,
  // so that a failure or a kill at any moment leaves the old file or the new one. Where a
  // replace cannot keep the file's identity (other hard links, a folder this user cannot
  // write, an owner or group it cannot give back), the file is written in place: the
  // whole new text, then cut to its length and synced. A file without any write
  // permission bit is never written. By default each entry through writeString, stopping
  // at the first refused.
  virtual ProfileWriteResult writeEntries(const std::string& path,
                                          const std::vector<ProfileEntry>& entries);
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

// Every entry written in order, as many profileWrite calls would; nothing when one of
// them cannot be written.
std::optional<std::string> profileWriteAll(std::string_view text,
                                           const std::vector<ProfileEntry>& entries);

}  // namespace platform
