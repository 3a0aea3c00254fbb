// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Arguments.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "CommandTable.h"
#include "ProfileFile.h"
#include "Utf8Text.h"

namespace cli {
namespace {

constexpr const char* kStandardInput = platform::kStandardInputPath;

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

// An argument that reads as an option: a "-" alone is an operand (standard input or
// output).
bool LooksLikeOption(const std::string& argument) {
  return argument.size() > 1 && argument[0] == '-';
}

// One option as given, with its argument when it takes one.
struct GivenOption {
  std::string spelling;
  std::string argument;
};

// The arguments split at the first "--": options before it, operands after it and every
// argument before it that is not an option. An option that takes an argument takes the
// next one, whatever it is. An option after an operand is refused rather than answered or
// applied: "set AMSTRING -h" may mean the value "-h", which "--" makes plain.
struct SplitArguments {
  std::vector<GivenOption> options;
  std::vector<std::string> words;  // the command's name first, then its operands
};

SplitArguments Split(const std::vector<std::string>& arguments) {
  SplitArguments split;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && LooksLikeOption(argument)) {
      if (split.words.size() > 1)
        throw UsageError("option '" + argument + "' after the operand '" + split.words.back() +
                         "'; options come before the operands, and a value starting with '-' "
                         "after '--'");
      const OptionSpec* option = FindOption(argument);
      if (option != nullptr && option->argument != nullptr) {
        if (i + 1 == arguments.size())
          throw UsageError("option '" + argument + "' needs " + option->argument);
        split.options.push_back({argument, arguments[++i]});
      } else {
        split.options.push_back({argument, {}});
      }
    } else {
      split.words.push_back(argument);
    }
  }
  return split;
}

std::string OperandCount(std::size_t count) {
  return count == 1 ? "1 operand" : std::to_string(count) + " operands";
}

void CheckOperandCount(const CommandSpec& command, std::size_t count) {
  const std::string name = command.name;
  if (command.maxOperands == kAnyNumber) {
    // set: KEY VALUE pairs
    if (count >= command.minOperands && count % 2 == 0) return;
    throw UsageError("'" + name + "' takes KEY VALUE pairs, not " + OperandCount(count));
  }
  if (count >= command.minOperands && count <= command.maxOperands) return;
  const std::string wanted =
      command.minOperands == command.maxOperands
          ? OperandCount(command.minOperands)
          : OperandCount(command.minOperands) + " or " + std::to_string(command.maxOperands);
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
std::optional<CommandKind> AnswerAskedFor(const std::vector<GivenOption>& options) {
  for (const GivenOption& option : options) {
    const auto answer = AnswerOptions().find(option.spelling);
    if (answer != AnswerOptions().end()) return answer->second;
  }
  return std::nullopt;
}

// An option that no command takes; short options are not combined ("-vV" is one unknown
// option), so each is named as it was given.
void RefuseUnknownOptions(const std::vector<GivenOption>& options) {
  for (const GivenOption& given : options) {
    const std::string& option = given.spelling;
    if (AnswerOptions().contains(option) || FindOption(option) != nullptr) continue;
    const bool combined = option.size() > 2 && option[1] != '-';
    throw UsageError("unknown option '" + option + "'" +
                     (combined ? " (short options are given one at a time)" : ""));
  }
}

std::int64_t PositiveNumber(const std::string& text, const std::string& what) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number <= 0)
    throw UsageError(what + " takes a positive number, not '" + text + "'");
  return number;
}

// --expect KEY=VALUE: the key checked as set's keys are; each key once.
SetPair Expectation(const std::string& text, bool isWinNT, const std::vector<SetPair>& earlier) {
  const std::size_t equals = text.find('=');
  if (equals == std::string::npos)
    throw UsageError("'--expect' takes KEY=VALUE, not '" + text + "'");
  SetPair pair{&EngineRow(text.substr(0, equals), isWinNT),
               platform::ValidUtf8(text.substr(equals + 1))};
  for (const SetPair& other : earlier)
    if (other.row == pair.row)
      throw UsageError("key '" + std::string(pair.row->key) + "' expected twice");
  return pair;
}

void ApplyOptions(const CommandSpec& spec, const std::vector<GivenOption>& options, bool isWinNT,
                  Command& command) {
  const std::string name = spec.name;
  for (const GivenOption& given : options) {
    const OptionSpec* option = FindOption(given.spelling);
    if (option == nullptr) throw UsageError("unknown option '" + given.spelling + "'");
    if (std::find(spec.options.begin(), spec.options.end(), option->option) == spec.options.end())
      throw UsageError("'" + name + "' takes no option '" + given.spelling + "'");
    switch (option->option) {
      case Option::Verbose:
        command.verbose = true;
        break;
      case Option::Json:
        command.json = true;
        break;
      case Option::Check:
        command.check = true;
        break;
      case Option::Force:
        command.force = true;
        break;
      case Option::Last:
        command.last = PositiveNumber(given.argument, "'-n'");
        break;
      case Option::Expect:
        command.expected.push_back(Expectation(given.argument, isWinNT, command.expected));
        break;
    }
  }
}

// The address a `log` KEY stands for: a settings-file key's, or "\NODE\;ENTRY" as given.
std::string LogKeyAddress(const std::string& key) {
  if (const settings::CatalogueRow* row = settings::FindByKey(key))
    return std::string(row->address);
  if (key.size() > 1 && key.front() == '\\' && key.find(';') != std::string::npos) return key;
  throw UsageError("unknown key '" + key + "'");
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
  const CommandSpec* spec = FindCommand(name);
  if (spec == nullptr) throw UsageError("unknown command '" + name + "'");
  ApplyOptions(*spec, split.options, isWinNT, command);
  const std::vector<std::string> operands(split.words.begin() + 1, split.words.end());
  CheckOperandCount(*spec, operands.size());

  command.kind = spec->kind;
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
    case CommandKind::Log:
      if (!operands.empty()) command.key = LogKeyAddress(operands[0]);
      break;
    case CommandKind::Revert:
      command.session = PositiveNumber(operands[0], "'revert'");
      break;
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::List:
      break;
  }
  return command;
}

}  // namespace cli
