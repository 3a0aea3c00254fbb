/*
 * Steps through a private list of entries and turns the one reached into a fixed-size record.
 * next_ runs one ahead of current_, and current() points into the list itself, so a change made
 * through it shows when the entry is fetched again after rewind().
 */
#include "ConfigCursor.h"

#include <cstring>
#include <string>

namespace standin {
namespace {

template <std::size_t N>
void copyText(const std::string &text, char (&field)[N]) {
  static_assert(N > 0);
  // A text that fills the field exactly loses its last character to the NUL: 8 characters in an
  // 8-byte field keep 7.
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

ConfigCursor::ConfigCursor(std::vector<ConfigEntry> entries, bool readOnly)
    : entries_(std::move(entries)), readOnly_(readOnly) {}

void ConfigCursor::rewind() {
  next_ = 0;
  current_.reset();
}

bool ConfigCursor::fetchNext(CFGDesc &record) {
  if (next_ >= entries_.size()) {
    current_.reset();
    return false;
  }
  current_ = next_++;
  fillRecord(entries_[*current_], record);
  return true;
}

ConfigEntry *ConfigCursor::current() { return current_ ? &entries_[*current_] : nullptr; }

}  // namespace standin
