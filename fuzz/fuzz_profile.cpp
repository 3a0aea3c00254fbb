// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The profile (settings file) text functions on any text, checked from outside through
// the public reader and writer only:
// - a read never fails, gives at most 2047 characters and never a line break, and what
//   it gives can be written back; writing back a stored value changes nothing;
// - a write that is accepted sets its own key, which then reads back exactly, blanks and
//   quotes at its ends included;
// - a write changes the text in one place only, and removes no line end there, so every
//   other line stays as it was;
// - any other key (the probe) reads the same before and after the write.
//
// Input: text NUL section NUL key NUL value NUL probe-section NUL probe-key.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "ProfileFile.h"

using fuzzsupport::equalsIgnoringAsciiCase;
using fuzzsupport::require;
using fuzzsupport::trimBlanks;

namespace {

// A default no stored value can equal: a stored value never holds a line break.
const std::string kMissing = "\n(missing)";

bool holdsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

bool sameName(std::string_view a, std::string_view b) {
  return equalsIgnoringAsciiCase(trimBlanks(a), trimBlanks(b));
}

// The writer encloses a value a read would strip, so every value comes back as written
// unless a read has to cut it.
bool readsBackUnchanged(std::string_view value) {
  return value.size() <= platform::kProfileReadMax;
}

void checkRead(const std::string& text, const std::string& section, const std::string& key) {
  const std::string read = platform::profileRead(text, section, key, kMissing);
  if (read == kMissing) return;
  require(read.size() <= platform::kProfileReadMax, "a read gives at most 2047 characters");
  require(!holdsLineBreak(read), "a stored value holds no line break", read);

  // Whatever a read gives can be written back wherever another value can be written.
  if (!platform::profileWrite(text, section, key, "x")) return;
  const std::optional<std::string> writtenBack = platform::profileWrite(text, section, key, read);
  require(writtenBack.has_value(), "what a read gives can be written back", read);
  if (read.size() < platform::kProfileReadMax) {
    require(*writtenBack == text, "writing back what was read changes nothing", *writtenBack);
  }
}

// The part of `before` that `after` no longer holds, once the longest common start and
// end are set aside.
std::string_view removedPart(std::string_view before, std::string_view after) {
  const std::size_t shorter = std::min(before.size(), after.size());
  std::size_t start = 0;
  while (start < shorter && before[start] == after[start]) ++start;
  std::size_t end = 0;
  while (end < shorter - start && before[before.size() - 1 - end] == after[after.size() - 1 - end])
    ++end;
  return before.substr(start, before.size() - start - end);
}

void checkWrite(const std::string& text, const std::string& section, const std::string& key,
                const std::string& value, const std::string& probeSection,
                const std::string& probeKey) {
  const std::optional<std::string> written = platform::profileWrite(text, section, key, value);
  if (!written) return;

  if (readsBackUnchanged(value)) {
    require(platform::profileRead(*written, section, key, kMissing) == value,
            "a written value reads back", value);
  }
  require(!holdsLineBreak(removedPart(text, *written)),
          "a write changes one place and keeps every line end", *written);
  if (!(sameName(probeSection, section) && sameName(probeKey, key))) {
    require(platform::profileRead(*written, probeSection, probeKey, kMissing) ==
                platform::profileRead(text, probeSection, probeKey, kMissing),
            "every other key reads as before", probeSection + "/" + probeKey);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitInput(data, size, '\0', 6);
  const std::string& text = parts[0];
  const std::string& section = parts[1];
  const std::string& key = parts[2];
  const std::string& value = parts[3];

  checkRead(text, section, key);
  checkRead(text, parts[4], parts[5]);
  const std::string longDefault = platform::profileRead(text, section, key, value);
  require(longDefault.size() <= platform::kProfileReadMax, "a read gives at most 2047 characters");
  checkWrite(text, section, key, value, parts[4], parts[5]);
  return 0;
}
