// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "VersionText.h"

#include <cstdio>

namespace editor {
namespace {

// A pair whose halves are both zero ends up with the same key as an empty list, since 1033 is
// 0x0409 and 1252 is 0x04E4.
constexpr std::uint16_t kUsEnglish = 1033;
constexpr std::uint16_t kWesternCodePage = 1252;

std::string FixedVersionText(std::uint32_t ms, std::uint32_t ls) {
  char text[32];
  std::snprintf(text, sizeof text, "%u.%u.%u.%u", unsigned{ms >> 16}, unsigned{ms & 0xFFFFu},
                unsigned{ls >> 16}, unsigned{ls & 0xFFFFu});
  return text;
}

}  // namespace

std::string StringTableKey(const platform::VersionInfo& info) {
  if (info.translations.empty()) return "040904E4";
  auto [language, codePage] = info.translations.front();
  if (language == 0) language = kUsEnglish;
  if (codePage == 0) codePage = kWesternCodePage;
  char key[16];
  std::snprintf(key, sizeof key, "%.4X%.4X", unsigned{language}, unsigned{codePage});
  return key;
}

std::string FileVersionText(const platform::VersionInfo& info) {
  const std::optional<std::string> stored = info.string(StringTableKey(info), "FileVersion");
  if (stored && !stored->empty()) return *stored;
  return FixedVersionText(info.fileVersionMS, info.fileVersionLS);
}

std::string FileVersionText(const std::optional<platform::VersionInfo>& info) {
  return info ? FileVersionText(*info) : std::string();
}

}  // namespace editor
