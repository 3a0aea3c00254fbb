// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "VersionInfo.h"

#include "AsciiText.h"

#include "FileDescriptor.h"
#include "FileSystem.h"
#include "VersionRecord.h"

#include <algorithm>
#include <cerrno>
#include <deque>
#include <limits>
#include <utility>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A program or library file is far smaller; anything larger is not looked into.
constexpr std::uint64_t kMaxImageBytes = 256ull * 1024 * 1024;

// ---------------------------------------------------------------------------------
// ELF section lookup. Every read goes through ElfReader, which refuses to leave the
// image, so a truncated or damaged file yields nothing rather than a wild read.

// The bytes of a file image, however they are held. A view it gives stays valid as long
// as the image does.
class ImageBytes {
 public:
  virtual ~ImageBytes() = default;
  // The `size` bytes at `offset`; nothing when they do not lie wholly inside the image.
  virtual std::optional<std::string_view> bytes(std::uint64_t offset, std::uint64_t size) const = 0;
};

class ImageInMemory : public ImageBytes {
 public:
  explicit ImageInMemory(std::string_view image) : image_(image) {}
  std::optional<std::string_view> bytes(std::uint64_t offset, std::uint64_t size) const override {
    if (offset > image_.size() || image_.size() - offset < size) return std::nullopt;
    return image_.substr(offset, size);
  }

 private:
  std::string_view image_;
};

// A file read piece by piece as the lookup asks for it: the headers, the section name
// table and the one section wanted, never the whole file (a library's debug information
// alone may be megabytes).
class ImageInFile : public ImageBytes {
 public:
  ImageInFile(FileDescriptor file, std::uint64_t size) : file_(std::move(file)), size_(size) {}

  std::optional<std::string_view> bytes(std::uint64_t offset, std::uint64_t size) const override {
    if (offset > size_ || size_ - offset < size) return std::nullopt;
    for (const auto& [start, piece] : pieces_) {
      if (offset >= start && offset - start <= piece.size() &&
          piece.size() - (offset - start) >= size)
        return std::string_view(piece).substr(offset - start, size);
    }
    // Small reads take a whole block, so that neighbouring header fields come with them.
    const std::uint64_t length = std::min(std::max(size, kBlockBytes), size_ - offset);
    std::string piece(static_cast<std::size_t>(length), '\0');
    std::size_t done = 0;
    while (done < piece.size()) {
      const ssize_t got = ::pread(file_.get(), piece.data() + done, piece.size() - done,
                                  static_cast<off_t>(offset + done));
      if (got < 0 && errno == EINTR) continue;
      if (got <= 0) return std::nullopt;  // unreadable, or shrunk since it was measured
      done += static_cast<std::size_t>(got);
    }
    pieces_.emplace_back(offset, std::move(piece));
    return std::string_view(pieces_.back().second).substr(0, size);
  }

 private:
  static constexpr std::uint64_t kBlockBytes = 4096;
  FileDescriptor file_;
  std::uint64_t size_;
  // A deque keeps earlier pieces in place, so views into them stay valid.
  mutable std::deque<std::pair<std::uint64_t, std::string>> pieces_;
};

class ElfReader {
 public:
  ElfReader(const ImageBytes& image, bool bigEndian) : image_(image), bigEndian_(bigEndian) {}

  // The unsigned number of `width` bytes at `offset`; nothing when it lies outside.
  std::optional<std::uint64_t> number(std::uint64_t offset, unsigned width) const {
    const auto field = image_.bytes(offset, width);
    if (!field) return std::nullopt;
    std::uint64_t value = 0;
    for (unsigned i = 0; i < width; ++i) {
      const auto byte = static_cast<unsigned char>((*field)[bigEndian_ ? i : width - 1 - i]);
      value = value << 8 | byte;
    }
    return value;
  }

  std::optional<std::string_view> bytes(std::uint64_t offset, std::uint64_t size) const {
    return image_.bytes(offset, size);
  }

 private:
  const ImageBytes& image_;
  bool bigEndian_;
};

// Where the fields of the file header and of a section header lie, by ELF class.
struct ElfLayout {
  unsigned wordSize;  // 4 or 8: the size of addresses, offsets and section sizes
  std::uint64_t shoffAt, shentsizeAt, shnumAt, shstrndxAt;
  std::uint64_t sectionHeaderSize;
  std::uint64_t nameAt, typeAt, offsetAt, sizeAt, linkAt;
};

constexpr ElfLayout kElf32{4, 0x20, 0x2E, 0x30, 0x32, 40, 0x00, 0x04, 0x10, 0x14, 0x18};
constexpr ElfLayout kElf64{8, 0x28, 0x3A, 0x3C, 0x3E, 64, 0x00, 0x04, 0x18, 0x20, 0x28};

constexpr std::uint32_t kUnusedSection = 0;           // SHT_NULL
constexpr std::uint32_t kSectionWithoutFileData = 8;  // SHT_NOBITS
constexpr std::uint64_t kExtendedIndex = 0xFFFF;      // SHN_XINDEX

