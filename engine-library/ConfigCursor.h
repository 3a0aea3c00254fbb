// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A cursor over one node's entries, read from the store a page at a time, so that its
// memory does not grow with the node. A node of at most one page is read in one state
// of the store when the cursor is opened; a longer one page by page, each page whole.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ConfigEntry.h"
#include "ConfigStore.h"
#include "dbe32.h"

namespace enginelib {

// Where a cursor's entries come from: the next at most `count` entries after `after`, in
// the order of (position, id), read in one state of the store. Throws EngineFailure.
using EntryPages =
    std::function<std::vector<ConfigEntry>(ConfigStore::Key after, std::size_t count)>;

class ConfigCursor {
 public:
  // How many entries one page holds.
  static constexpr std::size_t kPage = 128;

  // Before the first entry.
  static constexpr ConfigStore::Key kStart{INT64_MIN, INT64_MIN};

  // `firstPage` is the node's first page, read when the node was found; `nodePath` the
  // path it was opened with, "\" followed by each level and "\".
  ConfigCursor(EntryPages pages, std::vector<ConfigEntry> firstPage, bool readOnly,
               std::string nodePath);

  bool readOnly() const { return readOnly_; }
  const std::string &nodePath() const { return nodePath_; }

  // Back before the first entry, with no current entry.
  void rewind();

  // Fills the whole record with the next entry, which becomes the current one, and
  // returns true; at the end clears the current entry and returns false. Throws
  // EngineFailure when the next page cannot be read.
  bool fetchNext(CFGDesc &record);

  // The entry last fetched; nothing before the first fetch and after the end.
  ConfigEntry *current();

 private:
  bool pageIsLast() const { return page_.size() < kPage; }

  EntryPages pages_;
  bool readOnly_;
  std::string nodePath_;
  std::vector<ConfigEntry> page_;
  bool onFirstPage_ = true;
  std::size_t next_ = 0;  // in page_
  std::optional<std::size_t> current_;
};

// The record for `entry`: texts NUL-terminated, every other byte zero. The entry's texts
// are known to fit their fields.
void fillRecord(const ConfigEntry &entry, CFGDesc &record);

}  // namespace enginelib
