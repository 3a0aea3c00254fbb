// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The configuration's history: one entry for each session that changed a value, read back
// through the engine's own cursor, kept within its bound, and each session's line in the
// system log.
#include <gtest/gtest.h>
#include <pwd.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <sched.h>
#include <cstring>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "ChildProcess.h"
#include "EngineLibraryFixture.h"

namespace {

constexpr const char *kInit = "\\SYSTEM\\INIT\\";
constexpr const char *kDate = "\\SYSTEM\\FORMATS\\DATE\\";

class HistoryTest : public EngineLibraryTest {
 protected:
  std::vector<std::string> sessionIds() {
    std::vector<std::string> ids;
    for (const auto &entry : list("\\HISTORY\\")) ids.push_back(entry.name);
    return ids;
  }

  std::map<std::string, std::string> values(const std::string &node) {
    std::map<std::string, std::string> found;
    for (const auto &entry : list(node.c_str()))
      found[entry.name] = entry.isNode ? "(node)" : entry.value;
    return found;
  }

  // Each changed value of session `id` as "NODE;ENTRY: OLD -> NEW", in order.
  std::vector<std::string> changes(const std::string &id) {
    std::vector<std::string> rows;
    for (const auto &entry : list(("\\HISTORY\\" + id + "\\").c_str())) {
      if (!entry.isNode) continue;
      auto change = values("\\HISTORY\\" + id + "\\" + entry.name + "\\");
      rows.push_back(change["NODE"] + ";" + change["ENTRY"] + ": " + change["OLD"] + " -> " +
                     change["NEW"]);
    }
    return rows;
  }

  // One session in a child process: `work` between its first start and its last stop.
  // Returns the child's exit code: 0 when every change and the stop succeeded.
  int session(const std::function<int()> &work) {
    ChildProcess child([&] {
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 100;
      if (const int failed = work()) return failed;
      return engine.exit() == DBIERR_NONE ? 0 : 101;
    });
    return child.wait();
  }

  void writeRegistryWithBound(unsigned bound) {
    char dword[16];
    std::snprintf(dword, sizeof dword, "%08x", bound);
    writeBytes(registryFile,
               "REGEDIT4\n\n[HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine]\n"
               "\"CONFIGFILE01\"=\"" +
                   storeFile.string() + "\"\n\"HISTORYSIZE\"=dword:" + dword + "\n");
  }

