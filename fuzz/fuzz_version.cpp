// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Any bytes as a program file and as version record text: the section lookup gives
// nothing or a view lying wholly inside the image, and a record that parses gives the
// same record again when written out and parsed once more.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>

#include "FuzzSupport.h"
#include "VersionInfo.h"
#include "VersionRecord.h"

using fuzzsupport::require;

namespace {

void checkSection(std::string_view image, std::string_view name) {
  const std::optional<std::string_view> section = platform::findElfSection(image, name);
  if (!section) return;
  const char* begin = image.data();
  const char* end = image.data() + image.size();
  require(section->data() >= begin &&
              section->size() <= static_cast<std::size_t>(end - section->data()),
          "a section found lies wholly inside the image", name);
}

std::string hex4(std::uint16_t number) {
  char text[5];
  std::snprintf(text, sizeof text, "%04X", static_cast<unsigned>(number));
  return text;
}

// The record written out in its own format. Every line ends in CR LF, so that a value
// that itself ends in a CR keeps it when read again.
std::string recordText(const platform::VersionInfo& info) {
  std::string text = RAVELSTONE_VERSION_MAGIC "\r\n";
  text += "FIXED " + std::to_string(info.fileVersionMS >> 16) + "." +
          std::to_string(info.fileVersionMS & 0xFFFF) + "." +
          std::to_string(info.fileVersionLS >> 16) + "." +
          std::to_string(info.fileVersionLS & 0xFFFF) + "\r\n";
  for (const auto& [language, codePage] : info.translations) {
    text += "TRANSLATION " + hex4(language) + " " + hex4(codePage) + "\r\n";
  }
  for (const auto& [tableKey, strings] : info.stringTables) {
    for (const auto& [name, value] : strings)
      text += "STRING " + tableKey + " " + name + "=" + value + "\r\n";
  }
  return text;
}

bool sameRecord(const platform::VersionInfo& a, const platform::VersionInfo& b) {
  return a.translations == b.translations && a.stringTables == b.stringTables &&
         a.fileVersionMS == b.fileVersionMS && a.fileVersionLS == b.fileVersionLS;
}

void checkRecord(std::string_view text) {
  const std::optional<platform::VersionInfo> info = platform::parseVersionRecord(text);
  if (!info) return;
  require(text.starts_with(RAVELSTONE_VERSION_MAGIC), "a record starts with its magic line");
  for (const auto& [tableKey, strings] : info->stringTables) {
    require(!tableKey.empty() && tableKey.find_first_of(" \n") == std::string::npos,
            "a table key is one word", tableKey);
    for (const auto& [name, value] : strings) {
      require(!name.empty() && name.find_first_of("=\n") == std::string::npos,
              "a string name is one name", name);
      require(value.find('\n') == std::string::npos, "a string value is one line", value);
      require(
          info->string(fuzzsupport::asciiUpper(tableKey), fuzzsupport::asciiUpper(name)) == value,
          "strings are found regardless of case", name);
    }
  }
  const std::string again = recordText(*info);
  const std::optional<platform::VersionInfo> reparsed = platform::parseVersionRecord(again);
  require(reparsed && sameRecord(*info, *reparsed), "a record written out parses to itself", again);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);

  for (std::string_view name :
       {std::string_view(RAVELSTONE_VERSION_SECTION), std::string_view(".shstrtab"),
        std::string_view(".text"), std::string_view()}) {
    checkSection(bytes, name);
  }
  // As the version query reads a program file: the record's text ends at its first NUL.
  if (const auto section = platform::findElfSection(bytes, RAVELSTONE_VERSION_SECTION)) {
    checkRecord(section->substr(0, section->find('\0')));
  }
  checkRecord(bytes);
  return 0;
}
