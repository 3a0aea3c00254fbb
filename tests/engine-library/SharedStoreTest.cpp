// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A store shared as the package installs it: a folder only root writes, of the group whose
// members change the store; every other user (an outsider) reads its published copy.
// Members and outsiders are the user nobody, with and without the group.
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
constexpr gid_t kGroup = 4242;
constexpr uid_t kNobody = 65534;

struct stat statusOf(const fs::path &file) {
  struct stat info {};
  ::lstat(file.c_str(), &info);
  return info;
}

class SharedStoreTest : public EngineLibraryTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "hands out users and groups, as root only can";
    // The installed folder: root's alone to write, of the group.
    ASSERT_EQ(0, ::chown(storeFolder.c_str(), 0, kGroup));
    ASSERT_EQ(0, ::chmod(storeFolder.c_str(), 0755));
    ::umask(022);
    ASSERT_EQ("32", get(kInit, "MEMSIZE"));  // made by root, as the package does
  }

  fs::path journal() const { return storeFile.string() + "-journal"; }
  fs::path queue() const { return storeFile.string() + "-queue"; }
  fs::path copy() const { return storeFolder / "published" / storeFile.filename(); }

  int asMember(const std::function<int()> &body) { return runUnprivilegedInGroup(kGroup, body); }
  int asOutsider(const std::function<int()> &body) { return runUnprivileged(body); }
};

TEST_F(SharedStoreTest, RootMakesTheFilesTheGroupChangesAndOutsidersReadTheCopy) {
  for (const auto &file : {storeFile, journal(), queue()}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(0u, statusOf(file).st_uid);
    EXPECT_EQ(kGroup, statusOf(file).st_gid);
    EXPECT_EQ(S_IFREG | 0660u, statusOf(file).st_mode);
  }
  EXPECT_EQ(S_IFDIR | 02775u, statusOf(storeFolder / "published").st_mode);
  EXPECT_EQ(kGroup, statusOf(storeFolder / "published").st_gid);
  EXPECT_EQ(S_IFREG | 0644u, statusOf(copy()).st_mode);

  EXPECT_EQ(0, asMember([this] { return set(kInit, "MEMSIZE", "64") == DBIERR_NONE ? 0 : 1; }));
  EXPECT_EQ("64", get(kInit, "MEMSIZE"));
  // The member's copy replaced root's, in the same folder and group.
  EXPECT_EQ(kNobody, statusOf(copy()).st_uid);
  EXPECT_EQ(kGroup, statusOf(copy()).st_gid);
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "96"));
  EXPECT_EQ(0, asOutsider([this] {
              // Nothing of the live store opens for it, and nothing can be put beside it.
              for (const auto &file : {storeFile, journal(), queue()})
                if (::open(file.c_str(), O_RDONLY) >= 0) return 1;
              if (::open((storeFolder / "planted").c_str(), O_RDWR | O_CREAT, 0666) >= 0) return 2;
              if (get(kInit, "MEMSIZE") != "96") return 3;
              return set(kInit, "MEMSIZE", "1") == DBIERR_STORE_READONLY ? 0 : 4;
            }));
}

