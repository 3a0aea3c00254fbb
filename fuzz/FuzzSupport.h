// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// What the fuzz targets share: stopping on a broken rule so that libFuzzer keeps the
// input, a scratch folder of the process's own, and small text helpers.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzzsupport {

// `text` with every byte outside printable ASCII written as \xNN.
inline std::string escaped(std::string_view text) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte >= 0x20 && byte < 0x7F) {
      out += c;
    } else {
      char code[5];
      std::snprintf(code, sizeof code, "\\x%02X", static_cast<unsigned>(byte));
      out += code;
    }
  }
  return out;
}

// Reports the broken rule and ends the process the way libFuzzer records as a crash.
[[noreturn]] inline void broken(std::string_view rule, std::string_view detail = {}) {
  std::fprintf(stderr, "\n*** broken rule: %.*s\n", static_cast<int>(rule.size()), rule.data());
  if (!detail.empty()) std::fprintf(stderr, "*** detail: %s\n", escaped(detail).c_str());
  std::fflush(stderr);
  std::abort();
}

inline void require(bool holds, std::string_view rule, std::string_view detail = {}) {
  if (!holds) broken(rule, detail);
}

// A folder made for this process under the temporary folder ($TMPDIR), removed at a
// normal exit. After a crash it stays behind; scripts/fuzz.sh runs with TMPDIR set to
// a folder it removes itself.
class ScratchFolder {
 public:
  ScratchFolder() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ravelstone-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) broken("a scratch folder can be made", pattern);
    path_ = pattern;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;

  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

inline const std::string& scratchFolder() {
  static const ScratchFolder folder;
  return folder.path();
}

// The input cut at each `separator`; always at least `minimumParts` parts (the missing
// ones empty), the last part keeping any further separators.
inline std::vector<std::string> splitInput(const std::uint8_t* data, std::size_t size,
                                           char separator, std::size_t minimumParts) {
  std::vector<std::string> parts;
  std::string_view rest(reinterpret_cast<const char*>(data), size);
  while (parts.size() + 1 < minimumParts) {
    const std::size_t at = rest.find(separator);
    if (at == std::string_view::npos) break;
    parts.emplace_back(rest.substr(0, at));
    rest.remove_prefix(at + 1);
  }
  parts.emplace_back(rest);
  parts.resize(std::max(parts.size(), minimumParts));
  return parts;
}

inline char asciiUpper(char c) {
  return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

inline std::string asciiUpper(std::string_view text) {
  std::string upper(text);
  for (char& c : upper) c = asciiUpper(c);
  return upper;
}

inline bool equalsIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return asciiUpper(a) == asciiUpper(b);
}

inline bool isBlank(char c) { return c == ' ' || c == '\t'; }

inline std::string_view trimBlanks(std::string_view text) {
  while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace fuzzsupport
