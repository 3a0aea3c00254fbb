#include "Arguments.h"

#include <algorithm>
#include <map>

namespace cli {
namespace {

struct CommandShape {
  CommandKind kind;
  std::size_t minOperands;
  std::size_t maxOperands;
};

const std::map<std::string, CommandShape>& Commands() {
  static const std::map<std::string, CommandShape> commands = {
      {"--help", {CommandKind::Help, 0, 0}},   {"--version", {CommandKind::Version, 0, 0}},
      {"list", {CommandKind::List, 0, 0}},     {"get", {CommandKind::Get, 1, 1}},
      {"set", {CommandKind::Set, 2, 2}},       {"export", {CommandKind::Export, 0, 1}},
      {"import", {CommandKind::Import, 1, 1}},
  };
  return commands;
}

std::string OperandCount(std::size_t count) {
  return count == 1 ? "1 operand" : std::to_string(count) + " operands";
}

void CheckOperandCount(const std::string& name, const CommandShape& shape, std::size_t count) {
  if (count >= shape.minOperands && count <= shape.maxOperands) return;
  const std::string wanted =
      shape.minOperands == shape.maxOperands
          ? OperandCount(shape.minOperands)
          : OperandCount(shape.minOperands) + " or " + std::to_string(shape.maxOperands);
  throw UsageError("'" + name + "' takes " + wanted + ", not " + std::to_string(count));
}

// The engine row of a settings-file key; the other platform's shared-memory key is no
// engine key here.
const settings::CatalogueRow& EngineRow(const std::string& key, bool isWinNT) {
  const settings::CatalogueRow* row = settings::FindByKey(key);
  if (row == nullptr) throw UsageError("unknown key '" + key + "'");
  const std::vector<const settings::CatalogueRow*> engineRows =
      settings::EngineTransferRows(isWinNT);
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

// FALSE/TRUE settings take only those two words, stored in capitals.
QString FalseTrueValue(const settings::CatalogueRow& row, const QString& value) {
  const QString upper = value.toUpper();
  if (upper == QLatin1String("FALSE") || upper == QLatin1String("TRUE")) return upper;
  throw UsageError(std::string(row.key) + " takes FALSE or TRUE, not '" + value.toStdString() +
                   "'");
}

}  // namespace

Command ParseArguments(const std::vector<std::string>& arguments, bool isWinNT) {
  if (arguments.empty()) throw UsageError("no command given");
  const std::string& name = arguments[0];
  const auto shape = Commands().find(name);
  if (shape == Commands().end()) throw UsageError("unknown command '" + name + "'");
  const std::vector<std::string> operands(arguments.begin() + 1, arguments.end());
  CheckOperandCount(name, shape->second, operands.size());

  Command command;
  command.kind = shape->second.kind;
  switch (command.kind) {
    case CommandKind::Get:
      command.row = &EngineRow(operands[0], isWinNT);
      break;
    case CommandKind::Set:
      command.row = &EngineRow(operands[0], isWinNT);
      command.value = QString::fromLocal8Bit(operands[1]);
      if (command.row->kind == settings::ControlKind::FalseTrueBox)
        command.value = FalseTrueValue(*command.row, command.value);
      break;
    case CommandKind::Export:
      if (!operands.empty() && operands[0] != "-") command.file = operands[0];
      break;
    case CommandKind::Import:
      command.file = operands[0];
      break;
    case CommandKind::Help:
    case CommandKind::Version:
    case CommandKind::List:
      break;
  }
  return command;
}

}  // namespace cli
