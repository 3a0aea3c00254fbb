// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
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
#include <sys/xattr.h>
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

// The value of `key` in `section`, quotes removed and not yet cut; nothing when missing.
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

bool isWritableEntry(std::string_view section, std::string_view key, std::string_view value) {
  return section.find(']') == std::string_view::npos && !holdsLineBreak(section) && !key.empty() &&
         key.find('=') == std::string_view::npos && key.front() != '[' && key.front() != ';' &&
         !holdsLineBreak(key) && !holdsLineBreak(value);
}

// A file that starts with this byte-order mark is UTF-8 text.
constexpr std::string_view kUtf8Mark = "\xEF\xBB\xBF";

bool dropUtf8Mark(std::string_view& text) {
  if (!text.starts_with(kUtf8Mark)) return false;
  text.remove_prefix(kUtf8Mark.size());
  return true;
}

// At most the first 2047 characters of a UTF-8 value, never ending inside a character.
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

// Single-byte text as UTF-8, for entries written into a file marked as UTF-8.
std::string ansiToUtf8(std::string_view bytes) {
  std::string text;
  for (const char c : bytes) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x80) {
      text.push_back(c);
    } else {
      text.push_back(static_cast<char>(0xC0 | (byte >> 6)));
      text.push_back(static_cast<char>(0x80 | (byte & 0x3F)));
    }
  }
  return text;
}

// ---------------------------------------------------------------------------------
// The file

// A temporary file made by mkostemp, removed again unless it has been put in place.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string pathPattern)
      : path_(std::move(pathPattern)), fd_(::mkostemp(path_.data(), O_CLOEXEC)) {}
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
  std::string path_;  // the pattern until mkostemp fills it in
  FileDescriptor fd_;
  bool created_ = fd_.valid();
  bool placed_ = false;
};

// Writes all of `bytes` from `offset`; a write the system cuts short (a full disk, a
// file-size limit) is a failure, never taken as done. Leaves errno set on failure.
bool writeAll(int fd, std::string_view bytes, off_t offset) {
  while (!bytes.empty()) {
    const ssize_t written = ::pwrite(fd, bytes.data(), bytes.size(), offset);
    if (written < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    if (written == 0) {
      errno = EIO;
      return false;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
    offset += written;
  }
  return true;
}

// Everything the descriptor gives until its end; works on pipes as on files.
std::optional<std::string> readAll(int fd) {
  std::string text;
  char buffer[65536];
  for (;;) {
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR) continue;
      return std::nullopt;
    }
    if (got == 0) return text;
    text.append(buffer, static_cast<std::size_t>(got));
  }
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

// A replace gave up because the new file could not take the old one's identity; the
// text then goes into the old file itself.
constexpr int kIdentityNotKept = -1;

// Whether a refusal means this user may not give the file that property.
bool isNotAllowed(int error) { return error == EPERM || error == EACCES; }

// The names of the file's extended attributes (its ACLs among them), or nothing with errno set.
std::optional<std::vector<std::string>> attributeNames(int fd) {
  std::string list;
  for (;;) {
    const ssize_t size = ::flistxattr(fd, nullptr, 0);
    if (size < 0) {
      if (errno == ENOTSUP) return std::vector<std::string>{};  // the file system keeps none
      return std::nullopt;
    }
    list.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::flistxattr(fd, list.data(), list.size());
    if (got >= 0) {
      list.resize(static_cast<std::size_t>(got));
      break;
    }
    if (errno != ERANGE) return std::nullopt;  // ERANGE: it grew meanwhile; ask again
  }
  std::vector<std::string> names;
  for (std::size_t at = 0; at < list.size();) {
    const std::size_t end = list.find('\0', at);
    names.push_back(list.substr(at, end - at));
    at = end == std::string::npos ? list.size() : end + 1;
  }
  return names;
}

std::optional<std::string> attributeValue(int fd, const std::string& name) {
  std::string value;
  for (;;) {
    const ssize_t size = ::fgetxattr(fd, name.c_str(), nullptr, 0);
    if (size < 0) return std::nullopt;
    value.resize(static_cast<std::size_t>(size));
    const ssize_t got = ::fgetxattr(fd, name.c_str(), value.data(), value.size());
    if (got >= 0) {
      value.resize(static_cast<std::size_t>(got));
      return value;
    }
    if (errno != ERANGE) return std::nullopt;
  }
}

// Gives the new file every extended attribute of the old one, its access and default ACLs
// included. 0, or the error number of the first that could not be copied.
int copyAttributes(int from, int to) {
  const std::optional<std::vector<std::string>> names = attributeNames(from);
  if (!names) return errno;
  for (const std::string& name : *names) {
    const std::optional<std::string> value = attributeValue(from, name);
    if (!value) {
      if (errno == ENODATA) continue;  // removed meanwhile
      return errno;
    }
    if (::fsetxattr(to, name.c_str(), value->data(), value->size(), 0) != 0) return errno;
  }
  return 0;
}

// Gives the new file the owner and group of the one it replaces, so that a file written
// by the superuser for a user stays that user's. 0 or the error number.
int takeOwnerOf(int fd, const struct stat& replaced) {
  struct stat info {};
  if (::fstat(fd, &info) != 0) return errno;
  if (info.st_uid == replaced.st_uid && info.st_gid == replaced.st_gid) return 0;
  return ::fchown(fd, replaced.st_uid, replaced.st_gid) == 0 ? 0 : errno;
}

// Whether a refusal means that the file system keeps no such thing (FAT refuses an owner
// or a mode with EPERM, or does not offer the call at all).
bool isNotKeptHere(int error) { return error == EPERM || error == ENOSYS || error == EOPNOTSUPP; }

// Sets the permission bits; on a file system that keeps none there is nothing to keep.
// 0 or the error number.
int takeMode(int fd, mode_t mode) {
  struct stat info {};
  if (::fstat(fd, &info) == 0 && (info.st_mode & 07777) == mode) return 0;
  if (::fchmod(fd, mode) == 0 || isNotKeptHere(errno)) return 0;
  return errno;
}

// Makes a rename or a new name in `folder` durable. 0 or the error number; a file system
// that cannot sync a folder (EINVAL) keeps its names durable by itself.
int syncFolder(const std::string& folder) {
  FileDescriptor folderFd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!folderFd.valid()) return errno;
  if (::fsync(folderFd.get()) != 0 && errno != EINVAL) return errno;
  return 0;
}

