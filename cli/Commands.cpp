#include "Commands.h"

#include <stdexcept>

#include "MemoryProfile.h"
#include "Messages.h"
#include "Transfers.h"

namespace cli {
namespace {

std::string Local(const QString& text) { return text.toLocal8Bit().toStdString(); }

std::string Lines(const settings::Rows& rows, const settings::SettingValues& values,
                  bool withKeys) {
  std::string lines;
  for (const settings::CatalogueRow* row : rows) {
    if (withKeys) lines += std::string(row->key) + "=";
    lines += Local(values.value(*row)) + "\n";
  }
  return lines;
}

std::string List(CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
  return Lines(rows, values, true);
}

std::string Get(const Command& command, CommandServices& services) {
  const settings::Rows rows{command.row};
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
  return Lines(rows, values, false);
}

void Set(const Command& command, CommandServices& services) {
  settings::ValueTable values;
  values.show(*command.row, command.value);
  settings::ValuesToEngine(services.config, {command.row}, values);
}

// The engine's values through the settings-file writer: into the file, or into a new
// text for standard output.
std::string Export(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  settings::ValueTable values;
  settings::EngineToValues(services.config, rows, values);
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

// What Read Ini then Set Config would store, except that a file lacking a key is
// refused rather than sending its "ERROR".
void Import(const Command& command, CommandServices& services) {
  const settings::Rows rows = settings::EngineTransferRows(services.isWinNT);
  const settings::FileKeys keys = settings::ReadFileKeys(services.profile, command.file, rows);
  const std::vector<std::string> missing = settings::KeysMissing(rows, keys);
  if (!missing.empty()) {
    throw std::runtime_error(Local(settings::FileNameText(command.file)) + " lacks " +
                             Joined(missing) + "; nothing was stored");
  }
  settings::ValueTable values;
  settings::FileKeysToValues(rows, keys, values);
  settings::ValuesToEngine(services.config, rows, values);
}

}  // namespace

std::string RunCommand(const Command& command, CommandServices& services) {
  switch (command.kind) {
    case CommandKind::Help:
    case CommandKind::Version:
      break;  // answered before the engine is started
    case CommandKind::List:
      return List(services);
    case CommandKind::Get:
      return Get(command, services);
    case CommandKind::Set:
      Set(command, services);
      return {};
    case CommandKind::Export:
      return Export(command, services);
    case CommandKind::Import:
      Import(command, services);
      return {};
  }
  return {};
}

std::string VersionText() { return "ravelstone-cli " RAVELSTONE_VERSION "\n"; }

std::string HelpText() {
  return R"(Usage: ravelstone-cli COMMAND [OPERAND...]
Views and changes the database engine's persistent configuration, and moves it to and
from a settings file, without a display.

Commands:
  list               every setting the engine holds on this platform, KEY=value,
                     in catalogue order
  get KEY            print one value
  set KEY VALUE      store one value
  export [FILE|-]    the engine's values as a settings file: its 5 sections and the
                     engine's 26 keys in catalogue order; standard output for - or no
                     FILE; other lines of an existing FILE are kept
  import FILE        store the engine's 26 values from a settings file; a file that
                     lacks any of them is refused and nothing is stored
  --help             this text
  --version          the program's version

KEY is a settings-file key (LANGDRIVER, LOCALSHARE, TABLENETDIR, ...) in any
letter case. Of SHAREDMEMLOCATION-95 and SHAREDMEMLOCATION-NT only the one of this
platform is an engine key. A FALSE/TRUE setting takes FALSE or TRUE in any letter
case and is stored in capitals; as in the window, it shows TRUE only for the exact
text TRUE. Every value is checked before the first one is stored: single-byte text of
at most 127 characters for the engine, on one line for a settings file.

Exit status: 0 done; 1 a failure (its message on standard error); 2 a usage error
(unknown command or key, wrong number of operands, a FALSE/TRUE value that is neither).

Example: copy one machine's configuration to another
  ravelstone-cli export site.INI        (on the first machine)
  ravelstone-cli import site.INI        (on the second)
  ravelstone-cli set localshare true
)";
}

}  // namespace cli
