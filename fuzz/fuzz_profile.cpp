// The profile (settings file) text functions on any text: a read never fails and gives
// at most 2047 characters; a write that is accepted sets its own key, which then reads
// back, and leaves every other line as it was and in its place.
//
// Input: text NUL section NUL key NUL value.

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

// One line as the profile format reads it: lines end in LF or CR LF.
struct Line {
  std::string text;
  std::string end;
};

std::vector<Line> linesOf(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    if (newline == std::string_view::npos) {
      lines.push_back({std::string(text), ""});
      break;
    }
    const std::size_t textEnd = newline > 0 && text[newline - 1] == '\r' ? newline - 1 : newline;
    lines.push_back({std::string(text.substr(0, textEnd)),
                     std::string(text.substr(textEnd, newline + 1 - textEnd))});
    text.remove_prefix(newline + 1);
  }
  return lines;
}

// A heading's section name; nothing for any other line.
std::optional<std::string_view> headingName(std::string_view line) {
  const std::string_view text = trimBlanks(line);
  if (text.empty() || text.front() != '[') return std::nullopt;
  const std::size_t close = text.find(']');
  if (close == std::string_view::npos) return std::nullopt;
  return trimBlanks(text.substr(1, close - 1));
}

// A key line's key name; nothing for any other line.
std::optional<std::string_view> keyName(std::string_view line) {
  const std::string_view text = trimBlanks(line);
  // A line starting with "[" is a heading, or no key when its "]" is missing.
  if (text.empty() || text.front() == ';' || text.front() == '[') return std::nullopt;
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return std::nullopt;
  return trimBlanks(text.substr(0, equals));
}

std::optional<std::size_t> firstHeading(const std::vector<Line>& lines, std::string_view section) {
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const auto name = headingName(lines[i].text);
    if (name && equalsIgnoringAsciiCase(*name, section)) return i;
  }
  return std::nullopt;
}

// The lines with the ones that the write may touch taken out: the key's lines in the
// first section of the name, and that section's heading when the write added it.
std::vector<Line> untouchedLines(std::vector<Line> lines, std::string_view section,
                                 std::string_view key, bool dropHeading) {
  const std::optional<std::size_t> heading = firstHeading(lines, section);
  if (!heading) return lines;
  std::size_t end = *heading + 1;
  while (end < lines.size() && !headingName(lines[end].text)) ++end;
  std::vector<Line> kept(lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(*heading));
  if (!dropHeading) kept.push_back(lines[*heading]);
  for (std::size_t i = *heading + 1; i < end; ++i) {
    const auto name = keyName(lines[i].text);
    if (!(name && equalsIgnoringAsciiCase(*name, key))) kept.push_back(lines[i]);
  }
  kept.insert(kept.end(), lines.begin() + static_cast<std::ptrdiff_t>(end), lines.end());
  return kept;
}

// A value comes back as written when a read has nothing to strip from either end and
// nothing to cut.
bool readsBackUnchanged(std::string_view value) {
  if (value.size() > platform::kProfileReadMax) return false;
  if (value.empty()) return true;
  const auto atEdge = [](char c) { return c == ' ' || c == '\t' || c == '"' || c == '\''; };
  return !atEdge(value.front()) && !atEdge(value.back());
}

void checkRead(const std::string& text, const std::string& section, const std::string& key,
               const std::string& defaultValue) {
  const std::string read = platform::profileRead(text, section, key, defaultValue);
  require(read.size() <= platform::kProfileReadMax, "a read gives at most 2047 characters");
}

void checkWrite(const std::string& text, const std::string& section, const std::string& key,
                const std::string& value) {
  const std::optional<std::string> written = platform::profileWrite(text, section, key, value);
  if (!written) return;

  if (readsBackUnchanged(value)) {
    require(platform::profileRead(*written, section, key, "\x01not there") == value,
            "a written value reads back", value);
  }

  const std::vector<Line> before = linesOf(text);
  const std::vector<Line> after = linesOf(*written);
  const bool headingAdded = !firstHeading(before, trimBlanks(section));
  const std::vector<Line> keptBefore =
      untouchedLines(before, trimBlanks(section), trimBlanks(key), false);
  const std::vector<Line> keptAfter =
      untouchedLines(after, trimBlanks(section), trimBlanks(key), headingAdded);
  require(keptBefore.size() == keptAfter.size(), "the write adds or removes no other line",
          *written);
  for (std::size_t i = 0; i < keptBefore.size(); ++i) {
    require(keptBefore[i].text == keptAfter[i].text, "every other line stays as it was",
            keptBefore[i].text + " became " + keptAfter[i].text);
    // Only the text's last line may gain the line end that it lacked.
    const bool lastWithoutEnd = keptBefore[i].end.empty() && &keptBefore[i] == &keptBefore.back();
    require(keptBefore[i].end == keptAfter[i].end || lastWithoutEnd,
            "every other line keeps its line end");
  }
  const std::size_t touched = after.size() - keptAfter.size();
  require(touched >= 1, "the key has a line after the write");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<std::string> parts = fuzzsupport::splitInput(data, size, '\0', 4);
  const std::string& text = parts[0];
  const std::string& section = parts[1];
  const std::string& key = parts[2];
  const std::string& value = parts[3];

  checkRead(text, section, key, "ERROR");
  checkRead(text, section, key, value);  // a default longer than a read gives
  checkWrite(text, section, key, value);
  return 0;
}
