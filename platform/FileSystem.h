// The few file-system questions the program asks.
#pragma once

#include <memory>
#include <optional>
#include <string>

namespace platform {

// The path of the file in `folder` whose name equals `name` regardless of letter case
// (an exact match wins); nothing when there is none.
std::optional<std::string> findFileIgnoringCase(const std::string& folder, const std::string& name);

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  virtual bool fileExists(const std::string& path) const = 0;
};

std::unique_ptr<FileSystem> makeFileSystem();

}  // namespace platform
