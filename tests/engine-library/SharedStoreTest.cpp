// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A store shared as a system install keeps it: a folder that only its owner (the store's
// one writer) writes; every other user reads the published copy. Others are the user
// nobody.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <string>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

constexpr const char *kInit = "\\SYSTEM\\INIT\\";
constexpr uid_t kNobody = 65534;

struct stat statusOf(const fs::path &file) {
  struct stat info {};
  ::lstat(file.c_str(), &info);
  return info;
}

class SharedStoreTest : public EngineLibraryTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "hands out users, as root only can";
    ASSERT_EQ(0, ::chown(storeFolder.c_str(), 0, 0));
    ASSERT_EQ(0, ::chmod(storeFolder.c_str(), 0755));
    ::umask(022);
    ASSERT_EQ("32", get(kInit, "MEMSIZE"));  // made by the folder's owner
  }

  fs::path journal() const { return storeFile.string() + "-journal"; }
  fs::path lock() const { return storeFile.string() + "-lock"; }
  fs::path copy() const { return storeFolder / "published" / storeFile.filename(); }

  int asOutsider(const std::function<int()> &body) { return runUnprivileged(body); }
};

TEST_F(SharedStoreTest, OwnerMakesFilesNobodyElseCanOpenAndOthersReadTheCopy) {
  for (const auto &file : {storeFile, journal(), lock()}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(0u, statusOf(file).st_uid);
    EXPECT_EQ(S_IFREG | 0600u, statusOf(file).st_mode);
  }
  EXPECT_EQ(S_IFDIR | 0755u, statusOf(storeFolder / "published").st_mode);
  EXPECT_EQ(S_IFREG | 0644u, statusOf(copy()).st_mode);
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "96"));
  EXPECT_EQ(0, asOutsider([this] {
              // Nothing of the live store opens for it, and nothing can be put beside it.
              for (const auto &file : {storeFile, journal(), lock()})
                if (::open(file.c_str(), O_RDONLY) >= 0) return 1;
              for (const auto &folder : {storeFolder, storeFolder / "published"})
                if (::open((folder / "planted").c_str(), O_RDWR | O_CREAT, 0666) >= 0) return 2;
              if (get(kInit, "MEMSIZE") != "96") return 3;
              // No service to take its change here: refused, nothing stored.
              return set(kInit, "MEMSIZE", "1") == DBIERR_SERVICE_UNREACHABLE ? 0 : 4;
            }));
  EXPECT_EQ("96", get(kInit, "MEMSIZE"));
}

// Every lock an outsider can take on what it can open: POSIX, open-description and flock
// locks over the whole copy, SQLite's own read lock, and locks on both folders.
TEST_F(SharedStoreTest, OutsidersLocksHoldUpNoWriterNorReader) {
  Signal holding;
  Signal done;
  ChildProcess outsider([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    const int posix = ::open(copy().c_str(), O_RDONLY);
    const int description = ::open(copy().c_str(), O_RDONLY);
    const int whole = ::open(copy().c_str(), O_RDONLY);
    const int folder = ::open((storeFolder / "published").c_str(), O_RDONLY | O_DIRECTORY);
    const int storeFolderFd = ::open(storeFolder.c_str(), O_RDONLY | O_DIRECTORY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    if (::fcntl(posix, F_SETLK, &range) != 0 || ::fcntl(description, F_OFD_SETLK, &range) != 0 ||
        ::flock(whole, LOCK_SH) != 0 || ::flock(folder, LOCK_EX) != 0 ||
        ::flock(storeFolderFd, LOCK_EX) != 0)
      return 2;
    sqlite3 *db = nullptr;
    if (sqlite3_open_v2(copy().c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK ||
        sqlite3_exec(db, "BEGIN; SELECT count(*) FROM entries;", nullptr, nullptr, nullptr) !=
            SQLITE_OK)
      return 3;
    holding.raise();
    return done.awaitRaised() ? 0 : 4;
  });
  ASSERT_TRUE(holding.awaitRaised());
  for (int round = 0; round < 20; ++round) {
    const std::string value = std::to_string(100 + round);
    ASSERT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", value));
    ASSERT_EQ(0, asOutsider([&] { return get(kInit, "MEMSIZE") == value ? 0 : 1; }));
  }
  done.raise();
  EXPECT_EQ(0, outsider.wait());
}

// What an earlier installation left, or anything but the writer's own, at the copy's
// names: refused by readers without blocking them, and replaced, never followed, by the
// writer.
TEST_F(SharedStoreTest, ForeignFilesAtTheCopysNamesAreRefusedAndReplaced) {
  const fs::path outside = scratch.path() / "root-only";
  const struct {
    const char *what;
    std::function<void()> plant;
  } plants[] = {
      {"a link", [&] { fs::create_symlink(outside, copy()); }},
      {"a FIFO", [&] { ::mkfifo(copy().c_str(), 0666); }},
      {"a copy of another owner",
       [&] {
         writeBytes(copy(), readBytes(storeFile));
         ::chown(copy().c_str(), kNobody, kNobody);
       }},
      {"a copy others may write",
       [&] {
         writeBytes(copy(), readBytes(storeFile));
         ::chmod(copy().c_str(), 0666);
       }},
      {"a folder the group writes",
       [&] {
         writeBytes(copy(), readBytes(storeFile));
         ::chmod(copy().c_str(), 0644);
         ::chmod((storeFolder / "published").c_str(), 02775);
       }},
  };
  for (const auto &plant : plants) {
    SCOPED_TRACE(plant.what);
    writeBytes(outside, "root's own");
    fs::remove(copy());
    plant.plant();
    EXPECT_EQ(0, asOutsider([this] {
                return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_STORE_FOREIGN_FILE ? 0
                                                                                                : 1;
              }));
    // The owner's next start replaces it.
    EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "9"));
    EXPECT_EQ("root's own", readBytes(outside));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy())));
    EXPECT_EQ(S_IFDIR | 0755u, statusOf(storeFolder / "published").st_mode);
    EXPECT_EQ(0, asOutsider([this] { return get(kInit, "MEMSIZE") == "9" ? 0 : 1; }));
  }
}

