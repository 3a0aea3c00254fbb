// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ConfigCursor.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <utility>

namespace enginelib {
namespace {

// Walks a node's entries through one held page and turns each into the fixed-size record a caller
// receives. When the page runs out, the key of its last entry asks the page source for more. The
// current entry is kept as an index into that page, so a change made through it lands in the page
// itself.
template <std::size_t N>
void copyText(const std::string &text, char (&field)[N]) {
  static_assert(N > 0);
  // A text that does not fit is cut to leave room for the NUL: with N = 4, "abcd" becomes "abc".
  const std::size_t size = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), size);
  field[size] = '\0';
}

}  // namespace

void fillRecord(const ConfigEntry &entry, CFGDesc &record) {
  std::memset(&record, 0, sizeof record);
  copyText(entry.name, record.szNodeName);
  copyText(entry.description, record.szDescription);
  record.iDataType = entry.isNode ? DBI_CFG_TYPE_NODE : DBI_CFG_TYPE_TEXT;
  if (!entry.isNode) copyText(entry.value, record.szValue);
  record.bHasSubnodes = entry.isNode ? 1 : 0;
}

ConfigCursor::ConfigCursor(EntryPages pages, std::vector<ConfigEntry> firstPage, bool readOnly,
                           std::string nodePath)
    : pages_(std::move(pages)),
      readOnly_(readOnly),
      nodePath_(std::move(nodePath)),
      page_(std::move(firstPage)) {}

void ConfigCursor::rewind() {
  // The first page is read again only when a later one has replaced it.
  if (!onFirstPage_) {
    page_ = pages_(kStart, kPage);
    onFirstPage_ = true;
  }
  next_ = 0;
  current_.reset();
}

bool ConfigCursor::fetchNext(CFGDesc &record) {
  // A full page may not be the last: a node of exactly 128 entries costs one more read, which
  // comes back empty and leaves page_ and next_ alone, so the test below ends the walk.
  if (next_ >= page_.size() && !page_.empty() && !pageIsLast()) {
    const ConfigEntry &last = page_.back();
    auto following = pages_({last.position, last.id}, kPage);
    if (!following.empty()) {
      page_ = std::move(following);
      onFirstPage_ = false;
      next_ = 0;
    }
  }
  if (next_ >= page_.size()) {
    current_.reset();
    return false;
  }
  current_ = next_++;
  fillRecord(page_[*current_], record);
  return true;
}

ConfigEntry *ConfigCursor::current() { return current_ ? &page_[*current_] : nullptr; }

}  // namespace enginelib
