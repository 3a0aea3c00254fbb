// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Commands.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <stdexcept>

#include "AnsiText.h"
#include "Changes.h"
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
    lines += (toTerminal ? PersonText(value) : value) + "\n";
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

// What set and import answer: with -v the keys changed, one a line; with --json one
// object with whether a session was stored, each value changed, and the history
// session's id.
std::string ChangeAnswer(const Command& command, const settings::ChangeOutcome& outcome) {
  if (command.json) {
    std::string changed;
    for (const settings::ValueChange& change : outcome.changed) {
      changed += std::string(changed.empty() ? "" : ", ") +
                 "{\"key\": " + JsonString(change.row->key) +
                 ", \"old\": " + JsonString(platform::fromAnsi(change.before)) +
                 ", \"new\": " + JsonString(platform::fromAnsi(change.after)) + "}";
    }
    return std::string("{\"stored\": ") + (outcome.stored ? "true" : "false") + ", \"changed\": [" +
           changed +
           "], \"session\": " + (outcome.session ? std::to_string(*outcome.session) : "null") +
           "}\n";
  }
  std::string keys;
  if (command.verbose)
    for (const settings::ValueChange& change : outcome.changed)
      keys += std::string(change.row->key) + "\n";
  return keys;
}

settings::ChangeOptions OptionsOf(const Command& command) {
  settings::ChangeOptions options;
  for (const SetPair& pair : command.expected) options.expected.push_back({pair.row, pair.value});
  options.checkOnly = command.check;
  options.findSession = command.json;
  return options;
}

}  // namespace

CommandOutput RunList(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  settings::ValueTable values;
  settings::ReadValues(services.engine, rows, values);
  return {command.json ? Json(rows, values) : Lines(rows, values, true, services.toTerminal)};
}

CommandOutput RunGet(const Command& command, CommandServices& services) {
  const settings::Rows rows{command.row};
  settings::ValueTable values;
  settings::ReadValues(services.engine, rows, values);
  return {Lines(rows, values, false, services.toTerminal)};
}

// Every pair in one engine session: all values are checked before the first is sent,
// and the session's stop stores them together or none.
CommandOutput RunSet(const Command& command, CommandServices& services) {
  settings::Rows rows;
  TextTable values;
  for (const SetPair& pair : command.pairs) {
    rows.push_back(pair.row);
    values.show(*pair.row, pair.value);
  }
  const settings::ChangeOutcome outcome =
      settings::ChangeValues(services.engine, rows, values, OptionsOf(command));
  return {ChangeAnswer(command, outcome), false, outcome.stored};
}

namespace {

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
  const settings::Rows rows = settings::FileTransferRows();
  settings::ValueTable values;
  KeepOtherPlatformKeys(command, services, rows, values);
  // The engine first: a store it does not take as its own is its own failure.
  settings::ReadValues(services.engine, settings::EngineTransferRows(services.isWinNT), values);
  if (!command.file.empty()) RefuseStoreAsTarget(services.files, services.storePath, command.file);
  if (!command.file.empty()) {
    settings::ValuesToFile(services.profile, command.file, rows, values);
    return {};
  }
  MemoryProfile text;
  settings::ValuesToFile(text, "-", rows, values);
  // The file's bytes, except on a terminal, where a value cannot command it.
  return services.toTerminal ? MessageForTerminal(text.text()) : text.text();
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

}  // namespace

CommandOutput RunExport(const Command& command, CommandServices& services) {
  return {Export(command, services)};
}

// What Read Ini then Set Config would store, except that the file's values pass the same
// checks as `set`: a FALSE/TRUE setting's word in any letter case is stored in capitals,
// anything else is refused.
CommandOutput RunImport(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  TextTable values;
  ReadImportFile(command, services, rows, values);
  const settings::ChangeOutcome outcome =
      settings::ChangeValues(services.engine, rows, values, OptionsOf(command));
  return {ChangeAnswer(command, outcome), false, outcome.stored};
}

// KEY: "engine-value" -> "file-value" for each value that import would change: import's
// own change, checked and stored nothing.
CommandOutput RunDiff(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  TextTable fileValues;
  ReadImportFile(command, services, rows, fileValues);
  settings::ChangeOptions checkOnly;
  checkOnly.checkOnly = true;
  const settings::ChangeOutcome outcome =
      settings::ChangeValues(services.engine, rows, fileValues, checkOnly);
  CommandOutput output;
  output.differences = !outcome.changed.empty();
  if (command.json) {
    std::string changes;
    for (const settings::ValueChange& change : outcome.changed) {
      changes += std::string(changes.empty() ? "" : ", ") +
                 "{\"key\": " + JsonString(change.row->key) +
                 ", \"engine\": " + JsonString(platform::fromAnsi(change.before)) +
                 ", \"file\": " + JsonString(platform::fromAnsi(change.after)) + "}";
    }
    output.text = "{\"changes\": [" + changes + "]}\n";
    return output;
  }
  for (const settings::ValueChange& change : outcome.changed) {
    output.text += std::string(change.row->key) + ": " +
                   PersonText(platform::fromAnsi(change.before), true) + " -> " +
                   PersonText(platform::fromAnsi(change.after), true) + "\n";
  }
  return output;
}

std::string VersionText() { return "ravelstone-cli " RAVELSTONE_VERSION "\n"; }

}  // namespace cli
