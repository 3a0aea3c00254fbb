// The machine registry kept in a registry export file ("REGEDIT4" or "Windows Registry
// Editor Version 5.00"), read-only.
//
// This file depends on nothing but the standard library, POSIX, Registry.h and
// FileDescriptor.h: the engine library compiles it into itself.
//
// The whole file is turned into single-byte text first (a UTF-16LE or UTF-8 file is
// decoded; a character beyond U+00FF has no single-byte form and makes the file
// unreadable, since a value would otherwise come back changed). It is then parsed whole
// at every openKey, so a damaged file is reported as such whichever key is asked for.

#include "Registry.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A registry file is a few kilobytes; anything far larger is not one.
constexpr std::size_t kMaxFileBytes = 8u * 1024u * 1024u;

constexpr std::string_view kHeaderVersion4 = "REGEDIT4";
constexpr std::string_view kHeaderVersion5 = "Windows Registry Editor Version 5.00";

[[noreturn]] void fail(const std::string& path, std::size_t line, const std::string& what) {
  throw RegistryFormatError(path + ":" + std::to_string(line) + ": " + what);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
}

std::string hex4(std::uint32_t codePoint) {
  static const char digits[] = "0123456789ABCDEF";
  std::string out;
  for (int shift = codePoint > 0xFFFF ? 20 : 12; shift >= 0; shift -= 4) {
    out += digits[(codePoint >> shift) & 0xF];
  }
  return out;
}

// ---------------------------------------------------------------------------------
// Reading and decoding the file

[[noreturn]] void refuseAsTooLarge(const std::string& path) {
  throw RegistryFormatError(path + ": the file is larger than " +
                            std::to_string(kMaxFileBytes / (1024 * 1024)) + " MiB");
}

// The file's bytes; nothing when it does not exist, is no plain file or cannot be read
// by this user. Opened without waiting, so a pipe in its place cannot hold the caller.
std::optional<std::string> readFileBytes(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode))
    return std::nullopt;
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) refuseAsTooLarge(path);
  std::string bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return bytes;
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since it was measured.
    if (bytes.size() > kMaxFileBytes) refuseAsTooLarge(path);
  }
}

// Collects decoded characters as single-byte text, counting lines for the messages.
class SingleByteSink {
 public:
  explicit SingleByteSink(const std::string& path) : path_(path) {}
  void put(std::uint32_t codePoint) {
    if (codePoint > 0xFF) {
      fail(path_, line_, "the character U+" + hex4(codePoint) + " has no single-byte form");
    }
    if (codePoint == '\n') ++line_;
    text_ += static_cast<char>(codePoint);
  }
  std::size_t line() const { return line_; }
  std::string take() { return std::move(text_); }

 private:
  const std::string& path_;
  std::size_t line_ = 1;
  std::string text_;
};

std::string decodeUtf16Le(std::string_view bytes, const std::string& path) {
  SingleByteSink sink(path);
  if (bytes.size() % 2 != 0) fail(path, sink.line(), "the UTF-16 text ends in half a character");
  auto unit = [&](std::size_t i) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8);
  };
  for (std::size_t i = 0; i < bytes.size(); i += 2) {
    std::uint32_t c = unit(i);
    if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
      std::uint32_t low = unit(i + 2);
      if (low >= 0xDC00 && low <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
        i += 2;
      }
    }
    sink.put(c);  // an unpaired surrogate is above U+00FF and refused there
  }
  return sink.take();
}

std::string decodeUtf8(std::string_view bytes, const std::string& path) {
  SingleByteSink sink(path);
  for (std::size_t i = 0; i < bytes.size();) {
    const auto lead = static_cast<unsigned char>(bytes[i]);
    std::size_t length = lead < 0x80           ? 1
                         : (lead >> 5) == 0x6  ? 2
                         : (lead >> 4) == 0xE  ? 3
                         : (lead >> 3) == 0x1E ? 4
                                               : 0;
    if (length == 0 || i + length > bytes.size()) fail(path, sink.line(), "invalid UTF-8 text");
    std::uint32_t c = length == 1 ? lead : lead & (0x7F >> length);
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(bytes[i + k]);
      if ((next & 0xC0) != 0x80) fail(path, sink.line(), "invalid UTF-8 text");
      c = (c << 6) | (next & 0x3F);
    }
    sink.put(c);
    i += length;
  }
  return sink.take();
}