struct SectionHeader {
  std::uint64_t name, type, offset, size, link;
};

// Where the section header table lies: its offset and the size of one entry.
struct SectionTable {
  std::uint64_t offset;
  std::uint64_t entrySize;
};

class ElfSections {
 public:
  ElfSections(const ElfReader& reader, const ElfLayout& layout)
      : reader_(reader), layout_(layout) {}

  std::optional<std::string_view> find(std::string_view wanted) const {
    const auto tableOffset = reader_.number(layout_.shoffAt, layout_.wordSize);
    const auto entrySize = reader_.number(layout_.shentsizeAt, 2);
    auto count = reader_.number(layout_.shnumAt, 2);
    auto namesIndex = reader_.number(layout_.shstrndxAt, 2);
    if (!tableOffset || !entrySize || !count || !namesIndex || *tableOffset == 0 ||
        *entrySize < layout_.sectionHeaderSize) {
      return std::nullopt;
    }
    const SectionTable table{*tableOffset, *entrySize};
    // With very many sections the real count and name-table index live in section 0.
    if (*count == 0 || *namesIndex == kExtendedIndex) {
      const auto first = header(table, 0);
      if (!first) return std::nullopt;
      if (*count == 0) count = first->size;
      if (*namesIndex == kExtendedIndex) namesIndex = first->link;
    }
    if (*namesIndex >= *count ||
        *count > (std::numeric_limits<std::uint64_t>::max() / table.entrySize) ||
        !reader_.bytes(table.offset, *count * table.entrySize)) {
      return std::nullopt;  // the table must lie wholly inside the image
    }
    const auto namesHeader = header(table, *namesIndex);
    if (!namesHeader) return std::nullopt;
    const auto names = reader_.bytes(namesHeader->offset, namesHeader->size);
    if (!names) return std::nullopt;

    for (std::uint64_t i = 0; i < *count; ++i) {
      const auto section = header(table, i);
      if (!section) return std::nullopt;
      if (section->type == kUnusedSection) continue;
      if (nameAt(*names, section->name) != wanted) continue;
      if (section->type == kSectionWithoutFileData) return std::nullopt;
      return reader_.bytes(section->offset, section->size);
    }
    return std::nullopt;
  }

 private:
  std::optional<SectionHeader> header(const SectionTable& table, std::uint64_t index) const {
    if (index > (std::numeric_limits<std::uint64_t>::max() - table.offset) / table.entrySize) {
      return std::nullopt;
    }
    const std::uint64_t at = table.offset + index * table.entrySize;
    if (!reader_.bytes(at, layout_.sectionHeaderSize)) return std::nullopt;
    const auto name = reader_.number(at + layout_.nameAt, 4);
    const auto type = reader_.number(at + layout_.typeAt, 4);
    const auto offset = reader_.number(at + layout_.offsetAt, layout_.wordSize);
    const auto size = reader_.number(at + layout_.sizeAt, layout_.wordSize);
    const auto link = reader_.number(at + layout_.linkAt, 4);
    if (!name || !type || !offset || !size || !link) return std::nullopt;
    return SectionHeader{*name, *type, *offset, *size, *link};
  }

  // The NUL-terminated name at `offset` of the name table; nothing when it is not there.
  static std::optional<std::string_view> nameAt(std::string_view names, std::uint64_t offset) {
    if (offset >= names.size()) return std::nullopt;
    const std::string_view rest = names.substr(offset);
    const std::size_t end = rest.find('\0');
    if (end == std::string_view::npos) return std::nullopt;
    return rest.substr(0, end);
  }

  const ElfReader& reader_;
  const ElfLayout& layout_;
};

// ---------------------------------------------------------------------------------
// Version record text

std::vector<std::string_view> splitLines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// A decimal number 0..65535 with no sign or blanks.
std::optional<std::uint16_t> parseWord(std::string_view digits) {
  if (digits.empty() || digits.size() > 5) return std::nullopt;
  std::uint32_t value = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(c - '0');
  }
  if (value > 0xFFFF) return std::nullopt;
  return static_cast<std::uint16_t>(value);
}

// Exactly four hexadecimal digits.
std::optional<std::uint16_t> parseHexWord(std::string_view digits) {
  if (digits.size() != 4) return std::nullopt;
  std::uint16_t value = 0;
  for (char c : digits) {
    const char lower = asciiLower(c);
    int digit = -1;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (lower >= 'a' && lower <= 'f')
      digit = lower - 'a' + 10;
    if (digit < 0) return std::nullopt;
    value = static_cast<std::uint16_t>(value << 4 | digit);
  }
  return value;
}

bool parseFixed(std::string_view text, VersionInfo& info) {
  std::uint16_t parts[4];
  for (int i = 0; i < 4; ++i) {
    const std::size_t dot = i < 3 ? text.find('.') : text.size();
    if (dot == std::string_view::npos) return false;
    const auto part = parseWord(text.substr(0, dot));
    if (!part) return false;
    parts[i] = *part;
    text.remove_prefix(i < 3 ? dot + 1 : dot);
  }
  info.fileVersionMS = static_cast<std::uint32_t>(parts[0]) << 16 | parts[1];
  info.fileVersionLS = static_cast<std::uint32_t>(parts[2]) << 16 | parts[3];
  return true;
}

