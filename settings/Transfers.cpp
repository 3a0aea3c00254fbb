#include "Transfers.h"

#include "AnsiText.h"
#include "ConfigAccess.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "ValueChecks.h"

namespace settings {
namespace {

std::string Bytes(std::string_view text) { return std::string(text); }

// A default no file can hold: the reader ends every value at a line break.
constexpr const char* kAbsentKey = "\n";

}  // namespace

void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values) {
  for (const CatalogueRow* row : rows)
    values.show(*row, platform::fromAnsi(config.get(Bytes(row->address))));
}

void ValuesToEngine(dbe::ConfigAccess& config, const Rows& rows, const SettingValues& values) {
  const std::vector<std::string> checked = EngineValues(rows, values);
  for (std::size_t i = 0; i < rows.size(); ++i) config.set(Bytes(rows[i]->address), checked[i]);
}

void FileToValues(const platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  SettingValues& values) {
  for (const CatalogueRow* row : rows) {
    values.show(*row, platform::fromAnsi(profile.readString(path, Bytes(row->section),
                                                            Bytes(row->key), kMissingKeyValue)));
  }
}

void ValuesToFile(platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  const SettingValues& values) {
  const std::vector<std::string> checked = FileValues(rows, values);
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!profile.writeString(path, Bytes(rows[i]->section), Bytes(rows[i]->key), checked[i]))
      throw SettingsFileError(path);
  }
}

std::vector<std::string> KeysMissingFromFile(const platform::ProfileFile& profile,
                                             const std::string& path, const Rows& rows) {
  std::vector<std::string> missing;
  for (const CatalogueRow* row : rows) {
    if (profile.readString(path, Bytes(row->section), Bytes(row->key), kAbsentKey) == kAbsentKey)
      missing.push_back(Bytes(row->key));
  }
  return missing;
}

}  // namespace settings
