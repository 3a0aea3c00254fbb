// A cursor over a snapshot of one node's entries, taken when it was opened.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "ConfigEntry.h"
#include "dbe32.h"

namespace standin {

class ConfigCursor {
 public:
  ConfigCursor(std::vector<ConfigEntry> entries, bool readOnly);

  bool readOnly() const { return readOnly_; }

  // Back before the first entry, with no current entry.
  void rewind();

  // Fills the whole record with the next entry, which becomes the current one, and
  // returns true; at the end clears the current entry and returns false.
  bool fetchNext(CFGDesc &record);

  // The entry last fetched; nothing before the first fetch and after the end.
  ConfigEntry *current();

 private:
  std::vector<ConfigEntry> entries_;
  bool readOnly_;
  std::size_t next_ = 0;
  std::optional<std::size_t> current_;
};

// The record for `entry`: texts NUL-terminated, every other byte zero. The entry's texts
// are known to fit their fields.
void fillRecord(const ConfigEntry &entry, CFGDesc &record);

}  // namespace standin
