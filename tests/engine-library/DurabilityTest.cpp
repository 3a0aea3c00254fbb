// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What no value read back shows: the system calls that make a new store, a commit and
// the copy published after it survive a power cut, recorded with strace around a session in a
// process of its own.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "EngineLibraryFixture.h"

namespace {

namespace fs = std::filesystem;

// The lines of an strace log of `arguments`, each call with the paths of its descriptors;
// nothing when strace cannot run here.
std::vector<std::string> traceCalls(const fs::path &log,
                                    const std::vector<std::string> &arguments) {
  std::vector<std::string> command = {
      "strace",
      "-f",
      "-y",
      "-qq",
      "-o",
      log.string(),
      "-e",
      "trace=fsync,fdatasync,ftruncate,unlink,unlinkat,rename,renameat,renameat2,link,linkat"};
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The leak check of a sanitized build cannot run under strace.
    const char *options = std::getenv("ASAN_OPTIONS");
    const std::string withoutLeakCheck =
        (options != nullptr ? std::string(options) + ":" : std::string()) + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
    std::vector<char *> argv;
    for (auto &argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return {};
  std::vector<std::string> lines;
  std::istringstream in(readBytes(log));
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The index of the first line after `from` that matches `pattern`, or lines.size().
std::size_t findAfter(const std::vector<std::string> &lines, std::size_t from,
                      const std::regex &pattern) {
  for (std::size_t i = from; i < lines.size(); ++i)
    if (std::regex_search(lines[i], pattern)) return i;
  return lines.size();
}

std::string escaped(const std::string &text) {
  return std::regex_replace(text, std::regex(R"([.^$|()\[\]{}*+?\\])"), R"(\$&)");
}

using DurabilityTest = EngineLibraryTest;

TEST_F(DurabilityTest, NewStoreAndCommitReachTheFolder) {
  ASSERT_FALSE(fs::exists(storeFile));
  const auto calls = traceCalls(
      scratch.path() / "calls.log",
      {RAVELSTONE_SESSION_PROGRAM, engineFile.string(), "\\SYSTEM\\INIT\\", "MEMSIZE", "64"});
  if (calls.empty()) GTEST_SKIP() << "strace cannot run here";
  ASSERT_EQ("64", get("\\SYSTEM\\INIT\\", "MEMSIZE"));

  const std::string store = escaped(storeFile.string());
  const std::regex folderSynced("f(data)?sync\\([0-9]+<" + escaped(storeFolder.string()) +
                                ">\\) = 0");
  // The new store is linked (or renamed) into place, then its folder is synced.
  const std::regex published("(link|rename)[a-z0-9]*\\(.*\"" + store + "\".* = 0");
  const std::size_t made = findAfter(calls, 0, published);
  ASSERT_LT(made, calls.size()) << "the store was not published";
  EXPECT_LT(findAfter(calls, made, folderSynced), calls.size())
      << "the folder was not synced after the store was published";
  // The commit ends with the journal emptied, which must be synced before the session's
  // last stop returns.
  const std::string journal = escaped(storeFile.string() + "-journal");
  const std::size_t committed =
      findAfter(calls, made, std::regex("ftruncate\\([0-9]+<" + journal + ">, 0\\) = 0"));
  ASSERT_LT(committed, calls.size()) << "no journal was emptied";
  EXPECT_LT(
      findAfter(calls, committed, std::regex("f(data)?sync\\([0-9]+<" + journal + ">\\) = 0")),
      calls.size())
      << "the emptied journal was not synced";
  // Then the copy for readers: its data synced before it takes the copy's name, and its
  // folder synced after.
  const std::string copies = escaped((storeFolder / "published").string());
  const std::size_t renamed =
      findAfter(calls, committed,
                std::regex("rename[a-z0-9]*\\(.*<" + copies + ">, \"" +
                           escaped(storeFile.filename().string()) + "\".* = 0"));
  ASSERT_LT(renamed, calls.size()) << "the copy was not published";
  const std::regex copySynced("f(data)?sync\\([0-9]+<" + copies + "/[^>]*>(\\(deleted\\))?\\) = 0");
  EXPECT_LT(findAfter(calls, committed, copySynced), renamed)
      << "the copy's data was not synced before it was published";
  EXPECT_LT(findAfter(calls, renamed, std::regex("f(data)?sync\\([0-9]+<" + copies + ">\\) = 0")),
            calls.size())
      << "the copy's folder was not synced after it was published";
}

}  // namespace
