// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What a session asks the store's writer to do at its last stop: each value it changed,
// with the text it read before changing it, so that a value changed by another session
// since is never overwritten unseen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace enginelib {

struct PendingChange {
  std::int64_t entryId = 0;  // the entry's row, as the published copy holds it
  std::string node;          // the node path the session opened, "\LEVEL\...\"
  std::string entry;         // the entry's name
  std::string expected;      // its value when the session first read it
  std::string value;         // the value to store
};

using ChangeRequest = std::vector<PendingChange>;

}  // namespace enginelib