// A writer stopped while it holds the writers' lock: readers, root's and others', are not
// held up at all; the next writer is told the store is busy once the bound has passed.
TEST_F(SharedStoreTest, StoppedWriterHoldsUpNoReader) {
  Signal holding;
  ChildProcess writer([&] {
    const int held = ::open(lock().c_str(), O_RDWR);
    if (held < 0 || ::flock(held, LOCK_EX) != 0) return 1;
    holding.raise();
    ::raise(SIGSTOP);
    return 2;
  });
  ASSERT_TRUE(holding.awaitRaised());
  EXPECT_EQ("32", get(kInit, "MEMSIZE"));
  EXPECT_EQ(0, asOutsider([this] { return get(kInit, "MEMSIZE") == "32" ? 0 : 1; }));
  EXPECT_EQ(DBIERR_STORE_BUSY, set(kInit, "MEMSIZE", "12"));
  writer.kill(SIGKILL);
  EXPECT_EQ(-SIGKILL, writer.wait());
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "12"));
  EXPECT_EQ("12", get(kInit, "MEMSIZE"));
}

// Runs a session that changes MEMSIZE to `value` in a program of its own under strace,
// killed when it enters the `nth` call of `call`; whether it was killed.
bool sessionKilledAt(const fs::path &library, const std::string &call, int nth,
                     const std::string &value) {
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int quiet = ::open("/dev/null", O_WRONLY);
    ::dup2(quiet, STDERR_FILENO);
    const std::string inject = "inject=" + call + ":signal=KILL:when=" + std::to_string(nth);
    ::execlp("strace", "strace", "-f", "-qq", "-o", "/dev/null", "-e", inject.c_str(),
             RAVELSTONE_SESSION_PROGRAM, library.c_str(), kInit, "MEMSIZE", value.c_str(),
             static_cast<char *>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (WIFEXITED(status) && WEXITSTATUS(status) == 127) throw std::runtime_error("no strace");
  // strace ends as its program did: killed, or exited 0 once the value was stored.
  return !(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A writer killed at each call that writes or syncs, in turn: an outsider reads a whole
// copy every time (the value before or after), and the copy catches up with the store at
// the next session of a writer.
TEST_F(SharedStoreTest, OutsidersReadAfterAWriterIsKilledAtAnyCallOfItsCommit) {
#if defined(__SANITIZE_ADDRESS__)
  // Under the sanitizers a session makes thousands of these calls of its own, one kill
  // each; the build without them kills the same commit at every call.
  GTEST_SKIP() << "one kill per system call is too many under the sanitizers";
#endif
  int kills = 0;
  for (const char *call :
       {"pwrite64", "write", "fdatasync", "fsync", "ftruncate", "linkat", "renameat"}) {
    for (int nth = 1;; ++nth) {
      SCOPED_TRACE(std::string(call) + " #" + std::to_string(nth));
      const std::string before = get(kInit, "MEMSIZE");
      const std::string after = std::to_string(std::stoi(before) + 1);
      bool killed = false;
      try {
        killed = sessionKilledAt(engineFile, call, nth, after);
      } catch (const std::runtime_error &) {
        GTEST_SKIP() << "strace cannot run here";
      }
      EXPECT_EQ(0, asOutsider([&] {
                  const std::string seen = get(kInit, "MEMSIZE");
                  return seen == before || seen == after ? 0 : 1;
                }));
      const std::string stored = get(kInit, "MEMSIZE");  // a writer's session
      EXPECT_EQ(0, asOutsider([&] { return get(kInit, "MEMSIZE") == stored ? 0 : 1; }));
      if (!killed) break;
      ++kills;
    }
  }
  EXPECT_GT(kills, 10);
  std::printf("sessions killed: %d\n", kills);
}

}  // namespace