// Every lock an outsider can take on what it can open: POSIX, open-description and flock
// locks over the whole copy, SQLite's own read lock, and a lock on the copy's folder.
TEST_F(SharedStoreTest, OutsidersLocksHoldUpNoWriterNorReader) {
  Signal holding;
  Signal done;
  ChildProcess outsider([&] {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    const int posix = ::open(copy().c_str(), O_RDONLY);
    const int description = ::open(copy().c_str(), O_RDONLY);
    const int whole = ::open(copy().c_str(), O_RDONLY);
    const int folder = ::open((storeFolder / "published").c_str(), O_RDONLY | O_DIRECTORY);
    struct flock range {};
    range.l_type = F_RDLCK;
    range.l_whence = SEEK_SET;
    if (::fcntl(posix, F_SETLK, &range) != 0 || ::fcntl(description, F_OFD_SETLK, &range) != 0 ||
        ::flock(whole, LOCK_SH) != 0 || ::flock(folder, LOCK_EX) != 0)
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
    ASSERT_EQ(0, asMember([&] {
                if (get(kInit, "MEMSIZE") != value) return 1;
                return set(kInit, "MEMSIZE", value + "0") == DBIERR_NONE ? 0 : 2;
              }));
    ASSERT_EQ(value + "0", get(kInit, "MEMSIZE"));
  }
  EXPECT_EQ(0, asOutsider([this] { return get(kInit, "MEMSIZE") == "1190" ? 0 : 1; }));
  done.raise();
  EXPECT_EQ(0, outsider.wait());
}

// What a member could leave at each name the engine opens, were the folder still writable
// by the group as older installations had it: each is refused, nothing blocks, and the
// file a link or second name leads to stays as it was.
TEST_F(SharedStoreTest, FilesPlantedAtTheStoresNamesAreRefused) {
  ASSERT_EQ(0, ::chmod(storeFolder.c_str(), 02775));
  const fs::path outside = scratch.path() / "root-only";
  const fs::path sound = scratch.path() / "sound";
  fs::copy_file(storeFile, sound);
  const struct {
    const char *what;
    std::function<void(const fs::path &)> plant;
  } plants[] = {
      {"a link", [&](const fs::path &at) { fs::create_symlink(outside, at); }},
      {"a FIFO", [](const fs::path &at) { ::mkfifo(at.c_str(), 0660); }},
      {"a second name",
       [&](const fs::path &at) {
         fs::create_hard_link(outside, at);
         ::chown(outside.c_str(), 0, kGroup);
         ::chmod(outside.c_str(), 0660);
       }},
      {"a file of the member",
       [&](const fs::path &at) {
         fs::copy_file(sound, at);
         ::chown(at.c_str(), kNobody, kGroup);
         ::chmod(at.c_str(), 0660);
       }},
      {"a file open to all",
       [&](const fs::path &at) {
         fs::copy_file(sound, at);
         ::chown(at.c_str(), 0, kGroup);
         ::chmod(at.c_str(), 0666);
       }},
  };
  for (const auto &name : {storeFile, journal(), queue()}) {
    for (const auto &plant : plants) {
      SCOPED_TRACE(name.filename().string() + ": " + plant.what);
      writeBytes(outside, "root's own");
      ::chmod(outside.c_str(), 0600);
      fs::remove(name);
      if (name != storeFile) {
        fs::copy_file(sound, storeFile, fs::copy_options::overwrite_existing);
        ::chown(storeFile.c_str(), 0, kGroup);
        ::chmod(storeFile.c_str(), 0660);
      }
      plant.plant(name);
      EXPECT_EQ(DBIERR_STORE_FOREIGN_FILE, set(kInit, "MEMSIZE", "7"));
      EXPECT_EQ(
          0, asMember([this] {
            return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_STORE_FOREIGN_FILE ? 0 : 1;
          }));
      EXPECT_EQ("root's own", readBytes(outside));
      fs::remove(name);
      fs::remove(outside);
    }
  }
  // Restored by the administrator, the store serves again.
  fs::copy_file(sound, storeFile, fs::copy_options::overwrite_existing);
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "8"));
  EXPECT_EQ("8", get(kInit, "MEMSIZE"));
}

// The copy's folder is the group's to write: what a member leaves at the copy's name is
// refused by outsiders without blocking them, and replaced, never followed, at the next
// commit.
TEST_F(SharedStoreTest, FilesPlantedAtTheCopysNameAreReplacedNotFollowed) {
  const fs::path outside = scratch.path() / "root-only";
  const std::function<void()> plants[] = {
      [&] { fs::create_symlink(outside, copy()); },
      [&] { ::mkfifo(copy().c_str(), 0666); },
  };
  for (const auto &plant : plants) {
    writeBytes(outside, "root's own");
    fs::remove(copy());
    plant();
    EXPECT_EQ(0, asOutsider([this] {
                return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_STORE_FOREIGN_FILE ? 0
                                                                                                : 1;
              }));
    EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "9"));
    EXPECT_EQ("root's own", readBytes(outside));
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(copy())));
    EXPECT_EQ(0, asOutsider([this] { return get(kInit, "MEMSIZE") == "9" ? 0 : 1; }));
  }
}

// A member stopped in the middle of its session holds the sessions' turn: the next
// writer is told the store is busy once the bound has passed, and goes on afterwards.
TEST_F(SharedStoreTest, TurnBehindAStoppedWriterEndsBusy) {
  Signal changed;
  ChildProcess member([&] {
    const gid_t groups[] = {kGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) return 1;
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 2;
    hDBICur cursor = nullptr;
    CFGDesc record;
    if (openAt(kInit, "MEMSIZE", cursor, record) != DBIERR_NONE) return 3;
    std::strcpy(record.szValue, "11");
    if (engine.modifyRecord(cursor, &record, 0) != DBIERR_NONE) return 4;
    changed.raise();
    ::raise(SIGSTOP);
    return 5;
  });
  ASSERT_TRUE(changed.awaitRaised());
  EXPECT_EQ(DBIERR_STORE_BUSY, set(kInit, "MEMSIZE", "12"));
  EXPECT_EQ("32", get(kInit, "MEMSIZE"));  // readers are not held up
  member.kill(SIGKILL);
  EXPECT_EQ(-SIGKILL, member.wait());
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
