// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "AnsiText.h"
#include "MemoryProfile.h"
#include "Messages.h"
#include "StoreTarget.h"
#include "Transfers.h"
#include "ValueChecks.h"

namespace cli {
namespace {

// A set of values kept exactly as they came: what the engine or the file holds, before
// any box shows it.
class TextTable : public settings::SettingValues {
 public:
  std::string value(const settings::CatalogueRow& row) const override {
    return values_[Index(row)];
  }
  void show(const settings::CatalogueRow& row, const std::string& value) override {
    values_[Index(row)] = value;
  }

 private:
  static std::size_t Index(const settings::CatalogueRow& row) {
    return static_cast<std::size_t>(row.position - 1);  // positions count from 1
  }
  std::array<std::string, settings::kCatalogueSize> values_;
};

std::string Lines(const settings::Rows& rows, const settings::SettingValues& values,
                  bool withKeys) {
  std::string lines;
  for (const settings::CatalogueRow* row : rows) {
    if (withKeys) lines += std::string(row->key) + "=";
    lines += values.value(*row) + "\n";
  }
  return lines;
}

// A JSON string: the text (UTF-8) as it is, with quotes, backslashes and control
// characters escaped.
std::string JsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (byte < 0x20) {
      char escaped[7];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

std::string Json(const settings::Rows& rows, const settings::SettingValues& values) {
  std::string object = "{";
  for (const settings::CatalogueRow* row : rows) {
    object += (object.size() == 1 ? "\n  " : ",\n  ") + JsonString(row->key) + ": " +
              JsonString(values.value(*row));
  }
  return object + "\n}\n";
}

std::string List(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
  return command.json ? Json(rows, values) : Lines(rows, values, true);
}

std::string Get(const Command& command, CommandServices& services) {
  const settings::Rows rows{command.row};
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
  return Lines(rows, values, false);
}

// The keys, one a line, of the rows whose value the engine holds differently from
// `wanted` (the values as checked for the engine).
std::string ChangedKeys(CommandServices& services, const settings::Rows& rows,
                        const std::vector<std::string>& wanted) {
  TextTable held;
  settings::EngineToValues(services.config, rows, held);
  std::string keys;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    if (platform::toAnsi(held.value(*rows[i])) != wanted[i])
      keys += std::string(rows[i]->key) + "\n";
  }
  return keys;
}

// Every pair in the command's one engine session: all values are checked before the
// first is sent, and the session's stop stores them together or none.
std::string Set(const Command& command, CommandServices& services) {
  settings::Rows rows;
  TextTable values;
  for (const SetPair& pair : command.pairs) {
    rows.push_back(pair.row);
    values.show(*pair.row, pair.value);
  }
  const std::string changed =
      command.verbose ? ChangedKeys(services, rows, settings::EngineValues(rows, values)) : "";
  settings::ValuesToEngine(services.config, rows, values);
  return changed;
}

// The settings file's rows the engine of this platform does not hold (the other platform's
// shared-memory location) keep what the file holds, or are empty in a new file, so that
// the file has every key the window reads.
void KeepOtherPlatformKeys(const Command& command, CommandServices& services,
                           const settings::Rows& rows, settings::SettingValues& values) {
  const settings::Rows engineRows = settings::EngineTransferRows(services.isWinNT);
  settings::Rows others;
  for (const settings::CatalogueRow* row : rows)
    if (std::find(engineRows.begin(), engineRows.end(), row) == engineRows.end())
      others.push_back(row);
  settings::FileKeys held(others.size());
  if (!command.file.empty()) {
    try {
      held = settings::ReadFileKeys(services.profile, command.file, others);
    } catch (const settings::SettingsFileReadError&) {
      // a new file, or one the write then reports on
    }
  }
  for (std::size_t i = 0; i < others.size(); ++i) values.show(*others[i], held[i].value_or(""));
}

// The engine's values through the settings-file writer, with every key of the file as
// the window writes it: into the file, or into a new text for standard output.
std::string Export(const Command& command, CommandServices& services) {
  if (!command.file.empty()) RefuseStoreAsTarget(services.files, services.storePath, command.file);
  const settings::Rows rows = settings::FileTransferRows();
  settings::ValueTable values;
  KeepOtherPlatformKeys(command, services, rows, values);
  settings::EngineToValues(services.config, settings::EngineTransferRows(services.isWinNT), values);
  if (!command.file.empty()) {
    settings::ValuesToFile(services.profile, command.file, rows, values);
    return {};
  }
  MemoryProfile text;
  settings::ValuesToFile(text, "-", rows, values);
  return text.text();
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

// The file's values for the engine's rows as the file holds them; a file lacking a key
// is refused rather than sending its "ERROR".
void ReadImportFile(const Command& command, CommandServices& services, const settings::Rows& rows,
                    settings::SettingValues& values) {
  const settings::FileKeys keys = settings::ReadFileKeys(services.profile, command.file, rows);
  const std::vector<std::string> missing = settings::KeysMissing(rows, keys);
  if (!missing.empty()) {
    throw std::runtime_error(settings::FileNameText(command.file) + " lacks " + Joined(missing));
  }
  settings::FileKeysToValues(rows, keys, values);
  settings::CheckFalseTrueWords(rows, values);
}

// What Read Ini then Set Config would store, except that the file's values pass the same
// checks as `set`: a FALSE/TRUE setting's word in any letter case is stored in capitals,
// anything else is refused.
std::string Import(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  TextTable values;
  ReadImportFile(command, services, rows, values);
  const std::string changed =
      command.verbose ? ChangedKeys(services, rows, settings::EngineValues(rows, values)) : "";
  settings::ValuesToEngine(services.config, rows, values);
  return changed;
}

// A value for diff's lines: in double quotes, so that blanks at its ends show, with a
// quote or a backslash in it escaped by a backslash.
std::string Quoted(std::string_view value) {
  std::string quoted = "\"";
  for (const char c : value) {
    if (c == '"' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "\"";
}

// KEY: "engine-value" -> "file-value" for each value that import would change.
CommandOutput Diff(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  TextTable fileValues;
  ReadImportFile(command, services, rows, fileValues);
  const std::vector<std::string> wanted = settings::EngineValues(rows, fileValues);
  TextTable held;
  settings::EngineToValues(services.config, rows, held);
  CommandOutput output;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const std::string engineValue = held.value(*rows[i]);
    if (platform::toAnsi(engineValue) == wanted[i]) continue;
    output.text += std::string(rows[i]->key) + ": " + Quoted(engineValue) + " -> " +
                   Quoted(platform::fromAnsi(wanted[i])) + "\n";
    output.differences = true;
  }
  return output;
}

}  // namespace

CommandOutput RunCommand(const Command& command, CommandServices& services) {
  switch (command.kind) {
    case CommandKind::Help:
    case CommandKind::Version:
      break;  // answered before the engine is started
    case CommandKind::List:
      return {List(command, services)};
    case CommandKind::Get:
      return {Get(command, services)};
    case CommandKind::Set:
      return {Set(command, services)};
    case CommandKind::Export:
      return {Export(command, services)};
    case CommandKind::Import:
      return {Import(command, services)};
    case CommandKind::Diff:
      return Diff(command, services);
  }
  return {};
}

std::string VersionText() { return "ravelstone-cli " RAVELSTONE_VERSION "\n"; }

std::string HelpText() {
  return R"(Usage: ravelstone-cli [OPTION...] COMMAND [OPERAND...]
Views and changes the database engine's persistent configuration, and moves it
to and from a settings file, without a display.

Commands:
  list [--json]        every setting the engine holds, KEY=value (or JSON)
  get KEY              print one value
  set [-v] KEY VALUE [KEY VALUE...]
                       store the values given, all of them or none
  export [FILE|-]      the engine's values as a settings file, all 27 keys (-: output)
  import [-v] FILE|-   store a settings file's 26 values, all of them or none
  diff FILE|-          what import would change: KEY: "engine-value" -> "file-value"

Options:
  -v, --verbose        import, set: print the key of each value that changed
  -h, --help           this text
  -V, --version        the program's version
  --                   the arguments after it are operands

Exit status: 0 done (diff: no differences), 1 a failure, 2 a usage error,
3 diff found differences.

Example: copy one machine's configuration to another
  ravelstone-cli export site.INI        (on the first machine)
  ravelstone-cli diff site.INI          (on the second: what would change)
  ravelstone-cli import site.INI        (on the second)

Keys, value checks and every rule in full: man ravelstone-cli
)";
}

}  // namespace cli
