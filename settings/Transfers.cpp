// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Transfers.h"

#include <utility>

#include "AnsiText.h"
#include "ConfigAccess.h"
#include "Messages.h"
#include "ProfileFile.h"
#include "Utf8Text.h"
#include "ValueChecks.h"

namespace settings {
namespace {

// Moves setting texts between the engine, a settings file and a set of values, with the caller's
// row list deciding what is moved and in which order. Incoming texts are turned into UTF-8 before
// they are shown; outgoing ones are all prepared by EngineValues or FileValues before the first is
// stored. File keys are matched to rows by index, so one row list must serve from reading to
// showing, whereas an EngineReading is indexed by catalogue position.
std::string Bytes(std::string_view text) { return std::string(text); }

platform::ProfileValues ReadOnce(const platform::ProfileFile& profile, const std::string& path,
                                 const Rows& rows, platform::ProfileSource source) {
  std::vector<platform::ProfileKey> keys;
  for (const CatalogueRow* row : rows) keys.push_back({Bytes(row->section), Bytes(row->key)});
  return profile.readKeys(path, keys, source);
}

}  // namespace

// The pointer looks into reads_, so it must not be used after clear(), and a later record() for
// the row changes what it points to.
const EngineReading::Read* EngineReading::find(const CatalogueRow& row) const {
  const std::optional<Read>& read = reads_.at(static_cast<std::size_t>(row.position - 1));
  return read ? &*read : nullptr;
}

void EngineReading::record(const CatalogueRow& row, std::string held, std::string shown) {
  reads_.at(static_cast<std::size_t>(row.position - 1)) = Read{std::move(held), std::move(shown)};
}

void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values) {
  for (const CatalogueRow* row : rows)
    values.show(*row, platform::fromAnsi(config.get(Bytes(row->address))));
}

void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values,
                    EngineReading& reading) {
  // Emptied before the first get, so a failure part-way leaves no entries from an earlier reading.
  reading.clear();
  for (const CatalogueRow* row : rows) {
    std::string held = config.get(Bytes(row->address));
    values.show(*row, platform::fromAnsi(held));
    // What the row sends back untouched: a FALSE/TRUE list shows any other text as FALSE.
    ValueTable shown;
    // A scratch table applies the display rule to this row alone: a held "true" on a FALSE/TRUE
    // row becomes "FALSE" here.
    shown.show(*row, platform::fromAnsi(held));
    reading.record(*row, std::move(held), EngineValues({row}, shown).front());
  }
}

void ValuesToEngine(dbe::ConfigAccess& config, const Rows& rows, const SettingValues& values) {
  // Finishing this list first means a value refused by the check stops the transfer before any
  // set().
  const std::vector<std::string> checked = EngineValues(rows, values);
  for (std::size_t i = 0; i < rows.size(); ++i) config.set(Bytes(rows[i]->address), checked[i]);
}

FileKeys ReadFileKeys(const platform::ProfileFile& profile, const std::string& path,
                      const Rows& rows, platform::ProfileSource source) {
  FileKeys keys;
  const platform::ProfileValues read = ReadOnce(profile, path, rows, source);
  if (read.systemError != 0) throw SettingsFileReadError(path, read.systemError);
  // An absent key stays empty as an optional, distinct from a key present with empty text, which
  // KeysMissing does not report.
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

// Needs one entry in keys for each row, as the index is not checked.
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
    // The list must have full length because FileKeysToValues indexes it by row.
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
  // Tested first so that this case gets its own wording instead of a system reason.
  if (result.notRegularFile) throw SettingsFileError::NotRegularFile(path);
  if (!result.written) throw SettingsFileError(path, result.systemError);
}

}  // namespace settings
