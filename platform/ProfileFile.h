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

#include "ProfileText.h"

namespace platform {

// A settings file is a few kilobytes; an input beyond this is refused (EFBIG) before more
// of it is read, so that a device or an endless pipe cannot take all memory.
inline constexpr std::size_t kMaxProfileInputBytes = std::size_t{8} << 20;

// The name standard input is read under.
inline constexpr const char* kStandardInputPath = "/dev/stdin";

// One key of a settings file.
struct ProfileKey {
  std::string section;
  std::string key;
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
  // Refused because the name is not a regular file (a FIFO, a device, a folder).
  bool notRegularFile = false;
};

// What a read takes: only a regular file (anything else reads as a file that cannot be
// read, and opening it never waits), or whatever the name gives, a pipe or FIFO too.
enum class ProfileSource { RegularFile, AnyInput };

class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The value of `key` in `section` of the file at `path`, or `defaultValue` when the
  // file, the section or the key is missing or the file cannot be read or is not a
  // regular file. Never fails.
  // At most 2047 characters are returned.
  virtual std::string readString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& defaultValue) const = 0;
  // Sets `key` in `section` to `value`: writeEntries with that one entry.
  virtual bool writeString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value);

  // Every key of `keys` from one read of the file, so that, for AnyInput, a pipe or
  // standard input (`/dev/stdin`) serves as well as a file. An input of more than 8 MiB is
  // refused (EFBIG) without reading further. By default each key through readString.
  virtual ProfileValues readKeys(const std::string& path, const std::vector<ProfileKey>& keys,
                                 ProfileSource source) const;

  // Sets every entry, in order, as writeString would one after the other, and puts the
  // result in place once. The file is created when missing; every other line stays as
  // it was; a symbolic link at `path` is written through (the link stays), except one the
  // kernel would not follow for this user (in a sticky folder everyone may write, owned
  // by neither this user nor the folder's owner: refused with EACCES). The new text
  // replaces the file as a whole (a new file beside it, synced, renamed over it, the
  // folder synced), keeping the file's owner, group, mode, ACLs and extended attributes,
  // so that a failure or a kill at any moment leaves the old file or the new one. Where a
  // replace cannot keep the file's identity (other hard links, a folder this user cannot
  // write, an owner or group it cannot give back), the file is written in place: the
  // whole new text, then cut to its length and synced, with a backup of the old text
  // beside it until then (where the folder takes new names) that the next write puts
  // back if this one was killed. A file without any write permission bit is never
  // written, nor anything that is not a regular file (a FIFO, a device or a folder is
  // not even opened for writing). Every kind of settings file keeps this promise of one
  // replace: a refused write leaves none of the entries written.
  virtual ProfileWriteResult writeEntries(const std::string& path,
                                          const std::vector<ProfileEntry>& entries) = 0;
};

std::unique_ptr<ProfileFile> makeProfileFile();

}  // namespace platform
