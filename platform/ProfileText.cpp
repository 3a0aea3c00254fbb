// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ProfileText.h"

#include <algorithm>

#include "AsciiText.h"

namespace platform {
namespace {

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

bool holdsLineBreak(std::string_view text) {
  return text.find_first_of("\r\n") != std::string_view::npos;
}

// One line of the file: its text and its own line end, kept so that an untouched line
// is written back byte for byte.
struct Line {
  std::string text;
  std::string end;  // "\r\n", "\n", or "" for a last line without one
};

// Lines end in CR LF, LF or a lone CR, as the profile functions read them.
std::vector<Line> splitLines(std::string_view text) {
  std::vector<Line> lines;
  while (!text.empty()) {
    const std::size_t breakAt = text.find_first_of("\r\n");
    if (breakAt == std::string_view::npos) {
      lines.push_back({std::string(text), ""});
      break;
    }
    const bool crLf =
        text[breakAt] == '\r' && breakAt + 1 < text.size() && text[breakAt + 1] == '\n';
    const std::size_t endLength = crLf ? 2 : 1;
    lines.push_back(
        {std::string(text.substr(0, breakAt)), std::string(text.substr(breakAt, endLength))});
    text.remove_prefix(breakAt + endLength);
  }
  return lines;
}

// Gives the file's last line the end it lacked.
void endLastLine(Line& line, const std::string& lineEnd) {
  if (line.end.empty()) line.end = lineEnd;
}

std::string joinLines(const std::vector<Line>& lines) {
  std::string text;
  for (const Line& line : lines) text += line.text + line.end;
  return text;
}

enum class LineKind { Other, Section, Key };

struct LineMeaning {
  LineKind kind = LineKind::Other;
  std::string_view name;   // the section's or the key's name, blanks removed
  std::string_view value;  // a key's value, blanks removed
};

LineMeaning interpret(std::string_view line) {
  const std::string_view text = trimBlanks(line);
  if (text.empty() || text.front() == ';') return {};
  if (text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos) return {};
    return {LineKind::Section, trimBlanks(text.substr(1, close - 1)), {}};
  }
  const std::size_t equals = text.find('=');
  if (equals == std::string_view::npos) return {};
  return {LineKind::Key, trimBlanks(text.substr(0, equals)), trimBlanks(text.substr(equals + 1))};
}

bool isSectionNamed(const Line& line, std::string_view section) {
  const LineMeaning meaning = interpret(line.text);
  return meaning.kind == LineKind::Section && equalsIgnoringAsciiCase(meaning.name, section);
}

std::string_view withoutMatchingQuotes(std::string_view value) {
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
      value.back() == value.front()) {
    return value.substr(1, value.size() - 2);
  }
  return value;
}

// The text after "=" that reads back as exactly `value`: the value as it is, or enclosed
// in one pair of double quotes when a read would otherwise strip its ends (a blank at
// either end, or the same quote at both). Any value so enclosed reads back whole, since a
// read strips the blanks outside the pair and then the pair alone.
std::string valueAsWritten(std::string_view value) {
  const bool wouldLoseEnds = !value.empty() && (isBlank(value.front()) || isBlank(value.back()) ||
                                                withoutMatchingQuotes(value) != value);
  if (!wouldLoseEnds) return std::string(value);
  return "\"" + std::string(value) + "\"";
}

bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  return section.find(']') == std::string_view::npos && !holdsLineBreak(section) && !key.empty() &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         !holdsLineBreak(key) && !holdsLineBreak(value);
}

}  // namespace

