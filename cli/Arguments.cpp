// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Arguments.h"

#include <algorithm>
#include <map>
#include <optional>

#include "ProfileFile.h"
#include "Utf8Text.h"

namespace cli {
namespace {

constexpr const char* kStandardInput = platform::kStandardInputPath;

enum class Option { None, Verbose, Json };

constexpr std::size_t kAnyNumber = static_cast<std::size_t>(-1);

struct CommandShape {
  CommandKind kind;
  std::size_t minOperands;
  std::size_t maxOperands;
  Option option;  // the one option the command takes
};

const std::map<std::string, CommandShape>& Commands() {
  static const std::map<std::string, CommandShape> commands = {
      {"list", {CommandKind::List, 0, 0, Option::Json}},
      {"get", {CommandKind::Get, 1, 1, Option::None}},
      {"set", {CommandKind::Set, 2, kAnyNumber, Option::Verbose}},
      {"export", {CommandKind::Export, 0, 1, Option::None}},
      {"import", {CommandKind::Import, 1, 1, Option::Verbose}},
      {"diff", {CommandKind::Diff, 1, 1, Option::None}},
  };
  return commands;
}

// The options every command takes, and those of one command.
const std::map<std::string, CommandKind>& AnswerOptions() {
  static const std::map<std::string, CommandKind> options = {
      {"-h", CommandKind::Help},
      {"--help", CommandKind::Help},
      {"-V", CommandKind::Version},
      {"--version", CommandKind::Version},
  };
  return options;
}

Option CommandOption(const std::string& argument) {
  if (argument == "-v" || argument == "--verbose") return Option::Verbose;
  if (argument == "--json") return Option::Json;
  return Option::None;
}

// An argument that reads as an option: a "-" alone is an operand (standard input or
// output).
bool LooksLikeOption(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-';
}

// The arguments split at the first "--": options before it, operands after it and every
// argument before it that is not an option. An option after an operand is refused rather
// than answered or applied: "set AMSTRING -h" may mean the value "-h", which "--" makes
// plain.
struct SplitArguments {
  std::vector<std::string> options;
  std::vector<std::string> words;  // the command's name first, then its operands
};

SplitArguments Split(const std::vector<std::string>& arguments) {
  SplitArguments split;
  bool optionsEnded = false;
  for (const std::string& argument : arguments) {
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && LooksLikeOption(argument)) {
      if (split.words.size() > 1)
        throw UsageError("option '" + argument + "' after the operand '" + split.words.back() +
                         "'; options come before the operands, and a value starting with '-' "
                         "after '--'");
      split.options.push_back(argument);
    } else {
      split.words.push_back(argument);
    }
  }
  return split;
}

std::string OperandCount(std::size_t count) {
  return count == 1 ? "1 operand" : std::to_string(count) + " operands";
}

void CheckOperandCount(const std::string& name, const CommandShape& shape, std::size_t count) {
  if (shape.maxOperands == kAnyNumber) {
    // set: KEY VALUE pairs
    if (count >= shape.minOperands && count % 2 == 0) return;
    throw UsageError("'" + name + "' takes KEY VALUE pairs, not " + OperandCount(count));
  }
  if (count >= shape.minOperands && count <= shape.maxOperands) return;
  const std::string wanted =
      shape.minOperands == shape.maxOperands
          ? OperandCount(shape.minOperands)
          : OperandCount(shape.minOperands) + " or " + std::to_string(shape.maxOperands);
  throw UsageError("'" + name + "' takes " + wanted + ", not " + std::to_string(count));
}

std::string Keys(const std::vector<const settings::CatalogueRow*>& rows) {
  std::string keys;
  for (const settings::CatalogueRow* row : rows)
    keys += (keys.empty() ? "" : ", ") + std::string(row->key);
  return keys;
}

// The engine row of a settings-file key; the other platform's shared-memory key is no
// engine key here.
const settings::CatalogueRow& EngineRow(const std::string& key, bool isWinNT) {
  const std::vector<const settings::CatalogueRow*> engineRows =
      settings::EngineTransferRows(isWinNT);
  const settings::CatalogueRow* row = settings::FindByKey(key);
  if (row == nullptr)
    throw UsageError("unknown key '" + key + "'; the keys are " + Keys(engineRows));
  if (std::find(engineRows.begin(), engineRows.end(), row) != engineRows.end()) return *row;
  // Only the shared-memory rows are tied to a platform; the engine's own one shares
  // the address.
  std::string ownKey;
  for (const settings::CatalogueRow* candidate : engineRows)
    if (candidate->address == row->address) ownKey = std::string(candidate->key);
  throw UsageError("'" + std::string(row->key) + "' is the shared-memory location of the " +
                   std::string(row->subheading) + " platform; the engine on this platform keeps " +
                   ownKey);
}

// The KEY VALUE pairs of set, every key checked before any value is stored; a key given
// twice (in any letter case) is refused, as neither value could be said to win. The
// values are checked with their other rules, as import checks a file's values.
std::vector<SetPair> SetPairs(const std::vector<std::string>& operands, bool isWinNT) {
  std::vector<SetPair> pairs;
  for (std::size_t i = 0; i + 1 < operands.size(); i += 2) {
    SetPair pair{&EngineRow(operands[i], isWinNT), platform::ValidUtf8(operands[i + 1])};
    for (const SetPair& earlier : pairs)
      if (earlier.row == pair.row)
        throw UsageError("key '" + std::string(pair.row->key) + "' given twice");
    pairs.push_back(std::move(pair));
  }
  return pairs;
}

// Help or version when any option asks for it, the first one asked winning.
std::optional<CommandKind> AnswerAskedFor(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    const auto answer = AnswerOptions().find(option);
    if (answer != AnswerOptions().end()) return answer->second;
  }
  return std::nullopt;
}