// Gives the new file everything of the old one's identity a rename would otherwise drop.
// 0, kIdentityNotKept, or the error number.
int takeIdentityOf(int fd, int oldFd, const struct stat& replaced) {
  // The owner first: changing it clears the set-id bits and file capabilities that the
  // attributes and the mode then put back.
  if (const int error = takeOwnerOf(fd, replaced)) {
    return isNotAllowed(error) || isNotKeptHere(error) ? kIdentityNotKept : error;
  }
  if (const int error = copyAttributes(oldFd, fd)) {
    return isNotAllowed(error) || error == ENOTSUP ? kIdentityNotKept : error;
  }
  return takeMode(fd, replaced.st_mode & 07777);
}

// Puts `text` in place of the file at `path` so that a reader sees either the old file or
// the new one whole, never a part: the text goes to a temporary file in the same folder,
// which is synced and then renamed over the target. `oldFd` and `replaced` are the file
// there now, if any. 0, kIdentityNotKept (nothing changed), or the error number.
int replaceFile(const std::string& path, const std::string& folder, std::string_view text,
                int oldFd, const struct stat* replaced) {
  TemporaryFile temporary(folder + "/.ravelstone-profile-XXXXXX");
  if (!temporary.created()) return errno;
  const int fd = temporary.fd().get();
  if (!writeAll(fd, text, 0)) return errno;
  const int identity =
      replaced ? takeIdentityOf(fd, oldFd, *replaced) : takeMode(fd, permissionsForNewFile());
  if (identity != 0) return identity;
  if (::fsync(fd) != 0 || !temporary.fd().closeNow()) return errno;
  if (::rename(temporary.path().c_str(), path.c_str()) != 0) return errno;
  temporary.markPlaced();
  return syncFolder(folder);
}