std::optional<std::string_view> profileFind(std::string_view text, std::string_view section,
                                            std::string_view key) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  bool inSection = false;
  while (!text.empty()) {
    // One line at a time, without copying the text: lines end in CR LF, LF or a lone CR.
    const std::size_t breakAt = text.find_first_of("\r\n");
    const std::string_view line = text.substr(0, breakAt);
    text.remove_prefix(breakAt == std::string_view::npos ? text.size() : breakAt + 1);
    const LineMeaning meaning = interpret(line);
    if (meaning.kind == LineKind::Section) {
      if (inSection) break;  // only the first section of the name counts
      inSection = equalsIgnoringAsciiCase(meaning.name, section);
    } else if (inSection && meaning.kind == LineKind::Key &&
               equalsIgnoringAsciiCase(meaning.name, key)) {
      return withoutMatchingQuotes(meaning.value);
    }
  }
  return std::nullopt;
}

std::string cutToReadMax(std::string_view text) {
  return std::string(text.substr(0, kProfileReadMax));
}

bool dropUtf8Mark(std::string_view& text) {
  if (!text.starts_with(kUtf8Mark)) return false;
  text.remove_prefix(kUtf8Mark.size());
  return true;
}

std::string cutUtf8ToReadMax(std::string_view text) {
  std::size_t characters = 0;
  std::size_t end = 0;
  while (end < text.size()) {
    const auto lead = static_cast<unsigned char>(text[end]);
    if ((lead & 0xC0) != 0x80 && characters++ == kProfileReadMax) break;
    ++end;
  }
  return std::string(text.substr(0, end));
}

std::string profileRead(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view defaultValue) {
  if (const std::optional<std::string_view> value = profileFind(text, section, key))
    return cutToReadMax(*value);
  while (!defaultValue.empty() && isBlank(defaultValue.back())) defaultValue.remove_suffix(1);
  return cutToReadMax(defaultValue);
}

std::optional<std::string> profileWrite(std::string_view text, std::string_view section,
                                        std::string_view key, std::string_view value) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  if (!isWritableEntry(section, key, value)) return std::nullopt;

  std::vector<Line> lines = splitLines(text);
  const auto withEnd =
      std::find_if(lines.begin(), lines.end(), [](const Line& l) { return !l.end.empty(); });
  const std::string lineEnd = withEnd != lines.end() ? withEnd->end : "\r\n";
  const std::string written = valueAsWritten(value);
  const std::string keyLine = std::string(key) + "=" + written;

  const auto heading = std::find_if(lines.begin(), lines.end(),
                                    [&](const Line& l) { return isSectionNamed(l, section); });
  if (heading == lines.end()) {
    if (!lines.empty()) endLastLine(lines.back(), lineEnd);
    lines.push_back({"[" + std::string(section) + "]", lineEnd});
    lines.push_back({keyLine, lineEnd});
    return joinLines(lines);
  }

  std::size_t lastKeyLine = static_cast<std::size_t>(heading - lines.begin());
  for (std::size_t i = lastKeyLine + 1; i < lines.size(); ++i) {
    const LineMeaning meaning = interpret(lines[i].text);
    if (meaning.kind == LineKind::Section) break;
    if (meaning.kind != LineKind::Key) continue;
    if (equalsIgnoringAsciiCase(meaning.name, key)) {
      // A key that already reads back as the value keeps its line as the user wrote it.
      if (withoutMatchingQuotes(meaning.value) == value) return std::string(text);
      std::string& line = lines[i].text;
      line.replace(line.find('=') + 1, std::string::npos, written);
      return joinLines(lines);
    }
    lastKeyLine = i;
  }
  // The line the key goes after needs an end of its own if it was the file's last.
  endLastLine(lines[lastKeyLine], lineEnd);
  lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(lastKeyLine) + 1,
               Line{keyLine, lineEnd});
  return joinLines(lines);
}

std::optional<std::string> profileWriteAll(std::string_view text,
                                           const std::vector<ProfileEntry>& entries) {
  std::string current(text);
  for (const ProfileEntry& entry : entries) {
    std::optional<std::string> next = profileWrite(current, entry.section, entry.key, entry.value);
    if (!next) return std::nullopt;
    current = std::move(*next);
  }
  return current;
}

}  // namespace platform