// The file as single-byte text. A file without a byte-order mark is taken byte for byte.
std::string decodeFile(std::string_view bytes, const std::string& path) {
  if (bytes.starts_with("\xFF\xFE")) return decodeUtf16Le(bytes.substr(2), path);
  if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUtf8(bytes.substr(3), path);
  if (bytes.starts_with("\xFE\xFF")) fail(path, 1, "big-endian UTF-16 is not supported");
  return std::string(bytes);
}

// ---------------------------------------------------------------------------------
// The parsed file

struct StoredValue {
  std::string name;
  RegType type = RegType::None;
  std::string data;
  bool deleted = false;  // a "name"=- line: an earlier definition is withdrawn
};

struct KeySection {
  std::vector<std::string> path;  // the root first, then each key name
  std::vector<StoredValue> values;
};

std::vector<std::string> splitKeyPath(std::string_view path) {
  std::vector<std::string> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = path.find('\\', start);
    parts.emplace_back(path.substr(start, end == std::string_view::npos ? end : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Parses the lines of one file, already single-byte text.
class RegFileParser {
 public:
  RegFileParser(std::string_view text, const std::string& path) : text_(text), path_(path) {}

  std::vector<KeySection> parse() {
    std::string_view header;
    if (!nextLine(header)) fail(path_, 1, "the file is empty");
    header = trimBlanks(header);
    if (header == kHeaderVersion4) {
      unicodeData_ = false;
    } else if (header == kHeaderVersion5) {
      unicodeData_ = true;
    } else {
      fail(path_, lineNumber_,
           "not a registry file (the first line is not \"REGEDIT4\" or \"" +
               std::string(kHeaderVersion5) + "\")");
    }
    std::string_view line;
    while (nextLine(line)) parseLine(trimBlanks(line));
    return std::move(sections_);
  }

 private:
  bool nextLine(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    if (started_) ++lineNumber_;
    started_ = true;
    std::size_t end = text_.find('\n', position_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(position_, end - position_);
    if (line.ends_with('\r')) line.remove_suffix(1);
    position_ = end + 1;
    return true;
  }

  [[noreturn]] void error(const std::string& what) const { fail(path_, lineNumber_, what); }

  void parseLine(std::string_view line) {
    if (line.empty() || line.front() == ';') return;
    if (line.front() == '[') return parseKeyLine(line);
    if (line.front() == '"' || line.front() == '@') return parseValueLine(line);
    error("unexpected text \"" + std::string(line) + "\"");
  }

  void parseKeyLine(std::string_view line) {
    if (line.back() != ']' || line.size() < 3) error("a key line must end with \"]\"");
    std::string_view name = line.substr(1, line.size() - 2);
    if (name.front() == '-') {  // a deletion: the values below it belong to no key
      current_ = nullptr;
      deletedKey_ = true;
      return;
    }
    sections_.push_back(KeySection{splitKeyPath(name), {}});
    current_ = &sections_.back();  // valid until the next key line replaces it
    deletedKey_ = false;
  }

  void parseValueLine(std::string_view line) {
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else {
      name = parseQuoted(line);
    }
    line = trimBlanks(line);
    if (line.empty() || line.front() != '=') error("\"=\" expected after the value name");
    line = trimBlanks(line.substr(1));
    if (!current_ && !deletedKey_) error("a value before the first key line");

    StoredValue value{std::move(name), RegType::None, {}};
    if (line == "-") {
      value.deleted = true;
    } else {
      parseData(line, value);
    }
    if (current_) {
      eraseValue(value.name);
      current_->values.push_back(std::move(value));
    }
  }

  void eraseValue(std::string_view name) {
    std::erase_if(current_->values,
                  [&](const StoredValue& v) { return equalsIgnoringAsciiCase(v.name, name); });
  }

  // A quoted text at the start of `rest`, with \\ and \" undone; `rest` moves past it.
  std::string parseQuoted(std::string_view& rest) {
    std::string out;
    std::size_t i = 1;
    for (; i < rest.size() && rest[i] != '"'; ++i) {
      if (rest[i] == '\\') {
        if (i + 1 >= rest.size()) error("a quoted text has no closing quote");
        const char next = rest[++i];
        if (next != '\\' && next != '"') {
          error(std::string("unknown escape \"\\") + next + "\" in a quoted text");
        }
        out += next;
      } else {
        out += rest[i];
      }
    }
    if (i >= rest.size()) error("a quoted text has no closing quote");
    rest.remove_prefix(i + 1);
    return out;
  }

  void parseData(std::string_view data, StoredValue& value) {
    if (!data.empty() && data.front() == '"') {
      value.type = RegType::String;
      value.data = parseQuoted(data);
      value.data += '\0';
      expectEnd(data);
    } else if (data.starts_with("dword:")) {
      value.type = RegType::DWord;
      value.data = parseDword(data.substr(6));
    } else if (data.starts_with("hex:")) {
      value.type = RegType::Binary;
      value.data = parseHexList(data.substr(4));
    } else if (data.starts_with("hex(")) {
      const std::size_t close = data.find("):");
      if (close == std::string_view::npos) error("\"hex(<type>):\" expected");
      value.type = static_cast<RegType>(parseHexNumber(data.substr(4, close - 4)));
      std::string bytes = parseHexList(data.substr(close + 2));
      value.data = isTextType(value.type) ? textFromStoredBytes(bytes) : std::move(bytes);
    } else {
      error("unknown value data \"" + std::string(data) + "\"");
    }
  }

  void expectEnd(std::string_view rest) const {
    if (!trimBlanks(rest).empty())
      error("unexpected text after the value: \"" + std::string(rest) + "\"");
  }

  std::uint32_t parseHexNumber(std::string_view digits) const {
    if (digits.empty() || digits.size() > 8)
      error("a number of one to eight hexadecimal digits expected");
    std::uint32_t number = 0;
    for (char c : digits) {
      const int d = hexDigit(c);
      if (d < 0) error("\"" + std::string(digits) + "\" is not a hexadecimal number");
      number = number << 4 | static_cast<std::uint32_t>(d);
    }
    return number;
  }

  std::string parseDword(std::string_view digits) const {
    const std::uint32_t number = parseHexNumber(trimBlanks(digits));
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i)
      bytes[static_cast<std::size_t>(i)] = static_cast<char>(number >> (8 * i) & 0xFF);
    return bytes;
  }

  // Comma-separated byte pairs; a trailing "\" continues the list on the next line.
  std::string parseHexList(std::string_view list) {
    std::string bytes;
    for (;;) {
      list = trimBlanks(list);
      const bool continued = list.ends_with('\\');
      if (continued) list = trimBlanks(list.substr(0, list.size() - 1));
      if (list.ends_with(','))
        list.remove_suffix(1);
      else if (continued && !list.empty())
        error("\",\" expected before the line continuation");
      appendHexBytes(list, bytes);
      if (!continued) return bytes;
      std::string_view next;
      if (!nextLine(next)) error("the file ends inside a continued hexadecimal list");
      list = next;
      if (list.empty()) error("an empty continuation line");
    }
  }

  void appendHexBytes(std::string_view list, std::string& bytes) const {
    if (list.empty()) return;
    std::size_t start = 0;
    for (;;) {
      const std::size_t comma = list.find(',', start);
      const std::string_view item =
          trimBlanks(list.substr(start, comma == std::string_view::npos ? comma : comma - start));
      const int high = item.size() == 2 ? hexDigit(item[0]) : -1;
      const int low = item.size() == 2 ? hexDigit(item[1]) : -1;
      if (high < 0 || low < 0) error("\"" + std::string(item) + "\" is not a byte in hexadecimal");
      bytes += static_cast<char>(high << 4 | low);
      if (comma == std::string_view::npos) return;
      start = comma + 1;
    }
  }

  static bool isTextType(RegType type) {
    return type == RegType::String || type == RegType::ExpandString || type == RegType::MultiString;
  }

  // Text stored as bytes: UTF-16LE in a version 5 file, single bytes in a REGEDIT4 one.
  std::string textFromStoredBytes(const std::string& bytes) const {
    if (!unicodeData_) return bytes;
    if (bytes.size() % 2 != 0) error("UTF-16 text data with an odd number of bytes");
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); i += 2) {
      const unsigned unit = static_cast<unsigned char>(bytes[i]) |
                            static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
      if (unit > 0xFF) error("the character U+" + hex4(unit) + " has no single-byte form");
      text += static_cast<char>(unit);
    }
    return text;
  }

  std::string_view text_;
  const std::string& path_;
  std::size_t position_ = 0;
  std::size_t lineNumber_ = 1;
  bool started_ = false;
  bool unicodeData_ = false;
  bool deletedKey_ = false;
  std::vector<KeySection> sections_;
  KeySection* current_ = nullptr;  // the last section, or none before the first key line
};

// ---------------------------------------------------------------------------------
// The registry interface over the parsed file

class FileRegistryKey : public RegistryKey {
 public:
  explicit FileRegistryKey(std::vector<StoredValue> values) : values_(std::move(values)) {}

  std::optional<RegValueInfo> valueInfo(std::string_view name) const override {
    const StoredValue* value = find(name);
    if (!value) return std::nullopt;
    return RegValueInfo{value->type, value->data.size()};
  }

  std::optional<std::string> valueData(std::string_view name, std::size_t size) const override {
    const StoredValue* value = find(name);
    if (!value || value->data.size() != size) return std::nullopt;
    return value->data;
  }

 private:
  const StoredValue* find(std::string_view name) const {
    for (const StoredValue& value : values_) {
      if (equalsIgnoringAsciiCase(value.name, name)) return &value;
    }
    return nullptr;
  }

  std::vector<StoredValue> values_;
};

bool startsWithPath(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  return path.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), path.begin(), equalsIgnoringAsciiCase);
}