bool parseTranslation(std::string_view text, VersionInfo& info) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos) return false;
  const auto language = parseHexWord(text.substr(0, blank));
  const auto codePage = parseHexWord(text.substr(blank + 1));
  if (!language || !codePage) return false;
  info.translations.emplace_back(*language, *codePage);
  return true;
}

// Finds an entry of `map` whose key equals `key` regardless of case.
template <typename Map>
auto findIgnoringCase(Map& map, std::string_view key) {
  return std::find_if(map.begin(), map.end(),
                      [&](const auto& entry) { return equalsIgnoringAsciiCase(entry.first, key); });
}

bool parseString(std::string_view text, VersionInfo& info) {
  const std::size_t blank = text.find(' ');
  if (blank == std::string_view::npos || blank == 0) return false;
  const std::string_view tableKey = text.substr(0, blank);
  const std::string_view item = text.substr(blank + 1);
  const std::size_t equals = item.find('=');
  if (equals == std::string_view::npos || equals == 0) return false;
  const std::string_view name = item.substr(0, equals);

  auto table = findIgnoringCase(info.stringTables, tableKey);
  if (table == info.stringTables.end()) {
    table = info.stringTables.emplace(std::string(tableKey), std::map<std::string, std::string>{})
                .first;
  }
  auto& strings = table->second;
  if (auto earlier = findIgnoringCase(strings, name); earlier != strings.end())
    strings.erase(earlier);
  strings.emplace(std::string(name), std::string(item.substr(equals + 1)));
  return true;
}

std::optional<std::string_view> findElfSectionIn(const ImageBytes& image, std::string_view name) {
  const auto ident = image.bytes(0, 16);
  if (!ident || !ident->starts_with("\x7F"
                                    "ELF"))
    return std::nullopt;
  const auto elfClass = static_cast<unsigned char>((*ident)[4]);
  const auto byteOrder = static_cast<unsigned char>((*ident)[5]);
  if ((elfClass != 1 && elfClass != 2) || (byteOrder != 1 && byteOrder != 2)) return std::nullopt;
  const ElfReader reader(image, byteOrder == 2);
  return ElfSections(reader, elfClass == 1 ? kElf32 : kElf64).find(name);
}

// The version record held in the file at `path`; nothing when it is no regular file or
// holds none.
std::optional<VersionInfo> readRecordFromFile(const std::string& path) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat info {};
  if (!file.valid() || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
      static_cast<std::uint64_t>(info.st_size) > kMaxImageBytes) {
    return std::nullopt;
  }
  const ImageInFile image(std::move(file), static_cast<std::uint64_t>(info.st_size));
  const std::optional<std::string_view> section =
      findElfSectionIn(image, RAVELSTONE_VERSION_SECTION);
  if (!section) return std::nullopt;
  return parseVersionRecord(section->substr(0, section->find('\0')));
}

class ElfVersionQuery : public VersionQuery {
 public:
  std::optional<VersionInfo> read(const std::string& path) const override {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    const std::optional<std::string> stored =
        findFileIgnoringCase(folder, slash == std::string::npos ? path : path.substr(slash + 1));
    if (!stored) return std::nullopt;
    return readRecordFromFile(*stored);
  }
};

}  // namespace

std::optional<std::string> VersionInfo::string(std::string_view tableKey,
                                               std::string_view name) const {
  const auto table = findIgnoringCase(stringTables, tableKey);
  if (table == stringTables.end()) return std::nullopt;
  const auto entry = findIgnoringCase(table->second, name);
  if (entry == table->second.end()) return std::nullopt;
  return entry->second;
}

std::optional<VersionInfo> parseVersionRecord(std::string_view text) {
  const std::vector<std::string_view> lines = splitLines(text);
  if (lines.empty() || lines.front() != RAVELSTONE_VERSION_MAGIC) return std::nullopt;
  VersionInfo info;
  for (std::size_t i = 1; i < lines.size(); ++i) {
    const std::string_view line = lines[i];
    const std::size_t blank = line.find(' ');
    const std::string_view keyword = line.substr(0, blank);
    const std::string_view rest =
        blank == std::string_view::npos ? std::string_view{} : line.substr(blank + 1);
    bool understood = true;
    if (keyword == "FIXED")
      understood = parseFixed(rest, info);
    else if (keyword == "TRANSLATION")
      understood = parseTranslation(rest, info);
    else if (keyword == "STRING")
      understood = parseString(rest, info);
    // A record with a damaged known line is no record, so that no half-read version is shown.
    if (!understood) return std::nullopt;
  }
  return info;
}

std::optional<std::string_view> findElfSection(std::string_view image, std::string_view name) {
  return findElfSectionIn(ImageInMemory(image), name);
}

std::unique_ptr<VersionQuery> makeVersionQuery() { return std::make_unique<ElfVersionQuery>(); }

}  // namespace platform
