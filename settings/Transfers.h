// The transfers between the engine, the settings file and a set of values. Each walks
// its rows in catalogue order and stops at the first failure the engine or the file
// reports; the sending ones check every value before the first is sent.
#pragma once

#include <string>
#include <vector>

#include "SettingValues.h"

namespace dbe {
class ConfigAccess;
}
namespace platform {
class ProfileFile;
}

namespace settings {

using Rows = std::vector<const CatalogueRow*>;

// The default a read gives for a key the settings file lacks.
inline constexpr const char* kMissingKeyValue = "ERROR";

// Reads each row's engine value and shows it before the next row is read.
void EngineToValues(dbe::ConfigAccess& config, const Rows& rows, SettingValues& values);

// Stores each row's value in the engine, after checking them all.
void ValuesToEngine(dbe::ConfigAccess& config, const Rows& rows, const SettingValues& values);

// Reads each row's key from the settings file at `path` ("ERROR" for a missing one)
// and shows it before the next row is read. Never fails.
void FileToValues(const platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  SettingValues& values);

// Writes each row's key to the settings file at `path`, after checking every value.
// A key that cannot be written stops the walk with SettingsFileError.
void ValuesToFile(platform::ProfileFile& profile, const std::string& path, const Rows& rows,
                  const SettingValues& values);

// The keys of `rows` that the settings file at `path` does not hold.
std::vector<std::string> KeysMissingFromFile(const platform::ProfileFile& profile,
                                             const std::string& path, const Rows& rows);

}  // namespace settings
