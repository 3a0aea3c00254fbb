// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// A machine registry holding only the engine's installation record, whose values the
// tests set, and which counts the keys it hands out and gets back.
#pragma once

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "Registry.h"

namespace enginetest {

struct FakeValue {
  platform::RegType type = platform::RegType::String;
  std::string data;                         // as stored, a string's NUL included
  std::optional<std::size_t> reportedSize;  // a size the first query gives instead
};

inline FakeValue String(const std::string& text) {
  return {platform::RegType::String, text + '\0', {}};
}

class FakeRegistry : public platform::Registry {
 public:
  bool hasKey = true;
  bool malformed = false;  // the registry file cannot be parsed
  std::map<std::string, FakeValue> values;
  mutable int keysOpened = 0;
  mutable int keysClosed = 0;

  std::unique_ptr<platform::RegistryKey> openKey(std::string_view root,
                                                 std::string_view path) const override {
    if (malformed) throw platform::RegistryFormatError("machine.reg:3: unterminated string");
    const bool installationKey =
        root == "HKEY_LOCAL_MACHINE" &&
        std::ranges::equal(path, std::string_view("SOFTWARE\\Database Engine"), [](char a, char b) {
          return std::tolower(static_cast<unsigned char>(a)) ==
                 std::tolower(static_cast<unsigned char>(b));
        });
    if (!hasKey || !installationKey) return nullptr;
    ++keysOpened;
    return std::make_unique<Key>(*this);
  }

 private:
  class Key : public platform::RegistryKey {
   public:
    explicit Key(const FakeRegistry& registry) : registry_(registry) {}
    ~Key() override { ++registry_.keysClosed; }
    std::optional<platform::RegValueInfo> valueInfo(std::string_view name) const override {
      const FakeValue* value = find(name);
      if (!value) return std::nullopt;
      return platform::RegValueInfo{value->type, value->reportedSize.value_or(value->data.size())};
    }
    std::optional<std::string> valueData(std::string_view name, std::size_t size) const override {
      const FakeValue* value = find(name);
      if (!value || value->data.size() != size) return std::nullopt;
      return value->data;
    }

   private:
    const FakeValue* find(std::string_view name) const {
      const auto it = registry_.values.find(std::string(name));
      return it == registry_.values.end() ? nullptr : &it->second;
    }
    const FakeRegistry& registry_;
  };
};

}  // namespace enginetest
