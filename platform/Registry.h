// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Read-only access to the machine registry: keys, and values that keep their types.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// Value types, numbered as the registry numbers them.
enum class RegType : std::uint32_t {
  None = 0,
  String = 1,        // REG_SZ
  ExpandString = 2,  // REG_EXPAND_SZ
  Binary = 3,        // REG_BINARY
  DWord = 4,         // REG_DWORD
  MultiString = 7,   // REG_MULTI_SZ
};

struct RegValueInfo {
  RegType type = RegType::None;
  std::size_t size = 0;  // bytes of data, a string's terminating NUL included
};

// One open key. Value names match regardless of letter case.
class RegistryKey {
 public:
  virtual ~RegistryKey() = default;
  // The value's type and data size; nothing when the key has no such value.
  virtual std::optional<RegValueInfo> valueInfo(std::string_view name) const = 0;
  // The value's data as stored (a string with its terminating NUL, a dword as 4
  // little-endian bytes). Nothing when the value is missing or its data no longer
  // has exactly `size` bytes.
  virtual std::optional<std::string> valueData(std::string_view name, std::size_t size) const = 0;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Opens `path` (no leading backslash) below the root key named `root`, for example
  // "HKEY_LOCAL_MACHINE". Nothing when the key does not exist. Key names match
  // regardless of letter case.
  virtual std::unique_ptr<RegistryKey> openKey(std::string_view root,
                                               std::string_view path) const = 0;
  // The lines a reading passed over (a value the registry editor would not import), each
  // as "file:line: reason; the line was passed over", in the file's order. A registry
  // that passes over nothing, or cannot tell, gives none. Raises RegistryFormatError as
  // openKey does.
  virtual std::vector<std::string> passedOverLines() const { return {}; }
};

// A file that is no registry export file, or whose text cannot be decoded into single
// bytes. The message names the file and the line.
class RegistryFormatError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// The registry kept in a text file in the registry export format ("REGEDIT4" or
// "Windows Registry Editor Version 5.00"), read as the registry editor imports it: a
// value the editor would not import is passed over and reads as missing. Every openKey
// sees the file as it is then: a parsed file is kept only while the path names the same
// file with the same size and times, and only once its last change lies `settleTime`
// before it was read; a missing file holds no keys. A file that cannot be read, or a
// folder or other non-regular file in its place, raises RegistryFormatError with the path
// and the reason.
//
// A file's times move in the file system's own steps, which may be coarse (two seconds on
// some): a change within the same step as an earlier one could leave every time as it
// was. `settleTime` must be at least that step; the default serves every file system.
inline constexpr std::chrono::nanoseconds kRegistrySettleTime = std::chrono::seconds(2);
std::unique_ptr<Registry> makeRegistryFile(
    std::string path, std::chrono::nanoseconds settleTime = kRegistrySettleTime);

}  // namespace platform
