// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "AnsiText.h"
#include "JsonText.h"
#include "MemoryProfile.h"
#include "Messages.h"
#include "PathAccess.h"
#include "StoreTarget.h"
#include "TerminalText.h"
#include "TextTable.h"
#include "Transfers.h"
#include "ValueChecks.h"

namespace cli {
namespace {

std::string Lines(const settings::Rows& rows, const settings::SettingValues& values, bool withKeys,
                  bool toTerminal) {
  std::string lines;
  for (const settings::CatalogueRow* row : rows) {
    if (withKeys) lines += std::string(row->key) + "=";
    const std::string value = values.value(*row);
    lines += (toTerminal ? TerminalText(value) : value) + "\n";
  }
  return lines;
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
  return command.json ? Json(rows, values) : Lines(rows, values, true, services.toTerminal);
}

std::string Get(const Command& command, CommandServices& services) {
  const settings::Rows rows{command.row};
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
  return Lines(rows, values, false, services.toTerminal);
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
  settings::CheckFalseTrueWords(rows, values);  // the same words and message as import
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
  if (!command.file.empty() && platform::makePathAccess()->isOtherThanFile(command.file)) {
    throw std::runtime_error("cannot export to " + settings::FileNameText(command.file) +
                             ": it is not a regular file; give - for standard output");
  }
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

// Each row's key under every other section of the rows: where a file that lacks a key in
// its own section may hold it by mistake.
std::vector<settings::CatalogueRow> KeysInOtherSections(const settings::Rows& rows) {
  std::vector<std::string_view> sections;
  for (const settings::CatalogueRow* row : rows)
    if (std::find(sections.begin(), sections.end(), row->section) == sections.end())
      sections.push_back(row->section);
  std::vector<settings::CatalogueRow> moved;
  for (const settings::CatalogueRow* row : rows) {
    for (const std::string_view section : sections) {
      if (section == row->section) continue;
      moved.push_back(*row);
      moved.back().section = section;
    }
  }
  return moved;
}

// "KEY", or "KEY (under [Other], not [Own])" when the file holds it in another section.
std::string MissingKeyText(const settings::CatalogueRow& row,
                           const std::vector<settings::CatalogueRow>& elsewhere,
                           const settings::FileKeys& elsewhereKeys) {
  for (std::size_t i = 0; i < elsewhere.size(); ++i) {
    if (elsewhere[i].key != row.key || !elsewhereKeys[i]) continue;
    return std::string(row.key) + " (under [" + std::string(elsewhere[i].section) + "], not [" +
           std::string(row.section) + "])";
  }
  return std::string(row.key);
}

// The file's values for the engine's rows as the file holds them; a file lacking a key
// is refused rather than sending its "ERROR". The one reading of the file also looks for
// the keys in the other sections, so that standard input serves as well.
void ReadImportFile(const Command& command, CommandServices& services, const settings::Rows& rows,
                    settings::SettingValues& values) {
  const std::vector<settings::CatalogueRow> elsewhere = KeysInOtherSections(rows);
  settings::Rows asked = rows;
  for (const settings::CatalogueRow& row : elsewhere) asked.push_back(&row);
  const settings::FileKeys read = settings::ReadFileKeys(services.profile, command.file, asked);
  const settings::FileKeys keys(read.begin(), read.begin() + static_cast<long>(rows.size()));
  const settings::FileKeys elsewhereKeys(read.begin() + static_cast<long>(rows.size()), read.end());
  std::vector<std::string> missing;
  for (std::size_t i = 0; i < rows.size(); ++i)
    if (!keys[i]) missing.push_back(MissingKeyText(*rows[i], elsewhere, elsewhereKeys));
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
  export [FILE|-]      the engine's values as a settings file (-: output)
  import [-v] FILE|-   store a settings file's 26 values, all of them or none
  diff FILE|-          what import would change:
                       KEY: "engine-value" -> "file-value"

Options:
  -v, --verbose        import, set: print the key of each value that changed
  -h, --help           this text
  -V, --version        the program's version
  --                   the arguments after it are operands
Options come before the operands; one after an operand is a usage error.

Exit status: 0 done (diff: no differences); 1 a failure (its message on standard
error; for the engine's, what the status means, its cause and what to do), a
refused value included; 2 a usage error (unknown command, option or key, wrong
number of operands); 3 diff found differences.

Example: copy one machine's configuration to another
  ravelstone-cli export site.INI        (on the first machine)
  ravelstone-cli diff site.INI          (on the second: what would change)
  ravelstone-cli import site.INI        (on the second)

Keys, value checks and every rule in full: man ravelstone-cli
)";
}

}  // namespace cli
