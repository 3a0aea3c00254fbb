// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Sets one key of a settings file through the settings-file writer, in a process of its
// own that a test can trace or kill: profile_writer FILE SECTION KEY VALUE.
#include <cstdio>
#include <cstring>

#include "ProfileFile.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: profile_writer FILE SECTION KEY VALUE\n", stderr);
    return 2;
  }
  const platform::ProfileWriteResult result =
      platform::makeProfileFile()->writeEntries(argv[1], {{argv[2], argv[3], argv[4]}});
  if (result.written) return 0;
  std::fprintf(stderr, "profile_writer: %s\n", std::strerror(result.systemError));
  return 1;
}
