// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A program run under strace, for what no file read back shows: which system calls it
// made, in which order, on which files; or a signal delivered at a chosen call.
#pragma once

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

// Runs `program` with `arguments` under `strace -f -y -qq` with `options` (such as
// "-e", "trace=fsync,rename"), its log in `log`. The log's lines, each call with the
// paths of its descriptors; nothing when strace cannot run here. The program's own exit
// status does not matter: a program killed on purpose still gives its log.
inline std::optional<std::vector<std::string>> traceSystemCalls(
    const std::string& log, const std::vector<std::string>& options, const std::string& program,
    const std::vector<std::string>& arguments) {
  if (std::system("command -v strace >/dev/null 2>&1") != 0) return std::nullopt;
  std::vector<std::string> command = {"strace", "-f", "-y", "-qq", "-o", log};
  command.insert(command.end(), options.begin(), options.end());
  command.push_back(program);
  command.insert(command.end(), arguments.begin(), arguments.end());
  const pid_t pid = ::fork();
  if (pid == 0) {
    // The leak check of a sanitized build cannot run under strace.
    const char* sanitizer = std::getenv("ASAN_OPTIONS");
    const std::string withoutLeakCheck =
        (sanitizer != nullptr ? std::string(sanitizer) + ":" : std::string()) + "detect_leaks=0";
    ::setenv("ASAN_OPTIONS", withoutLeakCheck.c_str(), 1);
    std::vector<char*> argv;
    for (std::string& argument : command) argv.push_back(argument.data());
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  std::ifstream in(log);
  if (!in) return std::nullopt;  // strace did not start
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
