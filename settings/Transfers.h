// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The transfers between the engine, the settings file and a set of values. Each walks
// its rows in catalogue order and stops at the first failure the engine or the file
// reports; the sending ones check every value before the first is sent.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "ProfileFile.h"
#include "SettingValues.h"

namespace dbe {
class ConfigAccess;
}

namespace settings {

using Rows = std::vector<const CatalogueRow*>;

// The default a read gives for a key the settings file lacks.
inline constexpr const char* kMissingKeyValue = "ERROR";

// What a set of values last read from the engine, row by row: the text the engine held
// and the text shown for it, both as the engine stores them. A row not read has none.
class EngineReading {
 public:
  struct Read {
    std::string held;
    std::string shown;
  };
  const Read* find(const CatalogueRow& row) const;
  void record(const CatalogueRow& row, std::string held, std::string shown);
  void clear() { reads_.fill(std::nullopt); }

 private:
  std::array<std::optional<Read>, kCatalogueSize> reads_;  // by catalogue position
};

// Reads each row's engine value and shows it before the next row is read.
void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values);

// The same, recording what each row read and showed in `reading`, which is emptied first.
void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values,
                    EngineReading& reading);

// Stores each row's value in the engine, after checking them all.
void ValuesToEngine(dbe::ConfigAccess& config, const Rows& rows, const SettingValues& values);

// Reads each row's key from one read of the settings file at `path` ("ERROR" for a
// missing one, and for every row when the file cannot be read or is not a regular file)
// and shows it before the next row is shown. Never fails, and never waits on a FIFO.
void FileToValues(const platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  SettingValues& values);

// Writes every row's key to the settings file at `path` in one replace of the file,
// after checking every value. A file that cannot be written throws SettingsFileError
// with the system's reason (or saying it is not a regular file), and has been left as
// it was.
void ValuesToFile(platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  const SettingValues& values);

// What one read of a settings file holds for `rows`, in their order: each key's text in
// UTF-8 (read as UTF-8 when the file starts with the UTF-8 byte-order mark, else as
// single-byte text, a NUL byte kept as it is), or nothing for a key the file lacks.
using FileKeys = std::vector<std::optional<std::string>>;

// Reads the settings file at `path` once; standard input as `/dev/stdin`, and by default
// a pipe or FIFO as well. Throws SettingsFileReadError ("cannot read FILE: reason") when
// the file cannot be read.
FileKeys ReadFileKeys(const platform::ProfileFile& profile, const std::string& path,
                      const Rows& rows,
                      platform::ProfileSource source = platform::ProfileSource::AnyInput);

// The keys of `rows` that `keys` (read for those rows) lacks.
std::vector<std::string> KeysMissing(const Rows& rows, const FileKeys& keys);

// Shows each row's key of `keys` (read for those rows); "ERROR" for a missing one.
void FileKeysToValues(const Rows& rows, const FileKeys& keys, SettingValues& values);

}  // namespace settings
