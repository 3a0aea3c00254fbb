// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "SystemInfo.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

// Checks how osReleaseFrom takes the major and minor numbers out of a kernel release string, and
// that makeSystemInfo agrees with what the running Linux machine reports.
TEST(OsReleaseFrom, TakesTheKernelsFirstTwoNumbers) {
  const struct {
    const char* release;
    int major, minor;
  } cases[] = {
      {"6.1.0-18-amd64", 6, 1},
      {"5.15.153.1-microsoft-standard-WSL2", 5, 15},
      {"4.19", 4, 19},
      {"3", 3, 0},
      {"", 0, 0},
      {"rolling", 0, 0},
  };
  // A number that is not there reads as 0 and is no error: "3" gives 3 and 0, "rolling" gives 0
  // and 0.
  for (const auto& c : cases) {
    const platform::OsRelease release = platform::osReleaseFrom("Linux", c.release);
    EXPECT_EQ(release.name, "Linux");
    EXPECT_EQ(release.major, c.major) << c.release;
    EXPECT_EQ(release.minor, c.minor) << c.release;
  }
}

TEST(SystemInfo, DescribesThisMachine) {
  auto info = platform::makeSystemInfo();
  EXPECT_NE(info->platformId(), 1);
  EXPECT_NE(info->platformId(), 2);
  EXPECT_EQ(info->osRelease().name, "Linux");
  EXPECT_GT(info->osRelease().major, 2);

  std::ifstream meminfo("/proc/meminfo");
  std::string label;
  std::uint64_t kilobytes = 0;
  meminfo >> label >> kilobytes;
  ASSERT_EQ(label, "MemTotal:");
  // The kernel gives MemTotal in units of 1024 bytes, so the byte count is divided before
  // comparing.
  EXPECT_EQ(info->physicalMemoryBytes() / 1024, kilobytes);
}

}  // namespace
