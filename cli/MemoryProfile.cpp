// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "MemoryProfile.h"

namespace cli {

// Reads and writes a settings file held as one string, whatever path is passed, so a read sees
// what the last successful write left.
std::string MemoryProfile::readString(const std::string&, const std::string& section,
                                      const std::string& key,
                                      const std::string& defaultValue) const {
  return platform::profileRead(text_, section, key, defaultValue);
}

platform::ProfileWriteResult MemoryProfile::writeEntries(
    const std::string&, const std::vector<platform::ProfileEntry>& entries) {
  std::optional<std::string> written = platform::profileWriteAll(text_, entries);
  // The old text is still whole here, because text_ is replaced only once all entries have gone
  // into the new one.
  if (!written) return {false, 0};
  text_ = std::move(*written);
  return {true, 0};
}

}  // namespace cli
