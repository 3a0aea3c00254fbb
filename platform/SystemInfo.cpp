// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SystemInfo.h"

#include <cctype>

#include <sys/utsname.h>
#include <unistd.h>

namespace platform {
namespace {

// The whole number at `text[position]`, moving `position` past it; 0 when there is none.
int readNumber(const std::string& text, std::size_t& position) {
  int number = 0;
  // The limit is tested before each digit, so the number stays below 1000000 and cannot overflow:
  // "12345678" gives 123456 and leaves the position at the 7. The cast is needed because isdigit
  // is undefined for negative char values.
  while (position < text.size() && std::isdigit(static_cast<unsigned char>(text[position])) &&
         number < 100000) {
    number = number * 10 + (text[position] - '0');
    ++position;
  }
  return number;
}

class LinuxSystemInfo : public SystemInfo {
 public:
  std::uint16_t platformId() const override { return kThisPlatformId; }

  std::uint64_t physicalMemoryBytes() const override {
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    // sysconf returns -1 on failure, which the unsigned casts below would turn into a huge size.
    if (pages <= 0 || pageSize <= 0) return 0;
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
  }

  OsRelease osRelease() const override {
    struct utsname names {};
    if (::uname(&names) != 0) return {};
    return osReleaseFrom(names.sysname, names.release);
  }
};

}  // namespace

OsRelease osReleaseFrom(const std::string& systemName, const std::string& release) {
  OsRelease result;
  result.name = systemName;
  std::size_t position = 0;
  result.major = readNumber(release, position);
  // For "5.15.0" the first number stops at the dot, which is skipped, and 15 is read up to the
  // next dot. Without a dot straight after the first number, minor stays 0.
  if (position < release.size() && release[position] == '.') {
    ++position;
    result.minor = readNumber(release, position);
  }
  return result;
}

std::unique_ptr<SystemInfo> makeSystemInfo() { return std::make_unique<LinuxSystemInfo>(); }

}  // namespace platform