  // A number the store's file holds, read past the engine.
  long long countInStore(const char *sql) {
    sqlite3 *db = nullptr;
    sqlite3_open_v2(storeFile.c_str(), &db, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt *statement = nullptr;
    long long count = -1;
    if (sqlite3_prepare_v2(db, sql, -1, &statement, nullptr) == SQLITE_OK &&
        sqlite3_step(statement) == SQLITE_ROW)
      count = sqlite3_column_int64(statement, 0);
    sqlite3_finalize(statement);
    sqlite3_close(db);
    return count;
  }
};

std::string thisUser() {
  const passwd *entry = ::getpwuid(::getuid());
  return entry != nullptr ? entry->pw_name : std::to_string(::getuid());
}

TEST_F(HistoryTest, SessionOfThreeChangesIsOneEntryWithThreeRows) {
  const std::string share = get(kInit, "LOCAL SHARE");
  const std::string separator = get(kDate, "SEPARATOR");
  EXPECT_EQ(0, session([&] {
              // Changed twice: the first old and the last new text count. Set to what it
              // holds: no change.
              return set(kInit, "MAXBUFSIZE", "1024") + set(kInit, "MAXBUFSIZE", "8192") +
                     set(kInit, "LOCAL SHARE", "TRUE") + set(kDate, "SEPARATOR", "/") +
                     set(kInit, "VERSION", get(kInit, "VERSION"));
            }));
  ASSERT_EQ(std::vector<std::string>{"1"}, sessionIds());
  EXPECT_EQ((std::vector<std::string>{
                std::string(kInit) + ";MAXBUFSIZE: 4096 -> 8192",
                std::string(kInit) + ";LOCAL SHARE: " + share + " -> TRUE",
                std::string(kDate) + ";SEPARATOR: " + separator + " -> /",
            }),
            changes("1"));
  auto about = values("\\HISTORY\\1\\");
  EXPECT_EQ(thisUser(), about["USER"]);
  EXPECT_EQ(std::to_string(::getuid()), about["UID"]);
  EXPECT_EQ("engine_library_tests", about["PROGRAM"]);
  EXPECT_EQ(20u, about["TIME"].size()) << about["TIME"];
  EXPECT_EQ('Z', about["TIME"].back());
  EXPECT_EQ(1, countInStore("SELECT count(*) FROM history"));

  // The history is read only; a node that is not there is not found.
  ASSERT_EQ(DBIERR_NONE, engine.init(DBI_INTERFACE_VERSION, nullptr));
  hDBICur cursor = nullptr;
  CFGDesc record;
  ASSERT_EQ(DBIERR_NONE, openAt("\\history\\1\\1\\", "NEW", cursor, record));
  EXPECT_EQ(DBIERR_READONLY_CURSOR, engine.modifyRecord(cursor, &record, 0));
  engine.closeCursor(&cursor);
  for (const char *missing : {"\\HISTORY\\2\\", "\\HISTORY\\1\\4\\", "\\HISTORY\\x\\",
                              "\\HISTORY\\-1\\", "\\HISTORY\\1\\1\\1\\"}) {
    EXPECT_EQ(DBIERR_NODE_NOT_FOUND, engine.openCfgInfoList(nullptr, DBI_OPEN_READONLY,
                                                            DBI_CFG_PERSISTENT, missing, &cursor))
        << missing;
  }
  // The refused change failed the session, as any failed change does.
  EXPECT_EQ(DBIERR_READONLY_CURSOR, engine.exit());
}

TEST_F(HistoryTest, StoreMadeWithoutTheHistoryGainsItAtItsFirstChange) {
  ASSERT_EQ("4096", get(kInit, "MAXBUFSIZE"));
  editStore(storeFile,
            "DROP TABLE history; DROP TABLE history_changes; DELETE FROM sqlite_sequence");
  EXPECT_EQ(std::vector<std::string>{}, sessionIds());
  EXPECT_EQ(DBIERR_NONE, set(kInit, "MAXBUFSIZE", "1024"));
  EXPECT_EQ(std::vector<std::string>{"1"}, sessionIds());
  EXPECT_EQ(std::vector<std::string>{std::string(kInit) + ";MAXBUFSIZE: 4096 -> 1024"},
            changes("1"));
}

TEST_F(HistoryTest, SessionThatStoresNothingLeavesNoEntry) {
  const struct {
    const char *what;
    std::function<int()> work;
    bool stopped;  // the child reaches its last stop
  } cases[] = {
      {"killed before its last stop",
       [this] {
         set(kInit, "MAXBUFSIZE", "1024");
         ::kill(::getpid(), SIGKILL);
         return 0;
       },
       false},
      {"failed",
       [this] {
         set(kInit, "MAXBUFSIZE", "1024");
         hDBICur cursor = nullptr;
         CFGDesc record;
         if (openAt("\\SYSTEM\\", "INIT", cursor, record) != DBIERR_NONE) return 1;
         engine.modifyRecord(cursor, &record, 0);  // a node: the session fails
         engine.closeCursor(&cursor);
         return engine.exit() == DBIERR_NOT_A_VALUE ? 0 : 2;
       },
       false},
      {"every value set to what it holds",
       [this] {
         return set(kInit, "MAXBUFSIZE", get(kInit, "MAXBUFSIZE")) + set(kInit, "MAXBUFSIZE", "1") +
                set(kInit, "MAXBUFSIZE", "4096");
       },
       true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    ChildProcess child([&] {
      if (engine.init(DBI_INTERFACE_VERSION, nullptr) != DBIERR_NONE) return 100;
      if (const int failed = c.work()) return failed;
      if (!c.stopped) return 0;
      return engine.exit() == DBIERR_NONE ? 0 : 101;
    });
    const int ended = child.wait();
    EXPECT_TRUE(ended == 0 || ended == -SIGKILL) << ended;
    EXPECT_EQ(std::vector<std::string>{}, sessionIds());
    EXPECT_EQ("4096", get(kInit, "MAXBUFSIZE"));
  }
}

TEST_F(HistoryTest, BoundDropsTheOldestInTheSameCommit) {
  writeRegistryWithBound(2);
  for (const char *size : {"1", "2", "3", "4"}) {
    EXPECT_EQ(0, session([&] { return static_cast<int>(set(kInit, "MAXBUFSIZE", size)); }));
    // No state of the store ever holds more than the bound.
    EXPECT_LE(countInStore("SELECT count(*) FROM history"), 2);
  }
  EXPECT_EQ((std::vector<std::string>{"4", "3"}), sessionIds());
  EXPECT_EQ(std::vector<std::string>{std::string(kInit) + ";MAXBUFSIZE: 2 -> 3"}, changes("3"));
  EXPECT_EQ(2, countInStore("SELECT count(DISTINCT session) FROM history_changes"));
}

// A datagram socket of the test's own, standing at /dev/log for the children that run in
// a mount namespace of their own.
class PrivateLogSocket {
 public:
  explicit PrivateLogSocket(const std::filesystem::path &path) : path_(path) {
    fd_ = ::socket(AF_UNIX, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    if (::bind(fd_, reinterpret_cast<const sockaddr *>(&address), sizeof address) != 0)
      throw std::runtime_error("cannot bind " + path.string());
    // A guard against a line that never comes, not a measure of time.
    timeval guard{30, 0};
    ::setsockopt(fd_, SOL_SOCKET, SO_RCVTIMEO, &guard, sizeof guard);
  }
  ~PrivateLogSocket() { ::close(fd_); }

  std::string receive() {
    std::string line(65536, '\0');
    const ssize_t size = ::recv(fd_, line.data(), line.size(), 0);
    line.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return line;
  }

  // In a child: a fresh /dev holding only this socket as its "log", or nothing at all.
  bool enterPrivateDev(bool withLog) const {
    if (::unshare(CLONE_NEWNS) != 0) return false;
    if (::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0) return false;
    if (::mount("none", "/dev", "tmpfs", 0, nullptr) != 0) return false;
    if (!withLog) return true;
    std::ofstream("/dev/log").close();
    return ::mount(path_.c_str(), "/dev/log", nullptr, MS_BIND, nullptr) == 0;
  }

 private:
  std::filesystem::path path_;
  int fd_ = -1;
};

TEST_F(HistoryTest, EachSessionSendsOneEscapedLineToTheSystemLog) {
  if (::geteuid() != 0) GTEST_SKIP() << "a mount namespace of its own needs root";
  PrivateLogSocket log(scratch.path() / "log");
  EXPECT_EQ(0, session([&] {
              if (!log.enterPrivateDev(true)) return 50;
              return set(kInit, "MAXBUFSIZE", "1024") + set(kInit, "LANGDRIVER", "a\nb\"c\\");
            }));
  const std::string line = log.receive();
  EXPECT_NE(std::string::npos, line.find("ravelstone-engine[")) << line;
  EXPECT_NE(std::string::npos,
            line.find("session 1 by " + thisUser() + " (uid " + std::to_string(::getuid()) +
                      "), program engine_library_tests:"))
      << line;
  EXPECT_NE(std::string::npos, line.find("\\SYSTEM\\INIT\\ \"MAXBUFSIZE\": \"4096\" -> \"1024\""))
      << line;
  EXPECT_NE(std::string::npos, line.find("\"LANGDRIVER\": \"LATINUS0\" -> \"a\\x0Ab\\x22c\\x5C\""))
      << line;
  EXPECT_EQ(std::string::npos, line.find('\n')) << line;
  EXPECT_EQ("0", values("\\HISTORY\\1\\")["LOSTLOGLINES"]);

  // With no log to take it, the change is stored all the same and the lost line counted.
  EXPECT_EQ(0, session([&] {
              if (!log.enterPrivateDev(false)) return 50;
              return static_cast<int>(set(kInit, "MAXBUFSIZE", "2048"));
            }));
  EXPECT_EQ("2048", get(kInit, "MAXBUFSIZE"));
  EXPECT_EQ("1", values("\\HISTORY\\2\\")["LOSTLOGLINES"]);
}

}  // namespace
