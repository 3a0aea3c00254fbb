// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The machine registry kept in a registry export file ("REGEDIT4" or "Windows Registry
// Editor Version 5.00"), read-only.
//
// This file depends on nothing but the C and C++ libraries (iconv among them), POSIX,
// Registry.h and FileDescriptor.h: the engine library compiles it into itself.
//
// The whole file is turned into single-byte text first (a UTF-16LE or UTF-8 file is
// decoded; a character beyond U+00FF has no single-byte form and makes the file
// unreadable, since a value would otherwise come back changed). It is then parsed whole,
// so a file that is no registry file is reported as such whichever key is asked for; lines
// the registry editor would not import are passed over. A parsed file is kept while its
// path still names the same, unchanged file, and read again as soon as it changes.

#include "Registry.h"

#include "AsciiText.h"
#include "TextSplit.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <iconv.h>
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

[[noreturn]] void refuseAsUnreadable(const std::string& path, int systemError) {
  throw RegistryFormatError(path + ": cannot be read: " + std::strerror(systemError));
}

// The file's bytes and what fstat found for the file read; nothing when it does not exist.
// A file that is there but cannot be read by this user, or is no plain file, is reported
// as such rather than taken for a missing one. Opened without waiting, so a pipe in its
// place cannot hold the caller.
struct FileContents {
  std::string bytes;
  struct stat info {};
};

std::optional<FileContents> readFileBytes(const std::string& path) {
  const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  FileContents contents;
  struct stat& info = contents.info;
  if (!file.valid()) {
    if (errno == ENOENT) return std::nullopt;
    refuseAsUnreadable(path, errno);
  }
  if (::fstat(file.get(), &info) != 0) refuseAsUnreadable(path, errno);
  if (!S_ISREG(info.st_mode))
    throw RegistryFormatError(path + (S_ISDIR(info.st_mode) ? ": a folder, not a registry file"
                                                            : ": not a regular file"));
  if (static_cast<std::uintmax_t>(info.st_size) > kMaxFileBytes) refuseAsTooLarge(path);
  std::string& bytes = contents.bytes;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(file.get(), buffer, sizeof buffer);
    if (got == 0) return contents;
    if (got < 0) {
      if (errno == EINTR) continue;
      refuseAsUnreadable(path, errno);
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
    // The file may have grown since it was measured.
    if (bytes.size() > kMaxFileBytes) refuseAsTooLarge(path);
  }
}

// Collects decoded characters as single-byte text, counting lines (ended by CR LF, LF or
// a lone CR) for the messages.
class SingleByteSink {
 public:
  explicit SingleByteSink(const std::string& path) : path_(path) {}
  void put(std::uint32_t codePoint) {
    if (codePoint > 0xFF) {
      fail(path_, line_, "the character U+" + hex4(codePoint) + " has no single-byte form");
    }
    if (codePoint == '\r' || (codePoint == '\n' && previous_ != '\r')) ++line_;
    previous_ = codePoint;
    text_ += static_cast<char>(codePoint);
  }
  std::size_t line() const { return line_; }
  std::string take() { return std::move(text_); }

 private:
  const std::string& path_;
  std::size_t line_ = 1;
  std::uint32_t previous_ = 0;
  std::string text_;
};

