// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the program asks of the operating system about itself.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace platform {

// The two Windows families' platform identifiers, and this system's, which is neither.
inline constexpr std::uint16_t kPlatformWindows9x = 1;
inline constexpr std::uint16_t kPlatformWindowsNT = 2;
inline constexpr std::uint16_t kThisPlatformId = 0;

struct OsRelease {
  std::string name;  // the system's name, as uname gives it ("Linux")
  int major = 0;     // the kernel version's first two numbers
  int minor = 0;
};

class SystemInfo {
 public:
  virtual ~SystemInfo() = default;
  virtual std::uint16_t platformId() const = 0;
  virtual std::uint64_t physicalMemoryBytes() const = 0;
  virtual OsRelease osRelease() const = 0;
};

std::unique_ptr<SystemInfo> makeSystemInfo();

// The release named by the system's name and its kernel release text as uname gives them:
// "6.1.0-18-amd64" is 6.1. A number that is missing counts as 0.
OsRelease osReleaseFrom(const std::string& systemName, const std::string& release);

}  // namespace platform
