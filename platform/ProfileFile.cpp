#include "ProfileFile.h"

#include "FileDescriptor.h"

#include <algorithm>
#include <cerrno>
#include <fstream>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// ---------------------------------------------------------------------------------
// The text

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return asciiLower(x) == asciiLower(y);
         });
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

std::string cutToReadMax(std::string_view text) {
  return std::string(text.substr(0, kProfileReadMax));
}

bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  return section.find(']') == std::string_view::npos && !holdsLineBreak(section) && !key.empty() &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         !holdsLineBreak(key) && !holdsLineBreak(value);
}

// ---------------------------------------------------------------------------------
// The file

// A temporary file made by mkstemp, removed again unless it has been put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathPattern)
      : path_(std::move(pathPattern)), fd_(::mkstemp(path_.data())) {}
  ~TemporaryFile() {
    if (created_ && !placed_) ::unlink(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;

  bool created() const { return created_; }
  const std::string& path() const { return path_; }
  FileDescriptor& fd() { return fd_; }
  void markPlaced() { placed_ = true; }

 private:
  std::string path_;  // the pattern until mkstemp fills it in
  FileDescriptor fd_;
  bool created_ = fd_.valid();
  bool placed_ = false;
};

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return true;
}

std::string folderOf(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  if (slash == 0) return "/";
  return path.substr(0, slash);
}

// Whether this user may change `path`. A path without any write permission bit counts as
// read-only even for the superuser, as the read-only attribute does on the original
// platform.
bool mayWrite(const std::string& path, const struct stat& info, int accessMode) {
  return (info.st_mode & 0222) != 0 && ::access(path.c_str(), accessMode) == 0;
}

mode_t permissionsForNewFile() {
  const mode_t mask = ::umask(0);  // the only way to learn it; put back at once
  ::umask(mask);
  return 0666 & ~mask;
}

std::optional<std::string> readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return text;
}

// Gives the new file the owner and group of the one it replaces, so that a file written
// by the superuser for a user stays that user's. False when that is not allowed.
bool takeOwnerOf(int fd, const struct stat& replaced) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return false;
  if (info.st_uid == replaced.st_uid && info.st_gid == replaced.st_gid) return true;
  return ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0;
}

// Puts `text` in place of the file at `path` so that a reader sees either the old file or
// the new one whole, never a part: the text goes to a temporary file in the same folder,
// which is then renamed over the target. `replaced` is the file there now, if any.
bool replaceFile(const std::string& path, const std::string& folder, std::string_view text,
                 const struct stat* replaced) {
  TemporaryFile temporary(folder + "/.ravelstone-profile-XXXXXX");
  if (!temporary.created()) return false;
  const int fd = temporary.fd().get();
  const mode_t mode = replaced ? (replaced->st_mode & 07777) : permissionsForNewFile();
  // The owner first: changing it clears the set-id bits that the mode then puts back.
  if (!writeAll(fd, text) || (replaced && !takeOwnerOf(fd, *replaced)) || ::fchmod(fd, mode) != 0 ||
      ::fsync(fd) != 0 || !temporary.fd().closeNow()) {
    return false;
  }
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return false;
  temporary.markPlaced();
  // Make the rename itself durable; the new file is in place whatever this gives.
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (folderFd.valid()) ::fsync(folderFd.get());
  return true;
}

// The file a write goes to: `path` itself, or the file that a symbolic link there leads
// to through any chain of links, so that the link stays and its target gets the values.
// Nothing for a loop of links or a link text too long to read whole.
std::optional<std::string> writeTarget(const std::string& path) {
  constexpr int kMostLinks = 40;  // as many as the kernel follows
  std::string current = path;
  for (int links = 0; links <= kMostLinks; ++links) {
    struct stat info {};
    if (::lstat(current.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return current;
    std::string target(PATH_MAX, '\0');
    const ssize_t length = ::readlink(current.c_str(), target.data(), target.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= target.size()) return std::nullopt;
    target.resize(static_cast<std::size_t>(length));
    current = target.front() == '/' ? target : folderOf(current) + "/" + target;
  }
  return std::nullopt;
}

class SystemProfileFile : public ProfileFile {
 public:
  std::string readString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& defaultValue) const override {
    struct stat info {};
    std::optional<std::string> text;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) text = readFile(path);
    return profileRead(text ? *text : std::string_view{}, section, key, defaultValue);
  }

  bool writeString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override {
    const std::optional<std::string> target = writeTarget(path);
    if (!target) return false;
    const std::string folder = folderOf(*target);
    struct stat folderInfo {};
    if (::stat(folder.c_str(), &folderInfo) != 0 || !S_ISDIR(folderInfo.st_mode) ||
        !mayWrite(folder, folderInfo, W_OK | X_OK)) {
      return false;
    }
    struct stat fileInfo {};
    const bool exists = ::stat(target->c_str(), &fileInfo) == 0;
    std::string current;
    if (exists) {
      if (!S_ISREG(fileInfo.st_mode) || !mayWrite(*target, fileInfo, W_OK)) return false;
      std::optional<std::string> text = readFile(*target);
      if (!text) return false;
      current = std::move(*text);
    }
    const std::optional<std::string> updated = profileWrite(current, section, key, value);
    if (!updated) return false;
    if (exists && *updated == current) return true;
    return replaceFile(*target, folder, *updated, exists ? &fileInfo : nullptr);
  }
};

}  // namespace

std::string profileRead(std::string_view text, std::string_view section, std::string_view key,
                        std::string_view defaultValue) {
  section = trimBlanks(section);
  key = trimBlanks(key);
  bool inSection = false;
  for (const Line& line : splitLines(text)) {
    const LineMeaning meaning = interpret(line.text);
    if (meaning.kind == LineKind::Section) {
      if (inSection) break;  // only the first section of the name counts
      inSection = equalsIgnoringAsciiCase(meaning.name, section);
    } else if (inSection && meaning.kind == LineKind::Key &&
               equalsIgnoringAsciiCase(meaning.name, key)) {
      return cutToReadMax(withoutMatchingQuotes(meaning.value));
    }
  }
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
  const std::string keyLine = std::string(key) + "=" + std::string(value);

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
      // A key that already holds the value keeps its line as the user wrote it.
      if (withoutMatchingQuotes(meaning.value) == value) return std::string(text);
      std::string& line = lines[i].text;
      line.replace(line.find('=') + 1, std::string::npos, value);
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

std::unique_ptr<ProfileFile> makeProfileFile() { return std::make_unique<SystemProfileFile>(); }

}  // namespace platform
