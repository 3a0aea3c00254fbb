#include "ValueChecks.h"

#include "AnsiText.h"
#include "Exceptions.h"
#include "bcDBEinit.h"

namespace settings {
namespace {

[[noreturn]] void Refuse(const CatalogueRow& row, const std::string& reason) {
  // The name is plain ASCII, so it is single-byte text as it stands.
  throw dbe::EDatabaseError("The value of " + SettingName(row).toStdString() + " " + reason);
}

std::string SingleByteValue(const CatalogueRow& row, const QString& value) {
  std::optional<std::string> bytes = platform::toAnsi(value);
  if (!bytes) Refuse(row, "holds a character that cannot be stored as single-byte text");
  return std::move(*bytes);
}

// Checks every row's value with `check` before any is given back.
template <typename Check>
std::vector<std::string> CheckedValues(const std::vector<const CatalogueRow*>& rows,
                                       const SettingValues& values, Check check) {
  std::vector<std::string> checked;
  checked.reserve(rows.size());
  for (const CatalogueRow* row : rows) {
    std::string bytes = SingleByteValue(*row, values.value(*row));
    check(*row, bytes);
    checked.push_back(std::move(bytes));
  }
  return checked;
}

}  // namespace

std::vector<std::string> EngineValues(const std::vector<const CatalogueRow*>& rows,
                                      const SettingValues& values) {
  return CheckedValues(rows, values, [](const CatalogueRow& row, const std::string& bytes) {
    if (bytes.size() > dbe::kMaxValueLength)
      Refuse(row, "is longer than " + std::to_string(dbe::kMaxValueLength) + " characters");
  });
}

std::vector<std::string> FileValues(const std::vector<const CatalogueRow*>& rows,
                                    const SettingValues& values) {
  return CheckedValues(rows, values, [](const CatalogueRow& row, const std::string& bytes) {
    // The file's reader ends a line at either character, so neither can be kept.
    if (bytes.find_first_of("\r\n") != std::string::npos) Refuse(row, "holds a line break");
  });
}

}  // namespace settings
