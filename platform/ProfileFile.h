// Profile (INI) files, with the behaviour of the Windows profile functions.
#pragma once

#include <memory>
#include <string>

namespace platform {

class ProfileFile {
 public:
  virtual ~ProfileFile() = default;
  // The value of `key` in `section` of the file at `path`, or `defaultValue` when the
  // file, the section or the key is missing or the file cannot be read. Never fails.
  // At most 2047 characters are returned.
  virtual std::string readString(const std::string& path, const std::string& section,
                                 const std::string& key, const std::string& defaultValue) const = 0;
  // Sets `key` in `section` to `value`, creating the file, section or key as needed and
  // leaving every other line as it was. The file is replaced atomically. False when the
  // file or its folder cannot be written; the file is then unchanged.
  virtual bool writeString(const std::string& path, const std::string& section,
                           const std::string& key, const std::string& value) = 0;
};

std::unique_ptr<ProfileFile> makeProfileFile();

}  // namespace platform