// A conversion descriptor of the C library, closed when it goes out of scope.
class Converter {
 public:
  Converter(const char* to, const char* from) : descriptor_(::iconv_open(to, from)) {}
  ~Converter() {
    if (valid()) ::iconv_close(descriptor_);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  bool valid() const { return descriptor_ != reinterpret_cast<iconv_t>(-1); }
  iconv_t get() const { return descriptor_; }

 private:
  iconv_t descriptor_;
};

// The file's text in `encoding` ("UTF-8" or "UTF-16LE") as single-byte text. The C
// library's decoder does the decoding: it refuses overlong forms, encoded surrogates,
// code points past U+10FFFF and stray or missing continuation bytes, which are reported
// with the line they stand on.
std::string decodeUnicode(std::string_view bytes, const char* encoding, const std::string& path) {
  const Converter converter("UTF-32LE", encoding);
  if (!converter.valid()) fail(path, 1, std::string("no decoder for ") + encoding + " text");
  std::string units(bytes.size() * 4 + 4, '\0');  // every byte gives at most one code point
  char* in = const_cast<char*>(bytes.data());     // iconv takes char**, reads only
  std::size_t inLeft = bytes.size();
  char* out = units.data();
  std::size_t outLeft = units.size();
  const bool converted =
      ::iconv(converter.get(), &in, &inLeft, &out, &outLeft) != static_cast<std::size_t>(-1);
  const int error = errno;

  SingleByteSink sink(path);
  for (const char* unit = units.data(); unit < out; unit += 4) {
    std::uint32_t codePoint = 0;
    for (int i = 3; i >= 0; --i) codePoint = codePoint << 8 | static_cast<unsigned char>(unit[i]);
    sink.put(codePoint);
  }
  if (!converted) {
    const std::string text = std::string(encoding) + " text";
    fail(path, sink.line(),
         error == EINVAL ? "the " + text + " ends inside a character" : "invalid " + text);
  }
  return sink.take();
}

// The file as single-byte text. A file without a byte-order mark is taken byte for byte.
std::string decodeFile(std::string_view bytes, const std::string& path) {
  if (bytes.starts_with("\xFF\xFE")) return decodeUnicode(bytes.substr(2), "UTF-16LE", path);
  if (bytes.starts_with("\xEF\xBB\xBF")) return decodeUnicode(bytes.substr(3), "UTF-8", path);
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

// The file as parsed: its keys, and the lines passed over, each as "file:line: reason".
struct ParsedFile {
  std::vector<KeySection> sections;
  std::vector<std::string> passedOver;
};

// The names in a key path. A trailing backslash names no further key.
std::vector<std::string> splitKeyPath(std::string_view path) {
  std::vector<std::string> parts = splitAt(path, '\\');
  while (parts.size() > 1 && parts.back().empty()) parts.pop_back();
  return parts;
}

bool startsWithPath(const std::vector<std::string>& path, const std::vector<std::string>& prefix) {
  return path.size() >= prefix.size() &&
         std::equal(prefix.begin(), prefix.end(), path.begin(), equalsIgnoringAsciiCase);
}

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimLeadingBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  return text;
}

std::string_view trimBlanks(std::string_view text) {
  text = trimLeadingBlanks(text);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

int hexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  c = asciiLower(c);
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// What may follow a value's data on its line: nothing but blanks, or a ";" comment.
bool endsTheLine(std::string_view rest) {
  rest = trimLeadingBlanks(rest);
  return rest.empty() || rest.front() == ';';
}

// A number of one to eight hexadecimal digits, as "dword:" and "hex(<type>):" take it.
std::optional<std::uint32_t> hexNumber(std::string_view digits) {
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  std::uint32_t number = 0;
  for (char c : digits) {
    const int d = hexDigit(c);
    if (d < 0) return std::nullopt;
    number = number << 4 | static_cast<std::uint32_t>(d);
  }
  return number;
}

bool isTextType(RegType type) {
  return type == RegType::String || type == RegType::ExpandString || type == RegType::MultiString;
}

// Parses the lines of one file, already single-byte text, as the registry editor imports
// it: a line it would not import (a value with broken data, text it does not know) is
// passed over and its value not taken, so that a value this system needs reads as
// missing, never half-read. Only a file that is no registry file at all, or whose text
// has no single-byte form, is refused with a RegistryFormatError.
class RegFileParser {
 public:
  RegFileParser(std::string_view text, const std::string& path) : text_(text), path_(path) {}

  ParsedFile parse() {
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
    while (nextLine(line)) parseLine(trimLeadingBlanks(line));
    return ParsedFile{std::move(sections_), std::move(passedOver_)};
  }

 private:
  // The next line; lines end in CR LF, LF or a lone CR.
  bool nextLine(std::string_view& line) {
    if (position_ >= text_.size()) return false;
    if (started_) ++lineNumber_;
    started_ = true;
    std::size_t end = text_.find_first_of("\r\n", position_);
    if (end == std::string_view::npos) end = text_.size();
    line = text_.substr(position_, end - position_);
    const bool crLf = end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n';
    position_ = end + (crLf ? 2 : 1);
    return true;
  }

  void parseLine(std::string_view line) {
    if (line.empty() || line.front() == ';' || line.front() == '#') return;
    if (line.front() == '[') return parseKeyLine(trimBlanks(line));
    if (line.front() == '"' || line.front() == '@') return parseValueLine(line);
    // Any other line is not imported.
  }

  void parseKeyLine(std::string_view line) {
    current_ = nullptr;  // until the line proves to name a key
    // "[ name]" names no key; "[name ]" keeps the blank in the name.
    if (line.size() < 3 || line.back() != ']' || isBlank(line[1])) return;
    const std::string_view name = line.substr(1, line.size() - 2);
    if (name.front() == '-') {
      // A deletion takes the key and its subkeys as far as the file has named them; the
      // values below the line belong to no key.
      const std::vector<std::string> deleted = splitKeyPath(name.substr(1));
      std::erase_if(sections_, [&](const KeySection& section) {
        return startsWithPath(section.path, deleted);
      });
      return;
    }
    sections_.push_back(KeySection{splitKeyPath(name), {}});
    current_ = &sections_.back();  // valid until the next key line replaces it
  }

  // Notes a value line passed over, so that what reads as missing can be told why.
  void passOver(std::size_t line, const std::string& reason) {
    passedOver_.push_back(path_ + ":" + std::to_string(line) + ": " + reason +
                          "; the line was passed over");
  }

  void parseValueLine(std::string_view line) {
    const std::size_t first = lineNumber_;  // a list of bytes may go on over more lines
    std::string name;
    if (line.front() == '@') {
      line.remove_prefix(1);
    } else {
      std::optional<std::string> quoted = parseQuoted(line);
      if (!quoted) return passOver(first, "the value's name has no closing quotation mark");
      name = std::move(*quoted);
    }
    line = trimLeadingBlanks(line);
    if (line.empty() || line.front() != '=')
      return passOver(first, "no \"=\" after the value's name");
    line = trimLeadingBlanks(line.substr(1));

    StoredValue value{std::move(name), RegType::None, {}};
    if (!line.empty() && line.front() == '-' && endsTheLine(line.substr(1))) {
      value.deleted = true;
    } else if (std::string problem; !parseData(line, value, problem)) {
      return passOver(first, "the data of \"" + value.name + "\" " + problem);
    }
    if (!current_) return;  // a value below no key, or below a deletion
    std::erase_if(current_->values, [&](const StoredValue& v) {
      return equalsIgnoringAsciiCase(v.name, value.name);
    });
    current_->values.push_back(std::move(value));
  }

  // A quoted text at the start of `rest`, with \\ and \" undone; `rest` moves past it.
  // Nothing when the quote is not closed on the line or holds another escape.
  static std::optional<std::string> parseQuoted(std::string_view& rest) {
    std::string out;
    for (std::size_t i = 1; i < rest.size(); ++i) {
      if (rest[i] == '"') {
        rest.remove_prefix(i + 1);
        return out;
      }
      if (rest[i] == '\\') {
        if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
          return std::nullopt;
        ++i;
      }
      out += rest[i];
    }
    return std::nullopt;
  }

  // The value's type and data; false when the editor would not import it, `problem`
  // then saying why.
  bool parseData(std::string_view data, StoredValue& value, std::string& problem) {
    if (!data.empty() && data.front() == '"') {
      std::optional<std::string> text = parseQuoted(data);
      if (!text) {
        problem = "has no closing quotation mark, or an escape other than \\\\ and \\\"";
        return false;
      }
      if (!endsTheLine(data)) {
        problem = "has more text after its closing quotation mark";
        return false;
      }
      value.type = RegType::String;
      value.data = std::move(*text) + '\0';
      return true;
    }
    if (data.starts_with("dword:")) {
      if (parseDword(data.substr(6), value)) return true;
      problem = "is not a dword of 1 to 8 hexadecimal digits";
      return false;
    }
    std::optional<std::uint32_t> type;
    if (data.starts_with("hex:")) {
      type = static_cast<std::uint32_t>(RegType::Binary);
      data.remove_prefix(4);
    } else if (data.starts_with("hex(")) {
      const std::size_t close = data.find("):");
      if (close == std::string_view::npos) {
        problem = "has no \"):\" after its hex( type";
        return false;
      }
      type = hexNumber(data.substr(4, close - 4));
      data.remove_prefix(close + 2);
    } else {
      problem = "is neither a quoted text nor dword: nor hex: data";
      return false;
    }
    // The list is read whole even for a type in error, so that its continuation lines
    // are not taken for lines of their own.
    std::optional<std::string> bytes = parseHexList(data);
    if (!type || !bytes) {
      problem = !type ? "has a type in hex( that is no hexadecimal number"
                      : "has a list of bytes that is not pairs of hexadecimal digits";
      return false;
    }
    value.type = static_cast<RegType>(*type);
    if (!isTextType(value.type)) {
      value.data = std::move(*bytes);
      return true;
    }
    std::optional<std::string> text = textFromStoredBytes(*bytes);
    if (!text) {
      problem = "ends in half a character";
      return false;
    }
    value.data = std::move(*text);
    return true;
  }

  static bool parseDword(std::string_view text, StoredValue& value) {
    text = trimLeadingBlanks(text);
    std::size_t digits = 0;
    while (digits < text.size() && hexDigit(text[digits]) >= 0) ++digits;
    const std::optional<std::uint32_t> number = hexNumber(text.substr(0, digits));
    if (!number || !endsTheLine(text.substr(digits))) return false;
    value.type = RegType::DWord;
    value.data.assign(4, '\0');
    for (std::size_t i = 0; i < 4; ++i)
      value.data[i] = static_cast<char>(*number >> (8 * i) & 0xFF);
    return true;
  }

  enum class ListPart { Ends, Continues, Refused };

  // Comma-separated byte pairs. A "\\" after a comma (or first of all) continues the
  // list on the next line; blank lines and ";" comment lines between are passed over, a
  // "#" line refuses the value, and the end of the file ends the list.
  std::optional<std::string> parseHexList(std::string_view part) {
    std::string bytes;
    for (bool continuation = false;; continuation = true) {
      switch (scanHexPart(part, continuation, bytes)) {
        case ListPart::Ends:
          return bytes;
        case ListPart::Refused:
          return std::nullopt;
        case ListPart::Continues:
          break;
      }
      std::string_view line;
      for (;;) {
        if (!nextLine(line)) return bytes;
        line = trimLeadingBlanks(line);
        if (line.empty() || line.front() == ';') continue;
        if (line.front() == '#') return std::nullopt;
        break;
      }
      part = line;
    }
  }

  static ListPart scanHexPart(std::string_view part, bool continuation, std::string& bytes) {
    std::size_t i = 0;
    const auto skipBlanks = [&] {
      while (i < part.size() && isBlank(part[i])) ++i;
    };
    const auto atLineEnd = [&] { return i == part.size() || part[i] == ';'; };
    for (bool first = true;; first = false) {
      skipBlanks();
      if (atLineEnd()) return ListPart::Ends;
      if (part[i] == '\\') {
        if (continuation && first) return ListPart::Refused;  // a line of "\\" alone
        ++i;
        skipBlanks();
        return atLineEnd() ? ListPart::Continues : ListPart::Refused;
      }
      const int high = hexDigit(part[i]);
      const int low = i + 1 < part.size() ? hexDigit(part[i + 1]) : -1;
      if (high < 0 || low < 0) return ListPart::Refused;
      bytes += static_cast<char>(high << 4 | low);
      i += 2;
      if (i < part.size() && part[i] == ',') {
        ++i;
        continue;
      }
      skipBlanks();
      return atLineEnd() ? ListPart::Ends : ListPart::Refused;
    }
  }

  // Text stored as bytes: UTF-16LE in a version 5 file, single bytes in a REGEDIT4 one.
  // A text without its terminating NUL gets one, as the editor adds it. Nothing for
  // UTF-16 data that ends in half a character.
  std::optional<std::string> textFromStoredBytes(const std::string& bytes) const {
    std::string text;
    if (!unicodeData_) {
      text = bytes;
    } else {
      if (bytes.size() % 2 != 0) return std::nullopt;
      for (std::size_t i = 0; i < bytes.size(); i += 2) {
        const unsigned unit = static_cast<unsigned char>(bytes[i]) |
                              static_cast<unsigned>(static_cast<unsigned char>(bytes[i + 1])) << 8;
        if (unit > 0xFF) {
          fail(path_, lineNumber_, "the character U+" + hex4(unit) + " has no single-byte form");
        }
        text += static_cast<char>(unit);
      }
    }
    if (!text.empty() && text.back() != '\0') text += '\0';
    return text;
  }

  std::string_view text_;
  const std::string& path_;
  std::size_t position_ = 0;
  std::size_t lineNumber_ = 1;
  bool started_ = false;
  bool unicodeData_ = false;
  std::vector<KeySection> sections_;
  std::vector<std::string> passedOver_;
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

bool sameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether `now` (what stat finds for the file's path) is the very file and version that
// `read` (what fstat found when it was read) was: the same file, size and times.
bool sameVersion(const struct stat& read, const struct stat& now) {
  return S_ISREG(now.st_mode) && read.st_dev == now.st_dev && read.st_ino == now.st_ino &&
         read.st_size == now.st_size && read.st_mode == now.st_mode &&
         sameTime(read.st_mtim, now.st_mtim) && sameTime(read.st_ctim, now.st_ctim);
}

std::chrono::nanoseconds sinceEpoch(const timespec& time) {
  return std::chrono::seconds(time.tv_sec) + std::chrono::nanoseconds(time.tv_nsec);
}

// Whether the file's last change lies more than `settleTime` before the reading began,
// so that any later change shows a later time (see makeRegistryFile).
bool settledBefore(const struct stat& info, const timespec& readingBegan,
                   std::chrono::nanoseconds settleTime) {
  const auto latest = std::max(sinceEpoch(info.st_mtim), sinceEpoch(info.st_ctim));
  return latest + settleTime < sinceEpoch(readingBegan);
}

class FileRegistry : public Registry {
 public:
  FileRegistry(std::string path, std::chrono::nanoseconds settleTime)
      : path_(std::move(path)), settleTime_(settleTime) {}

  std::unique_ptr<RegistryKey> openKey(std::string_view root,
                                       std::string_view path) const override {
    const std::shared_ptr<const ParsedFile> parsed = currentFile();
    if (!parsed) return nullptr;
    const std::vector<KeySection>* sections = &parsed->sections;

    std::vector<std::string> wanted{std::string(root)};
    if (!path.empty()) {
      for (std::string& part : splitKeyPath(path)) wanted.push_back(std::move(part));
    }
    // A key exists when it is named, or when a key below it is (its parent is implied).
    bool exists = false;
    std::vector<StoredValue> values;
    for (const KeySection& section : *sections) {
      if (!startsWithPath(section.path, wanted)) continue;
      exists = true;
      if (section.path.size() != wanted.size()) continue;
      for (const StoredValue& value : section.values) {  // a later line replaces an earlier one
        std::erase_if(values, [&](const StoredValue& v) {
          return equalsIgnoringAsciiCase(v.name, value.name);
        });
        if (!value.deleted) values.push_back(value);
      }
    }
    if (!exists) return nullptr;
    return std::make_unique<FileRegistryKey>(std::move(values));
  }

  std::vector<std::string> passedOverLines() const override {
    const std::shared_ptr<const ParsedFile> parsed = currentFile();
    return parsed ? parsed->passedOver : std::vector<std::string>{};
  }

 private:
  // The file's keys as it holds them now: parsed again only when the file is no longer the
  // one last read (another file, size or time), so a process that asks for its keys at
  // every engine start reads an unchanged file once. Nothing when there is no readable
  // file.
  std::shared_ptr<const ParsedFile> currentFile() const {
    {
      // With nothing kept (the engine library's reading, made afresh at each load), the
      // file is read at once.
      const std::lock_guard<std::mutex> lock(mutex_);
      struct stat now {};
      if (kept_) {
        if (::stat(path_.c_str(), &now) != 0) return nullptr;
        if (sameVersion(keptInfo_, now)) return kept_;
      }
    }
    timespec readingBegan{};
    ::clock_gettime(CLOCK_REALTIME, &readingBegan);
    const std::optional<FileContents> contents = readFileBytes(path_);
    if (!contents) return nullptr;
    const std::string text = decodeFile(contents->bytes, path_);
    auto sections = std::make_shared<const ParsedFile>(RegFileParser(text, path_).parse());

    const std::lock_guard<std::mutex> lock(mutex_);
    if (settledBefore(contents->info, readingBegan, settleTime_)) {
      kept_ = sections;
      keptInfo_ = contents->info;
    } else {
      kept_.reset();
    }
    return sections;
  }

  std::string path_;
  std::chrono::nanoseconds settleTime_;
  mutable std::mutex mutex_;
  mutable std::shared_ptr<const ParsedFile> kept_;  // the last settled reading
  mutable struct stat keptInfo_ {};
};

}  // namespace

std::unique_ptr<Registry> makeRegistryFile(std::string path, std::chrono::nanoseconds settleTime) {
  return std::make_unique<FileRegistry>(std::move(path), settleTime);
}

}  // namespace platform