// An option that no command takes; short options are not combined ("-vV" is one unknown
// option), so each is named as it was given.
void RefuseUnknownOptions(const std::vector<std::string>& options) {
  for (const std::string& option : options) {
    if (AnswerOptions().contains(option) || CommandOption(option) != Option::None) continue;
    const bool combined = option.size() > 2 && option[1] != '-';
    throw UsageError("unknown option '" + option + "'" +
                     (combined ? " (short options are given one at a time)" : ""));
  }
}

void ApplyOptions(const std::string& name, const CommandShape& shape,
                  const std::vector<std::string>& options, Command& command) {
  for (const std::string& option : options) {
    const Option given = CommandOption(option);
    if (given == Option::None) throw UsageError("unknown option '" + option + "'");
    if (given != shape.option) throw UsageError("'" + name + "' takes no option '" + option + "'");
    if (given == Option::Verbose) command.verbose = true;
    if (given == Option::Json) command.json = true;
  }
}

}  // namespace

Command ParseArguments(const std::vector<std::string>& arguments, bool isWinNT) {
  const SplitArguments split = Split(arguments);
  Command command;
  if (const std::optional<CommandKind> answer = AnswerAskedFor(split.options)) {
    command.kind = *answer;
    return command;
  }
  RefuseUnknownOptions(split.options);
  if (split.words.empty()) throw UsageError("no command given");
  const std::string& name = split.words[0];
  const auto shape = Commands().find(name);
  if (shape == Commands().end()) throw UsageError("unknown command '" + name + "'");
  ApplyOptions(name, shape->second, split.options, command);
  const std::vector<std::string> operands(split.words.begin() + 1, split.words.end());
  CheckOperandCount(name, shape->second, operands.size());

  command.kind = shape->second.kind;
  switch (command.kind) {
    case CommandKind::Get:
      command.row = &EngineRow(operands[0], isWinNT);
      break;
    case CommandKind::Set:
      command.pairs = SetPairs(operands, isWinNT);
      break;
    case CommandKind::Export:
      if (!operands.empty() && operands[0] != "-") command.file = operands[0];
      break;
    case CommandKind::Import:
    case CommandKind::Diff:
      command.file = operands[0] == "-" ? kStandardInput : operands[0];
      break;
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::List:
      break;
  }
  return command;
}

}  // namespace cli
