// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Any bytes as the machine registry file: every key opened gives values whose data has
// exactly the size announced, text data that ends in its NUL, and strings that stand
// whole in the file; or a RegistryFormatError that names the file and a line.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "Registry.h"

using fuzzsupport::broken;
using fuzzsupport::require;

namespace {

const std::string& registryPath() {
  static const std::string path = fuzzsupport::scratchFolder() + "/machine.reg";
  return path;
}

// A new file each time: rewriting one in place makes the file system flush it to disk
// at every close, which would slow the run down a hundredfold.
void writeFile(const std::string& path, std::string_view bytes) {
  std::remove(path.c_str());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  require(static_cast<bool>(out.flush()), "the registry file can be written", path);
}

// The input as plain text: a UTF-16LE file (byte-order mark FF FE) with the high byte of
// each character dropped, any other file as it is; enough to find the names and numbers.
std::string asciiView(std::string_view bytes) {
  if (!bytes.starts_with("\xFF\xFE")) return std::string(bytes);
  std::string text;
  for (std::size_t i = 2; i + 1 < bytes.size(); i += 2) text += bytes[i];
  return text;
}

// Every text between a pair of quotes, and every key name between "[" and "]" on a line.
struct NamesInInput {
  std::vector<std::string> keys;
  std::vector<std::string> values;
};

NamesInInput namesIn(const std::string& text) {
  constexpr std::size_t kMostNames = 8;
  NamesInInput names;
  for (std::size_t open = text.find('[');
       open != std::string::npos && names.keys.size() < kMostNames;
       open = text.find('[', open + 1)) {
    const std::size_t close = text.find_first_of("]\n", open + 1);
    if (close == std::string::npos || text[close] != ']') continue;
    names.keys.push_back(text.substr(open + 1, close - open - 1));
  }
  for (std::size_t open = text.find('"');
       open != std::string::npos && names.values.size() < kMostNames;) {
    const std::size_t close = text.find('"', open + 1);
    if (close == std::string::npos) break;
    names.values.push_back(text.substr(open + 1, close - open - 1));
    open = text.find('"', close + 1);
  }
  return names;
}

// The type numbers the file spells out as "hex(<number>):".
std::set<std::uint32_t> hexTypesIn(const std::string& text) {
  std::set<std::uint32_t> types;
  for (std::size_t at = text.find("hex("); at != std::string::npos;
       at = text.find("hex(", at + 1)) {
    const std::size_t close = text.find(')', at);
    if (close == std::string::npos) break;
    const std::string digits = text.substr(at + 4, close - at - 4);
    if (digits.empty() || digits.size() > 8 ||
        digits.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
      continue;
    }
    types.insert(static_cast<std::uint32_t>(std::stoul(digits, nullptr, 16)));
  }
  return types;
}

bool isDecimal(std::string_view text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos;
}

// "<path>:<line>: <what>", the line within the file.
void requireClearMessage(const std::string& message, std::string_view bytes) {
  const std::string prefix = registryPath() + ":";
  require(message.starts_with(prefix), "a format error names the file", message);
  const std::string_view rest = std::string_view(message).substr(prefix.size());
  const std::size_t colon = rest.find(": ");
  require(colon != std::string_view::npos && isDecimal(rest.substr(0, colon)),
          "a format error names a line", message);
  const unsigned long line = std::stoul(std::string(rest.substr(0, colon)));
  // Lines end in CR LF, LF or a lone CR: no more lines than CR and LF bytes, plus one.
  const auto lineEnds = static_cast<unsigned long>(std::count(bytes.begin(), bytes.end(), '\n') +
                                                   std::count(bytes.begin(), bytes.end(), '\r'));
  require(line >= 1 && line <= lineEnds + 1, "the line named lies within the file", message);
  require(colon + 2 < rest.size(), "a format error says what is wrong", message);
}

// What the file says, as far as the checks of a value need it.
struct FileFacts {
  std::string text;                  // the file as plain text
  std::set<std::uint32_t> hexTypes;  // the numbers of its "hex(<number>):" values
};

// How a string value stands in the file: in quotes, with "\\" and "\"" for \ and ".
std::string quotedAsInFile(std::string_view text) {
  std::string out = "\"";
  for (char c : text) {
    if (c == '\\' || c == '"') out += '\\';
    out += c;
  }
  return out + "\"";
}

bool hasHighBytes(std::string_view text) {
  return std::any_of(text.begin(), text.end(),
                     [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// A string value that did not come from "hex(1):" was written out in quotes, whole.
void checkQuotedString(const std::string& name, const std::string& data, const FileFacts& file) {
  if (file.hexTypes.count(static_cast<std::uint32_t>(platform::RegType::String)) != 0) return;
  require(data.ends_with('\0'), "a string's data ends in its terminating NUL", name);
  const std::string_view stored(data.data(), data.size() - 1);
  if (hasHighBytes(stored)) return;  // a UTF-8 file spells those differently
  require(file.text.find(quotedAsInFile(stored)) != std::string::npos,
          "a string value stands whole in the file", name + " = " + std::string(stored));
}

bool isTextType(platform::RegType type) {
  return type == platform::RegType::String || type == platform::RegType::ExpandString ||
         type == platform::RegType::MultiString;
}

bool isPlainType(platform::RegType type) {
  return type == platform::RegType::String || type == platform::RegType::Binary ||
         type == platform::RegType::DWord;
}

void checkValue(const platform::RegistryKey& key, const std::string& name, const FileFacts& file) {
  const std::set<std::uint32_t>& hexTypes = file.hexTypes;
  const std::optional<platform::RegValueInfo> info = key.valueInfo(name);
  const std::optional<platform::RegValueInfo> otherCase =
      key.valueInfo(fuzzsupport::asciiUpper(name));
  require(info.has_value() == otherCase.has_value(), "value names match regardless of case", name);
  if (!info) {
    require(!key.valueData(name, 0), "a missing value has no data", name);
    return;
  }
  require(otherCase->type == info->type && otherCase->size == info->size,
          "both spellings name one value", name);
  const std::optional<std::string> data = key.valueData(name, info->size);
  require(data.has_value(), "a value's data can be read with its own size", name);
  require(data->size() == info->size, "the data has exactly the size announced", name);
  require(!key.valueData(name, info->size + 1), "data of another size is refused", name);
  const auto type = static_cast<std::uint32_t>(info->type);
  require(isPlainType(info->type) || hexTypes.count(type) != 0,
          "the type is a known one or the file's own", name + " has type " + std::to_string(type));
  if (info->type == platform::RegType::DWord && hexTypes.count(type) == 0) {
    require(info->size == 4, "a dword value holds four bytes", name);
  }
  if (isTextType(info->type) && !data->empty()) {
    require(data->back() == '\0', "text data ends in its terminating NUL", name);
  }
  if (info->type == platform::RegType::String) checkQuotedString(name, *data, file);
}

void checkKey(const platform::Registry& registry, const std::string& keyName,
              const NamesInInput& names, const FileFacts& file) {
  const std::size_t slash = keyName.find('\\');
  const std::string root = keyName.substr(0, slash);
  const std::string path = slash == std::string::npos ? std::string() : keyName.substr(slash + 1);
  const auto key = registry.openKey(root, path);
  const auto otherCase =
      registry.openKey(fuzzsupport::asciiUpper(root), fuzzsupport::asciiUpper(path));
  require((key != nullptr) == (otherCase != nullptr), "key names match regardless of case",
          keyName);
  if (!key) return;
  for (const std::string& name : names.values) checkValue(*key, name, file);
  for (const char* name : {"", "DLLPATH", "CONFIGFILE01"}) checkValue(*key, name, file);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  writeFile(registryPath(), bytes);

  FileFacts file;
  file.text = asciiView(bytes);
  file.hexTypes = hexTypesIn(file.text);
  NamesInInput names = namesIn(file.text);
  names.keys.push_back("HKEY_LOCAL_MACHINE\\SOFTWARE\\Database Engine");
  names.keys.push_back("HKEY_LOCAL_MACHINE");

  const auto registry = platform::makeRegistryFile(registryPath());
  for (const std::string& keyName : names.keys) {
    try {
      checkKey(*registry, keyName, names, file);
    } catch (const platform::RegistryFormatError& error) {
      requireClearMessage(error.what(), bytes);
    } catch (const std::exception& error) {
      broken("only a RegistryFormatError leaves openKey", error.what());
    }
  }
  return 0;
}
