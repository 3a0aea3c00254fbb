// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A file's version information, as the version query gives it.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace platform {

struct VersionInfo {
  // Language and code-page pairs, in the order the record lists them.
  std::vector<std::pair<std::uint16_t, std::uint16_t>> translations;
  // String tables by key ("040904E4"); keys and names match regardless of case.
  std::map<std::string, std::map<std::string, std::string>> stringTables;
  std::uint32_t fileVersionMS = 0;  // major << 16 | minor
  std::uint32_t fileVersionLS = 0;  // release << 16 | build

  // The string `name` of the table `tableKey`; nothing when either is missing.
  std::optional<std::string> string(std::string_view tableKey, std::string_view name) const;
};

// Parses the text of a version record; nothing when it is not one.
std::optional<VersionInfo> parseVersionRecord(std::string_view text);

// The contents of the ELF section `name` in the file image `image`; nothing when the
// image is not ELF, has no such section, or the section lies outside the image.
std::optional<std::string_view> findElfSection(std::string_view image, std::string_view name);

class VersionQuery {
 public:
  virtual ~VersionQuery() = default;
  // The version information of the file at `path` (its name may differ in letter case
  // from the stored one); nothing when there is no such file or it carries no record.
  virtual std::optional<VersionInfo> read(const std::string& path) const = 0;
};

std::unique_ptr<VersionQuery> makeVersionQuery();

}  // namespace platform
