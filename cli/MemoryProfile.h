// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A settings file held in memory, written by the same rules as the file beside the
// program; what export sends to standard output.
#pragma once

#include <string>

#include "ProfileFile.h"

namespace cli {

class MemoryProfile : public platform::ProfileFile {
 public:
  std::string readString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& defaultValue) const override;
  // Every entry set in one replace of the text, or none.
  platform::ProfileWriteResult writeEntries(
      const std::string& path, const std::vector<platform::ProfileEntry>& entries) override;
  const std::string& text() const { return text_; }

 private:
  std::string text_;
};

}  // namespace cli
