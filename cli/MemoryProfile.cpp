// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "MemoryProfile.h"

namespace cli {

std::string MemoryProfile::readString(const std::string&, const std::string& section,
                                      const std::string& key,
                                      const std::string& defaultValue) const {
  return platform::profileRead(text_, section, key, defaultValue);
}

bool MemoryProfile::writeString(const std::string&, const std::string& section,
                                const std::string& key, const std::string& value) {
  std::optional<std::string> written = platform::profileWrite(text_, section, key, value);
  if (!written) return false;
  text_ = std::move(*written);
  return true;
}

}  // namespace cli
