// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A store shared by a group: made by root in the group's folder, changed by the group's
// members, read by every other user, and its queue out of their reach.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <string>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

constexpr const char *kInit = "\\SYSTEM\\INIT\\";
constexpr gid_t kGroup = 4242;

mode_t modeOf(const std::filesystem::path &file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_mode & 07777 : 0;
}

gid_t groupOf(const std::filesystem::path &file) {
  struct stat info {};
  return ::stat(file.c_str(), &info) == 0 ? info.st_gid : 0;
}

// Gives up root for the user nobody, without groups.
bool becomeOutsider() {
  constexpr id_t kNobody = 65534;
  return ::setgroups(0, nullptr) == 0 && ::setgid(kNobody) == 0 && ::setuid(kNobody) == 0;
}

class SharedStoreTest : public EngineLibraryTest {
 protected:
  void SetUp() override {
    if (::geteuid() != 0) GTEST_SKIP() << "hands out users and groups, as root only can";
    // The installed folder: root's, the group's to write, its group passed on.
    ASSERT_EQ(0, ::chown(storeFolder.c_str(), 0, kGroup));
    ASSERT_EQ(0, ::chmod(storeFolder.c_str(), 02775));
    ::umask(022);
  }

  std::filesystem::path queueFile() const { return storeFile.string() + "-queue"; }
};

TEST_F(SharedStoreTest, StoreMadeByRootIsChangedByTheGroupAndReadByOthers) {
  ASSERT_EQ("32", get(kInit, "MEMSIZE"));
  EXPECT_EQ(0664u, modeOf(storeFile));
  EXPECT_EQ(kGroup, groupOf(storeFile));
  EXPECT_EQ(0660u, modeOf(queueFile()));
  EXPECT_EQ(kGroup, groupOf(queueFile()));

  // A member's session: its journal is the group's too, while the session lasts.
  Signal changed;
  Signal end;
  ChildProcess member([&] {
    const gid_t groups[] = {kGroup};
    if (::setgroups(1, groups) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0) return 1;
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 2;
    if (set(kInit, "MEMSIZE", "64") != DBIERR_NONE) return 3;
    changed.raise();
    if (!end.awaitRaised()) return 4;
    return engine.exit() == DBIERR_NONE ? 0 : 5;
  });
  ASSERT_TRUE(changed.awaitRaised());
  const std::filesystem::path journal = storeFile.string() + "-journal";
  EXPECT_EQ(0664u, modeOf(journal));
  EXPECT_EQ(kGroup, groupOf(journal));
  end.raise();
  EXPECT_EQ(0, member.wait());
  EXPECT_EQ("64", get(kInit, "MEMSIZE"));
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MEMSIZE", "96"));

  // Any other user reads, and is told the store is read-only when changing it.
  EXPECT_EQ(0, runUnprivileged([this] {
              if (get(kInit, "MEMSIZE") != "96") return 1;
              return set(kInit, "MEMSIZE", "1") == DBIERR_STORE_READONLY ? 0 : 2;
            }));
  EXPECT_EQ(0, runUnprivilegedInGroup(
                   kGroup, [this] { return set(kInit, "MEMSIZE", "128") == DBIERR_NONE ? 0 : 1; }));
  EXPECT_EQ("128", get(kInit, "MEMSIZE"));
}

TEST_F(SharedStoreTest, OutsiderCannotHoldOrBreakTheQueue) {
  ASSERT_EQ("32", get(kInit, "MEMSIZE"));
  Signal holding;
  Signal done;
  ChildProcess outsider([&] {
    if (!becomeOutsider()) return 1;
    // The queue cannot be opened in any way, nor another one put in the folder.
    if (::open(queueFile().c_str(), O_RDONLY) >= 0 || ::open(queueFile().c_str(), O_RDWR) >= 0)
      return 2;
    const std::string planted = (storeFolder / "planted").string();
    if (::open(planted.c_str(), O_RDWR | O_CREAT, 0666) >= 0) return 3;
    // What the engine lets it do: a session that reads, keeps a cursor open and tries
    // a change.
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 4;
    hDBICur cursor = nullptr;
    CFGDesc record;
    if (openAt(kInit, "MEMSIZE", cursor, record) != DBIERR_NONE) return 5;
    std::strcpy(record.szValue, "1");
    if (engine.modifyRecord(cursor, &record, 0) != DBIERR_STORE_READONLY) return 6;
    holding.raise();
    if (!done.awaitRaised()) return 7;
    return 0;  // ends without stopping, holding all it had
  });
  ASSERT_TRUE(holding.awaitRaised());
  // The group's sessions and readers go on meanwhile.
  ChildProcess writer([&] {
    if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 1;
    for (const char *value : {"40", "48", "56"})
      if (set(kInit, "MEMSIZE", value) != DBIERR_NONE) return 2;
    return engine.exit() == DBIERR_NONE ? 0 : 3;
  });
  EXPECT_EQ(0, writer.wait());
  EXPECT_EQ("56", get(kInit, "MEMSIZE"));
  done.raise();
  EXPECT_EQ(0, outsider.wait());
  // A store it may not read at all gives it nothing to start with.
  ASSERT_EQ(0, ::chmod(storeFile.c_str(), 0660));
  EXPECT_EQ(0, runUnprivileged([this] {
              return engine.init(DBI_INTERFACE_VERSION, nullptr) == DBIERR_STORE_UNREADABLE ? 0 : 1;
            }));
}

}  // namespace