// Writes `text` into the open file itself, keeping its inode and so its links, owner,
// mode, ACLs and attributes. A failure part-way can leave a mix; only files a replace
// cannot serve come here. 0 or the error number.
int writeInPlace(int fd, std::string_view text) {
  if (!writeAll(fd, text, 0)) return errno;
  if (::ftruncate(fd, static_cast<off_t>(text.size())) != 0) return errno;
  return ::fsync(fd) == 0 ? 0 : errno;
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

ProfileWriteResult refused(int systemError) { return {false, systemError}; }
ProfileWriteResult doneOr(int systemError) { return {systemError == 0, systemError}; }

// Whether this user may make new names in `folder`.
int folderWritable(const std::string& folder) {
  struct stat info {};
  if (::stat(folder.c_str(), &info) != 0) return errno;
  if (!S_ISDIR(info.st_mode)) return ENOTDIR;
  return mayWrite(folder, info, W_OK | X_OK) ? 0 : EACCES;
}

// A new file at `target`, which does not exist yet.
ProfileWriteResult createFile(const std::string& target, const std::vector<ProfileEntry>& entries) {
  const std::string folder = folderOf(target);
  if (const int error = folderWritable(folder)) return refused(error);
  const std::optional<std::string> text = profileWriteAll({}, entries);
  if (!text) return refused(0);
  return doneOr(replaceFile(target, folder, *text, -1, nullptr));
}

// The existing file open as `file`, with `entries` set.
ProfileWriteResult updateFile(const std::string& target, int file, const struct stat& info,
                              const std::vector<ProfileEntry>& entries) {
  if (!S_ISREG(info.st_mode)) return refused(EINVAL);
  if ((info.st_mode & 0222) == 0) return refused(EACCES);
  const std::optional<std::string> current = readAll(file);
  if (!current) return refused(errno);

  // A file marked as UTF-8 keeps its mark and takes the single-byte values as UTF-8.
  std::string_view body = *current;
  const bool utf8 = dropUtf8Mark(body);
  std::vector<ProfileEntry> recoded = entries;
  if (utf8) {
    for (ProfileEntry& entry : recoded) entry.value = ansiToUtf8(entry.value);
  }
  const std::optional<std::string> updatedBody = profileWriteAll(body, recoded);
  if (!updatedBody) return refused(0);
  const std::string updated = utf8 ? std::string(kUtf8Mark) + *updatedBody : *updatedBody;
  if (updated == *current) return {true, 0};

  const std::string folder = folderOf(target);
  if (info.st_nlink == 1 && folderWritable(folder) == 0) {
    const int replaced = replaceFile(target, folder, updated, file, &info);
    if (replaced != kIdentityNotKept) return doneOr(replaced);
  }
  return doneOr(writeInPlace(file, updated));
}

class SystemProfileFile : public ProfileFile {
 public:
  std::string readString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& defaultValue) const override {
    struct stat info {};
    std::optional<std::string> text;
    if (::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode)) text = readFile(path);
    std::string_view body = text ? std::string_view(*text) : std::string_view{};
    dropUtf8Mark(body);
    return profileRead(body, section, key, defaultValue);
  }

  bool writeString(const std::string& path, const std::string& section, const std::string& key,
                   const std::string& value) override {
    return writeEntries(path, {{section, key, value}}).written;
  }

  ProfileValues readKeys(const std::string& path,
                         const std::vector<ProfileKey>& keys) const override {
    ProfileValues result;
    result.values.resize(keys.size());
    const std::optional<std::string> text = readInput(path);
    if (!text) {
      result.systemError = errno;
      return result;
    }
    std::string_view body = *text;
    result.utf8 = dropUtf8Mark(body);
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const std::optional<std::string_view> value = profileFind(body, keys[i].section, keys[i].key);
      if (!value) continue;
      result.values[i] = result.utf8 ? cutUtf8ToReadMax(*value) : cutToReadMax(*value);
    }
    return result;
  }

  ProfileWriteResult writeEntries(const std::string& path,
                                  const std::vector<ProfileEntry>& entries) override {
    const std::optional<std::string> target = writeTarget(path);
    if (!target) return refused(ELOOP);
    FileDescriptor file(::open(target->c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) {
      if (errno == ENOENT) return createFile(*target, entries);
      return refused(errno);
    }
    struct stat info {};
    if (::fstat(file.get(), &info) != 0) return refused(errno);
    return updateFile(*target, file.get(), info, entries);
  }

 private:
  // The whole text of the file at `path`, read once. Standard input is read as it is
  // open, so that a socket or terminal serves as well as a pipe.
  static std::optional<std::string> readInput(const std::string& path) {
    if (path == "/dev/stdin") return readAllChecked(STDIN_FILENO);
    const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY));
    if (!fd.valid()) return std::nullopt;
    return readAllChecked(fd.get());
  }
  static std::optional<std::string> readAllChecked(int fd) {
    struct stat info {};
    if (::fstat(fd, &info) != 0) return std::nullopt;
    if (S_ISDIR(info.st_mode)) {
      errno = EISDIR;
      return std::nullopt;
    }
    return readAll(fd);
  }
};

}  // namespace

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

ProfileValues ProfileFile::readKeys(const std::string& path,
                                    const std::vector<ProfileKey>& keys) const {
  constexpr const char* kAbsent = "\n";  // a default no file can hold: values end at a line break
  ProfileValues result;
  for (const ProfileKey& key : keys) {
    std::string value = readString(path, key.section, key.key, kAbsent);
    if (value == kAbsent)
      result.values.emplace_back();
    else
      result.values.emplace_back(std::move(value));
  }
  return result;
}

ProfileWriteResult ProfileFile::writeEntries(const std::string& path,
                                             const std::vector<ProfileEntry>& entries) {
  for (const ProfileEntry& entry : entries) {
    if (!writeString(path, entry.section, entry.key, entry.value)) return {false, 0};
  }
  return {true, 0};
}

std::unique_ptr<ProfileFile> makeProfileFile() { return std::make_unique<SystemProfileFile>(); }

}  // namespace platform