class FileRegistry : public Registry {
 public:
  explicit FileRegistry(std::string path) : path_(std::move(path)) {}

  std::unique_ptr<RegistryKey> openKey(std::string_view root,
                                       std::string_view path) const override {
    const std::optional<std::string> bytes = readFileBytes(path_);
    if (!bytes) return nullptr;
    const std::string text = decodeFile(*bytes, path_);
    std::vector<KeySection> sections = RegFileParser(text, path_).parse();

    std::vector<std::string> wanted{std::string(root)};
    if (!path.empty()) {
      for (std::string& part : splitKeyPath(path)) wanted.push_back(std::move(part));
    }
    // A key exists when it is named, or when a key below it is (its parent is implied).
    bool exists = false;
    std::vector<StoredValue> values;
    for (KeySection& section : sections) {
      if (!startsWithPath(section.path, wanted)) continue;
      exists = true;
      if (section.path.size() != wanted.size()) continue;
      for (StoredValue& value : section.values) {  // a later line replaces an earlier one
        std::erase_if(values, [&](const StoredValue& v) {
          return equalsIgnoringAsciiCase(v.name, value.name);
        });
        if (!value.deleted) values.push_back(std::move(value));
      }
    }
    if (!exists) return nullptr;
    return std::make_unique<FileRegistryKey>(std::move(values));
  }

 private:
  std::string path_;
};

}  // namespace

std::unique_ptr<Registry> makeRegistryFile(std::string path) {
  return std::make_unique<FileRegistry>(std::move(path));
}

}  // namespace platform
