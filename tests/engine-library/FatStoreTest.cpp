// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A store on a FAT volume (a USB stick): no unnamed files, no hard links, no modes. The
// volume is an image mounted by fusefat, which needs no kernel driver.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

// Runs a program with its arguments, no shell between, its output dropped; its exit
// code, or -1.
int runProgram(const std::vector<std::string> &arguments) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    std::vector<char *> argv;
    for (const auto &argument : arguments) argv.push_back(const_cast<char *>(argument.c_str()));
    argv.push_back(nullptr);
    const int quiet = ::open("/dev/null", O_WRONLY);  // what the tools tell on the way
    ::dup2(quiet, STDOUT_FILENO);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FAT image made and mounted in `folder`, unmounted when this goes.
class FatVolume {
 public:
  explicit FatVolume(const fs::path &folder) : image_(folder / "fat.img"), mount_(folder / "fat") {
    fs::create_directory(mount_);
    mounted_ = runProgram({"truncate", "-s", "8M", image_.string()}) == 0 &&
               runProgram({"mkfs.fat", image_.string()}) == 0 &&
               runProgram({"fusefat", "-o", "rw+", image_.string(), mount_.string()}) == 0;
  }
  ~FatVolume() {
    if (mounted_) runProgram({"fusermount", "-u", mount_.string()});
  }
  FatVolume(const FatVolume &) = delete;
  FatVolume &operator=(const FatVolume &) = delete;

  bool mounted() const { return mounted_; }
  const fs::path &path() const { return mount_; }

 private:
  fs::path image_;
  fs::path mount_;
  bool mounted_ = false;
};

class FatStoreTest : public EngineLibraryTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0 || !fat.mounted()) GTEST_SKIP() << "needs root, mkfs.fat and fusefat";
    folder = fat.path() / "store";
    fs::create_directory(folder);
    store = folder / "config.db";
    writeRegistry(store.string());
  }

  FatVolume fat{scratch.path()};
  fs::path folder;
  fs::path store;
};

TEST_F(FatStoreTest, StoreIsMadeAndKillsWhileMakingItLeaveNothing) {
  std::mt19937 random(20261216);
  std::uniform_int_distribution<int> delayMicroseconds(0, 30000);
  int made = 0;
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    fs::remove(store);
    const int code = startKilledAfter(std::chrono::microseconds(delayMicroseconds(random)));
    ASSERT_TRUE(code == 0 || code == -SIGKILL) << code;
    // A whole store, or nothing but the file it was being written to, which the next
    // making removes.
    const auto left = storeFolderFiles(folder);
    if (left == std::vector<std::string>{"config.db"}) {
      ++made;
      EXPECT_EQ("32", get("\\SYSTEM\\INIT\\", "MEMSIZE"));
    } else {
      ASSERT_TRUE(left.empty() || left == std::vector<std::string>{"config.db.new"})
          << left.front();
    }
  }
  fs::remove(store);
  EXPECT_EQ("32", get("\\SYSTEM\\INIT\\", "MEMSIZE"));
  EXPECT_EQ(DBIERR_NONE, set("\\SYSTEM\\INIT\\", "MEMSIZE", "64"));
  EXPECT_EQ("64", get("\\SYSTEM\\INIT\\", "MEMSIZE"));
  EXPECT_EQ(std::vector<std::string>{"config.db"}, storeFolderFiles(folder));
  std::printf("stores made before the kill: %d of 25\n", made);
}

}  // namespace
