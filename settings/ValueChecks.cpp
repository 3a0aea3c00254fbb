// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "ValueChecks.h"

#include "AsciiText.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "bcDBEinit.h"

namespace settings {
namespace {

[[noreturn]] void Refuse(const CatalogueRow& row, const std::string& reason) {
  // The name is plain ASCII, so it is single-byte text as it stands.
  const std::string separator = reason.starts_with(",") ? "" : " ";
  throw dbe::EDatabaseError("The value of " + SettingName(row) + separator + reason);
}

std::string SingleByteValue(const CatalogueRow& row, const std::string& value) {
  std::optional<std::string> bytes = platform::toAnsi(value);
  if (!bytes) Refuse(row, "holds a character that cannot be stored as single-byte text");
  return std::move(*bytes);
}

// What every value must be wherever it goes: the engine keeps single-byte text, the file's
// reader ends a line at either line-break character, and a NUL would end the value early
// in the engine and in the file alike.
std::string CommonChecks(const CatalogueRow& row, const std::string& value) {
  std::string bytes = SingleByteValue(row, value);
  if (bytes.find_first_of("\r\n") != std::string::npos) Refuse(row, "holds a line break");
  if (bytes.find('\0') != std::string::npos) Refuse(row, "holds a NUL character");
  return bytes;
}

[[noreturn]] void RefuseFalseTrue(const CatalogueRow& row, const std::string& bytes) {
  // The key too, when the setting's name differs from it: the value came in under it.
  const std::string key(row.key);
  const bool keyNamed = SettingName(row).starts_with(key + " (");
  const std::string reason = "is '" + bytes + "', not FALSE or TRUE";
  Refuse(row, keyNamed ? reason : ", key " + key + ", " + reason);
}

// A FALSE/TRUE setting's value as the engine stores it: one of the two words, in capitals.
// The empty text is what the window's list sends when no transfer has filled it.
void CheckFalseTrue(const CatalogueRow& row, std::string& bytes) {
  if (row.kind != ControlKind::FalseTrueBox || bytes.empty()) return;
  // Only ASCII makes a word, so the single-byte text reads as it stands.
  std::optional<std::string> word = FalseTrueWord(bytes);
  if (!word) RefuseFalseTrue(row, bytes);
  bytes = std::move(*word);
}

// Checks every row's value with `check` before any is given back.
template <typename Check>
std::vector<std::string> CheckedValues(const std::vector<const CatalogueRow*>& rows,
                                       const SettingValues& values, Check check) {
  std::vector<std::string> checked;
  checked.reserve(rows.size());
  for (const CatalogueRow* row : rows) {
    std::string bytes = CommonChecks(*row, values.value(*row));
    check(*row, bytes);
    checked.push_back(std::move(bytes));
  }
  return checked;
}

}  // namespace

std::optional<std::string> FalseTrueWord(const std::string& text) {
  // ASCII letter case only: no other letter stands for one of the two words.
  std::string upper = text;
  for (char& c : upper) {
    if (static_cast<unsigned char>(c) > 0x7F) return std::nullopt;
    c = platform::asciiUpper(c);
  }
  if (upper == "FALSE" || upper == "TRUE") return upper;
  return std::nullopt;
}

void CheckFalseTrueWords(const std::vector<const CatalogueRow*>& rows,
                         const SettingValues& values) {
  for (const CatalogueRow* row : rows) {
    if (row->kind != ControlKind::FalseTrueBox) continue;
    const std::string value = values.value(*row);
    if (!FalseTrueWord(value)) RefuseFalseTrue(*row, SingleByteValue(*row, value));
  }
}

std::vector<std::string> EngineValues(const std::vector<const CatalogueRow*>& rows,
                                      const SettingValues& values) {
  return CheckedValues(rows, values, [](const CatalogueRow& row, std::string& bytes) {
    CheckFalseTrue(row, bytes);
    if (bytes.size() > dbe::kMaxValueLength)
      Refuse(row, "is longer than " + std::to_string(dbe::kMaxValueLength) + " characters");
  });
}

std::vector<std::string> FileValues(const std::vector<const CatalogueRow*>& rows,
                                    const SettingValues& values) {
  return CheckedValues(rows, values, [](const CatalogueRow&, std::string&) {});
}

}  // namespace settings
