// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The settings-file writer against what other users and a kill can do: links planted in
// shared folders, ACLs a folder hands down, a writer killed part-way, a FIFO where the
// file should be; and the syncs that make a replace durable, seen in its system calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include "FileDescriptor.h"
#include "ProfileFile.h"
#include "SystemCallTrace.h"
#include "TempDir.h"

namespace fs = std::filesystem;

namespace {

constexpr uid_t kOtherUser = 65534;  // nobody

bool runningAsRoot() { return ::geteuid() == 0; }

std::vector<std::string> namesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

platform::ProfileWriteResult setKey(const std::string& path, const std::string& value) {
  return platform::makeProfileFile()->writeEntries(path, {{"Init", "LANGDRIVER", value}});
}

// A folder inside `dir` with `mode` (set after the umask) and `owner`.
std::string makeFolder(const TempDir& dir, const std::string& name, mode_t mode, uid_t owner = 0) {
  const std::string path = dir.file(name);
  fs::create_directories(path);
  ::chmod(path.c_str(), mode);
  if (owner != 0) {
    EXPECT_EQ(::chown(path.c_str(), owner, owner), 0);
  }
  return path;
}

// A symbolic link at `link` to `target`, owned by `owner`.
void makeLink(const std::string& target, const std::string& link, uid_t owner) {
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
}

// A link in a sticky folder that everyone may write is followed only by its owner or
// where the folder's owner owns it too, at every step of a chain of links: a planted
// link never steers a write into a file the planter could not write.
TEST(WriteThroughLinks, FollowsALinkOnlyWhereTheKernelWould) {
  if (!runningAsRoot()) GTEST_SKIP() << "needs the superuser to make links of other users";
  struct Case {
    const char* what;
    mode_t folderMode;
    uid_t folderOwner;
    uid_t linkOwner;
    bool chained;  // the link is reached through a link of the caller's own elsewhere
    bool followed;
  };
  const Case cases[] = {
      {"another user's link in a shared sticky folder", 01777, 0, kOtherUser, false, false},
      {"the same, reached through a link of the caller's", 01777, 0, kOtherUser, true, false},
      {"the caller's own link in a shared sticky folder", 01777, 0, 0, false, true},
      {"a link of the sticky folder's owner", 01777, kOtherUser, kOtherUser, false, true},
      {"another user's link in a folder that is not sticky", 0777, 0, kOtherUser, false, true},
      {"another user's link in a sticky folder only its owner writes", 01755, 0, kOtherUser, false,
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    const std::string target = dir.write("root-only.INI", "[Init]\nLANGDRIVER=old\n");
    ::chmod(target.c_str(), 0600);
    const std::string shared = makeFolder(dir, "tmp", c.folderMode, c.folderOwner);
    makeLink(target, shared + "/site.INI", c.linkOwner);
    std::string path = shared + "/site.INI";
    if (c.chained) {
      makeLink(path, dir.file("mine.INI"), 0);
      path = dir.file("mine.INI");
    }

    const platform::ProfileWriteResult result = setKey(path, "new");

    EXPECT_EQ(result.written, c.followed);
    if (!c.followed) {
      EXPECT_EQ(result.systemError, EACCES);
    }
    EXPECT_EQ(readWholeFile(target),
              c.followed ? "[Init]\nLANGDRIVER=new\n" : "[Init]\nLANGDRIVER=old\n");
    EXPECT_TRUE(fs::is_symlink(shared + "/site.INI"));
  }
}

bool hasAccessAcl(const std::string& path) {
  return ::getxattr(path.c_str(), "system.posix_acl_access", nullptr, 0) >= 0;
}

// In a folder with a default ACL, a replaced file that had no ACL of its own gets none,
// and keeps its mode; a file that had one keeps it; a new file takes what the folder
// hands down, as any program's new file does.
TEST(ReplaceUnderADefaultAcl, TheFileKeepsWhoMayOpenIt) {
  TempDir dir;
  const std::string folder = makeFolder(dir, "shared", 0775);
  if (std::system(("setfacl -d -m u:65534:rw,g::r,o::- '" + folder + "' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "needs setfacl and a file system with ACLs";
  const std::string plain = folder + "/plain.INI";
  const int made = ::open(plain.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600);
  ASSERT_GE(made, 0);
  ::close(made);
  ASSERT_EQ(::removexattr(plain.c_str(), "system.posix_acl_access"), 0) << "inherited at first";
  ::chmod(plain.c_str(), 0660);
  const std::string withAcl = dir.write("shared/acl.INI", "[Init]\n");
  ASSERT_TRUE(hasAccessAcl(withAcl));

  ASSERT_TRUE(setKey(plain, "new").written);
  ASSERT_TRUE(setKey(withAcl, "new").written);
  ASSERT_TRUE(setKey(folder + "/new.INI", "new").written);

  EXPECT_FALSE(hasAccessAcl(plain));
  struct stat info {};
  ASSERT_EQ(::stat(plain.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_TRUE(hasAccessAcl(withAcl));
  EXPECT_TRUE(hasAccessAcl(folder + "/new.INI"));
}

// A temporary file left by a killed writer of this user goes at the next write; one that
// a writer still holds stays; a file of that name that is not this user's is not touched.
TEST(LeftoversOfKilledWriters, GoAtTheNextWrite) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", "[Init]\nLANGDRIVER=old\n");
  dir.write(".ravelstone-profile-Left01", "half a text");
  const std::string held = dir.write(".ravelstone-profile-Held01", "a writer's text");
  const platform::FileDescriptor holder(::open(held.c_str(), O_RDONLY | O_CLOEXEC));
  ASSERT_EQ(::flock(holder.get(), LOCK_EX), 0);
  dir.write(".ravelstone-profile-long-name", "not of this writer's pattern");

  ASSERT_TRUE(setKey(path, "new").written);

  EXPECT_EQ(namesIn(dir.path()),
            (std::vector<std::string>{".ravelstone-profile-Held01", ".ravelstone-profile-long-name",
                                      "ravelstone.INI"}));
}

TEST(LeftoversOfKilledWriters, KilledWritersLeaveNothingAfterTheNextWrite) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", "[Init]\nLANGDRIVER=old\n");
  for (int round = 0; round < 40; ++round) {
    const pid_t child = ::fork();
    if (child == 0) {
      for (;;) setKey(path, std::to_string(round));
    }
    ::usleep(static_cast<useconds_t>(1000 + round * 100));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
  }
  ASSERT_TRUE(setKey(path, "last").written);
  EXPECT_EQ(namesIn(dir.path()), std::vector<std::string>{"ravelstone.INI"});
  EXPECT_EQ(readWholeFile(path), "[Init]\nLANGDRIVER=last\n");
}

// A file with another hard link is written in place. Killed at the cut to its new length
// (after the new, shorter text is written over the old), it holds the new text followed
// by the old tail only until the next write, which puts the old text back from the
// backup beside it and then writes whole.
TEST(WriteInPlace, AKillAtTheCutIsUndoneByTheNextWrite) {
  TempDir dir;
  const std::string old = "[Init]\nLANGDRIVER=" + std::string(200, 'x') + "\nTAIL=kept\n";
  const std::string path = dir.write("ravelstone.INI", old);
  ASSERT_EQ(::link(path.c_str(), dir.file("other-link.INI").c_str()), 0);
  const std::string expected = "[Init]\nLANGDRIVER=short\nTAIL=kept\n";

  const std::string log = dir.path().string() + ".log";
  const auto trace =
      traceSystemCalls(log, {"-e", "trace=ftruncate", "-e", "inject=ftruncate:signal=SIGKILL"},
                       PROFILE_WRITER_PROGRAM, {path, "Init", "LANGDRIVER", "short"});
  fs::remove(log);
  if (!trace) GTEST_SKIP() << "strace cannot run here";
  const std::string mixed = readWholeFile(path);
  ASSERT_NE(mixed, old) << "killed after the new text was written";
  EXPECT_EQ(mixed.substr(0, expected.size()), expected);
  EXPECT_EQ(namesIn(dir.path()).size(), 3u) << "a backup beside the file";

  ASSERT_TRUE(setKey(path, "short").written);

  EXPECT_EQ(readWholeFile(path), expected);
  EXPECT_EQ(readWholeFile(dir.file("other-link.INI")), expected);
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"other-link.INI", "ravelstone.INI"}));
}

TEST(WriteInPlace, AShorterTextLeavesNoOldTail) {
  TempDir dir;
  const std::string path =
      dir.write("ravelstone.INI", "[Init]\nLANGDRIVER=" + std::string(500, 'x') + "\n");
  ASSERT_EQ(::link(path.c_str(), dir.file("other-link.INI").c_str()), 0);
  ASSERT_TRUE(setKey(path, "y").written);
  EXPECT_EQ(readWholeFile(path), "[Init]\nLANGDRIVER=y\n");
  EXPECT_EQ(namesIn(dir.path()), (std::vector<std::string>{"other-link.INI", "ravelstone.INI"}));
}

std::string escaped(const std::string& text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

std::size_t firstMatch(const std::vector<std::string>& lines, const std::regex& pattern) {
  return static_cast<std::size_t>(
      std::find_if(lines.begin(), lines.end(),
                   [&](const std::string& line) { return std::regex_search(line, pattern); }) -
      lines.begin());
}

// The new text is synced before its rename, and the folder after it, so that after a
// power cut the name leads to the new text whole.
TEST(ReplaceDurably, SyncsTheNewFileBeforeItsRenameAndTheFolderAfter) {
  TempDir dir;
  const std::string path = dir.write("ravelstone.INI", "[Init]\nLANGDRIVER=old\n");
  const std::string log = dir.path().string() + ".log";
  const auto calls =
      traceSystemCalls(log, {"-e", "trace=fsync,fdatasync,rename,renameat,renameat2"},
                       PROFILE_WRITER_PROGRAM, {path, "Init", "LANGDRIVER", "new"});
  fs::remove(log);
  if (!calls) GTEST_SKIP() << "strace cannot run here";
  ASSERT_EQ(readWholeFile(path), "[Init]\nLANGDRIVER=new\n");

  const std::string temporary = escaped(dir.path().string()) + "/\\.ravelstone-profile-\\w{6}";
  const std::size_t newFileSynced =
      firstMatch(*calls, std::regex("f(data)?sync\\(\\d+<" + temporary + ">\\) = 0"));
  const std::size_t renamed = firstMatch(
      *calls, std::regex("rename(at2?)?\\(.*\"" + temporary + "\".*\"" + escaped(path) + "\""));
  const std::vector<std::string> afterRename(
      calls->begin() + static_cast<std::ptrdiff_t>(std::min(renamed, calls->size())), calls->end());
  const std::size_t folderSynced = firstMatch(
      afterRename, std::regex("f(data)?sync\\(\\d+<" + escaped(dir.path().string()) + ">\\) = 0"));

  ASSERT_LT(renamed, calls->size()) << "renamed into place";
  EXPECT_LT(newFileSynced, renamed) << "the new file synced before its rename";
  EXPECT_LT(folderSynced, afterRename.size()) << "the folder synced after the rename";
}

// Only a regular file is a settings file: a FIFO there is neither waited on nor written.
// The read runs in a child with an alarm, so that a read that waits fails the test.
TEST(OnlyRegularFiles, AFifoIsNeitherWaitedOnNorWritten) {
  TempDir dir;
  const std::string fifo = dir.file("ravelstone.INI");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0666), 0);
  const pid_t child = ::fork();
  if (child == 0) {
    ::alarm(20);
    const platform::ProfileValues read = platform::makeProfileFile()->readKeys(
        fifo, {{"Init", "LANGDRIVER"}}, platform::ProfileSource::RegularFile);
    const std::string value =
        platform::makeProfileFile()->readString(fifo, "Init", "LANGDRIVER", "ERROR");
    ::_exit(read.systemError != 0 && !read.values[0] && value == "ERROR" ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  ASSERT_TRUE(WIFEXITED(status)) << "the read waited for a writer";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "read as a file that cannot be read";

  for (const std::string& path : {fifo, std::string("/dev/null"), dir.path().string()}) {
    const platform::ProfileWriteResult written = setKey(path, "new");
    EXPECT_FALSE(written.written) << path;
    EXPECT_TRUE(written.notRegularFile) << path;
  }
  struct stat info {};
  ASSERT_EQ(::stat("/dev/null", &info), 0);
  EXPECT_TRUE(S_ISCHR(info.st_mode));
}

}  // namespace
