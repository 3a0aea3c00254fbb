// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ProfileFile.h"

#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "AnsiText.h"
#include "FileDescriptor.h"
#include "FileReplacement.h"

namespace platform {
namespace {

constexpr std::size_t kMaxInputBytes = kMaxProfileInputBytes;

// Whether the file `info` describes is a regular file; sets errno when it is not.
bool isRegularFile(const struct stat& info) {
  if (S_ISREG(info.st_mode)) return true;
  errno = S_ISDIR(info.st_mode) ? EISDIR : EINVAL;
  return false;
}

// The whole text of the regular file at `path`. Anything else (a FIFO, a device, a
// folder) is refused without waiting for a writer or opening a device: it is looked at
// before it is opened, and opened without blocking.
std::optional<std::string> readRegularFile(const std::string& path) {
  struct stat info {};
  if (::stat(path.c_str(), &info) != 0 || !isRegularFile(info)) return std::nullopt;
  const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
  if (!fd.valid()) return std::nullopt;
  if (::fstat(fd.get(), &info) != 0 || !isRegularFile(info)) return std::nullopt;
  return readAll(fd.get(), kMaxInputBytes);
}

ProfileWriteResult refused(int systemError) { return {false, systemError}; }
ProfileWriteResult notRegular() { return {false, 0, true}; }
ProfileWriteResult doneOr(int systemError) { return {systemError == 0, systemError}; }

// A new file at `target`, which does not exist yet.
ProfileWriteResult createFile(const std::string& target, const std::vector<ProfileEntry>& entries) {
  const std::optional<std::string> text = profileWriteAll({}, entries);
  if (!text) return refused(0);
  return doneOr(createWholeFile(target, *text));
}

// The existing file open as `file`, with `entries` set.
ProfileWriteResult updateFile(const std::string& target, int file, const struct stat& info,
                              const std::vector<ProfileEntry>& entries) {
  if (!S_ISREG(info.st_mode)) return notRegular();
  if ((info.st_mode & 0222) == 0) return refused(EACCES);
  if (const int error = restoreInterruptedWrite(target, file)) return refused(error);
  const std::optional<std::string> current = readAll(file);
  if (!current) return refused(errno);

  // A file marked as UTF-8 keeps its mark and takes the single-byte values as UTF-8.
  std::string_view body = *current;
  const bool utf8 = dropUtf8Mark(body);
  std::vector<ProfileEntry> recoded = entries;
  if (utf8) {
    for (ProfileEntry& entry : recoded) entry.value = fromAnsi(entry.value);
  }
  const std::optional<std::string> updatedBody = profileWriteAll(body, recoded);
  if (!updatedBody) return refused(0);
  const std::string updated = utf8 ? std::string(kUtf8Mark) + *updatedBody : *updatedBody;
  if (updated == *current) return {true, 0};

  return doneOr(replaceWholeFile(target, file, info, *current, updated));
}

class SystemProfileFile : public ProfileFile {
 public:
  std::string readString(const std::string& path, const std::string& section,
                         const std::string& key, const std::string& defaultValue) const override {
    const std::optional<std::string> text = readRegularFile(path);
    std::string_view body = text ? std::string_view(*text) : std::string_view{};
    dropUtf8Mark(body);
    return profileRead(body, section, key, defaultValue);
  }

  ProfileValues readKeys(const std::string& path, const std::vector<ProfileKey>& keys,
                         ProfileSource source) const override {
    ProfileValues result;
    result.values.resize(keys.size());
    const std::optional<std::string> text =
        source == ProfileSource::RegularFile ? readRegularFile(path) : readInput(path);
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
    if (!target) return refused(errno);
    // Looked at before it is opened, so that no device is opened for writing.
    struct stat named {};
    if (::stat(target->c_str(), &named) == 0 && !S_ISREG(named.st_mode)) return notRegular();
    FileDescriptor file(::open(target->c_str(), O_RDWR | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.valid()) {
      if (errno == ENOENT) return createFile(*target, entries);
      if (errno == EISDIR) return notRegular();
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
    if (path == kStandardInputPath) return readAllChecked(STDIN_FILENO);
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
    return readAll(fd, kMaxInputBytes);
  }
};

}  // namespace

ProfileValues ProfileFile::readKeys(const std::string& path, const std::vector<ProfileKey>& keys,
                                    ProfileSource) const {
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

bool ProfileFile::writeString(const std::string& path, const std::string& section,
                              const std::string& key, const std::string& value) {
  return writeEntries(path, {{section, key, value}}).written;
}

std::unique_ptr<ProfileFile> makeProfileFile() { return std::make_unique<SystemProfileFile>(); }

}  // namespace platform
