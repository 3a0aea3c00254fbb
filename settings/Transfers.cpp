// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Transfers.h"

#include "AnsiText.h"
#include "ConfigAccess.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "Utf8Text.h"
#include "ValueChecks.h"

namespace settings {
namespace {

std::string Bytes(std::string_view text) { return std::string(text); }

platform::ProfileValues ReadOnce(const platform::ProfileFile& profile, const std::string& path,
                                 const Rows& rows, platform::ProfileSource source) {
  std::vector<platform::ProfileKey> keys;
  for (const CatalogueRow* row : rows) keys.push_back({Bytes(row->section), Bytes(row->key)});
  return profile.readKeys(path, keys, source);
}

}  // namespace

void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values) {
  for (const CatalogueRow* row : rows)
    values.show(*row, platform::fromAnsi(config.get(Bytes(row->address))));
}

void ValuesToEngine(dbe::ConfigAccess& config, const Rows& rows, const SettingValues& values) {
  const std::vector<std::string> checked = EngineValues(rows, values);
  for (std::size_t i = 0; i < rows.size(); ++i) config.set(Bytes(rows[i]->address), checked[i]);
}

FileKeys ReadFileKeys(const platform::ProfileFile& profile, const std::string& path,
                      const Rows& rows, platform::ProfileSource source) {
  FileKeys keys;
  const platform::ProfileValues read = ReadOnce(profile, path, rows, source);
  if (read.systemError != 0) throw SettingsFileReadError(path, read.systemError);
  for (const std::optional<std::string>& value : read.values) {
    if (!value)
      keys.emplace_back();
    else
      keys.emplace_back(read.utf8 ? platform::ValidUtf8(*value) : platform::fromAnsi(*value));
  }
  return keys;
}

std::vector<std::string> KeysMissing(const Rows& rows, const FileKeys& keys) {
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (!keys[i]) missing.push_back(Bytes(rows[i]->key));
  }
  return missing;
}

void FileKeysToValues(const Rows& rows, const FileKeys& keys, SettingValues& values) {
  for (std::size_t i = 0; i < rows.size(); ++i)
    values.show(*rows[i], keys[i].value_or(kMissingKeyValue));
}

void FileToValues(const platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  SettingValues& values) {
  FileKeys keys;
  try {
    keys = ReadFileKeys(profile, path, rows, platform::ProfileSource::RegularFile);
  } catch (const SettingsFileReadError&) {
    keys.assign(rows.size(), std::nullopt);  // an unreadable file reads as an empty one
  }
  FileKeysToValues(rows, keys, values);
}

void ValuesToFile(platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  const SettingValues& values) {
  const std::vector<std::string> checked = FileValues(rows, values);
  std::vector<platform::ProfileEntry> entries;
  for (std::size_t i = 0; i < rows.size(); ++i)
    entries.push_back({Bytes(rows[i]->section), Bytes(rows[i]->key), checked[i]});
  const platform::ProfileWriteResult result = profile.writeEntries(path, entries);
  if (result.notRegularFile) throw SettingsFileError::NotRegularFile(path);
  if (!result.written) throw SettingsFileError(path, result.systemError);
}

}  // namespace settings
