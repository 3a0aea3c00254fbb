// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "HistoryCommands.h"

#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <map>
#include <stdexcept>

#include "AnsiText.h"
#include "Arguments.h"
#include "AsciiText.h"
#include "ConfigAccess.h"
#include "Exceptions.h"
#include "JsonText.h"
#include "SettingsCatalogue.h"
#include "TextTable.h"
#include "Transfers.h"
#include "ValueChecks.h"

namespace cli {
namespace {

// Lists the sessions of changes that the engine records under its history node, and sets one
// session's values back. Arguments become a HistoryCommand first, and its kind then picks the
// path. Both paths read sessions through ReadSession, which turns engine records into plain
// structs, and match changes to settings by node and entry. Listing filters the sessions and
// renders them as lines or JSON; reverting gathers the old texts in a table and hands it to the
// settings transfer only after its own checks have passed. Values stay in the engine's single-byte
// text until output or transfer, so they are compared as the engine gives them.
constexpr const char* kHistoryNode = "\\HISTORY\\";
// How many of the newest sessions are searched for this process's own entry: more than
// can commit between its commit and its look.
constexpr std::size_t kOwnEntrySearch = 128;

// One value's change, filled from the NODE, ENTRY, OLD and NEW records of a change node; an absent
// record leaves its field empty.
struct Change {
  std::string node;
  std::string entry;
  std::string before;  // the engine's single-byte text
  std::string after;
};

// One history node: its own values go into `about` by name, and each child node gives one element
// of `changes`.
struct Session {
  std::int64_t id = 0;
  std::map<std::string, std::string> about;  // TIME, UID, USER, PROGRAM, ...
  std::vector<Change> changes;
};

// Whether `change` is of the value at `address` ("\NODE\;ENTRY"): node names match in
// any letter case, as the engine finds them, entry names exactly.
bool IsOf(const Change& change, std::string_view address) {
  // The first semicolon splits the address: "\A\B\;X" is compared as node "\A\B\" and entry "X".
  // An address without a semicolon matches nothing.
  const std::size_t semicolon = address.find(';');
  return semicolon != std::string_view::npos &&
         platform::equalsIgnoringAsciiCase(change.node, address.substr(0, semicolon)) &&
         change.entry == address.substr(semicolon + 1);
}

// Searches only the rows that are transferred on this platform. Null means that the value is not
// among them: KeyOf then falls back to the address, and Revert refuses the session.
const settings::CatalogueRow* RowOf(const Change& change, bool isWinNT) {
  for (const settings::CatalogueRow* row : settings::EngineTransferRows(isWinNT))
    if (IsOf(change, row->address)) return row;
  return nullptr;
}

// The settings-file key of a change, or its address for a value this program does not set.
std::string KeyOf(const Change& change, bool isWinNT) {
  const settings::CatalogueRow* row = RowOf(change, isWinNT);
  return row != nullptr ? std::string(row->key) : change.node + ";" + change.entry;
}

// Takes the whole text or nothing: "12" gives 12, while "", "12x", "+5", "0", "-3" and a number
// too large for 64 bits are usage errors. `what` names the option or command in the message.
std::int64_t PositiveNumber(const std::string& text, const std::string& what) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (error != std::errc() || end != text.data() + text.size() || number <= 0)
    throw UsageError(what + " takes a positive number, not '" + text + "'");
  return number;
}

// The value records by name, child nodes left out; of two records with one name, the later wins.
std::map<std::string, std::string> Values(const std::vector<dbe::ConfigRecord>& records) {
  std::map<std::string, std::string> values;
  for (const dbe::ConfigRecord& record : records)
    if (!record.isNode) values[record.name] = record.value;
  return values;
}

bool IsNotFound(const dbe::EDBEngineError& error) {
  return error.status() == DBIERR_NODE_NOT_FOUND;
}

// Keeps the order in which the engine lists the sessions. Log's limit and the search in
// OwnHistoryEntry both stop early, so they rely on that order being newest first.
std::vector<std::int64_t> SessionIds(HistoryServices& services) {
  std::vector<std::int64_t> ids;
  for (const dbe::ConfigRecord& record : services.listNode(kHistoryNode))
    ids.push_back(std::stoll(record.name));
  return ids;
}

// Session 12 gives "\HISTORY\12\". The closing backslash lets ReadSession append a change node's
// name directly, as in "\HISTORY\12\1\".
std::string SessionNode(std::int64_t id) { return kHistoryNode + std::to_string(id) + "\\"; }

// Session `id` as the history holds it; nothing when it holds no such session (one
// dropped by the bound while this reads among them).
std::optional<Session> ReadSession(HistoryServices& services, std::int64_t id) {
  // The block covers the listing of the session and of each change in it, so a session that
  // vanishes halfway through is reported as absent, not returned with part of its changes.
  try {
    Session session{id, {}, {}};
    const std::vector<dbe::ConfigRecord> records = services.listNode(SessionNode(id));
    session.about = Values(records);
    for (const dbe::ConfigRecord& record : records) {
      if (!record.isNode) continue;
      auto change = Values(services.listNode(SessionNode(id) + record.name + "\\"));
      session.changes.push_back({change["NODE"], change["ENTRY"], change["OLD"], change["NEW"]});
    }
    return session;
  } catch (const dbe::EDBEngineError& error) {
    // Only a missing node means that the session is gone; other engine errors must reach the user,
    // or a failed read would look like a shorter history.
    if (IsNotFound(error)) return std::nullopt;
    throw;
  }
}

std::string LogLines(const std::vector<Session>& sessions, bool isWinNT) {
  std::string lines;
  for (const Session& session : sessions) {
    // The head is repeated before each change, so that a line can be understood alone. A session
    // without changes gives no line.
    const std::string head = std::to_string(session.id) + " " + session.about.at("TIME") + " " +
                             platform::fromAnsi(session.about.at("USER")) + " " +
                             platform::fromAnsi(session.about.at("PROGRAM")) + " ";
    for (const Change& change : session.changes) {
      lines += head + platform::fromAnsi(KeyOf(change, isWinNT)) + ": " +
               platform::fromAnsi(change.before) + " -> " + platform::fromAnsi(change.after) + "\n";
    }
  }
  return lines;
}

// A number the engine gives as text, as a JSON number; anything else (a history someone
// altered) as a JSON string, so that it cannot change the document's shape.
std::string JsonNumber(const std::string& text) {
  // The number is written anew from its parsed value because JSON allows no leading zeros: "0042"
  // becomes 42, while "4x" or an empty text becomes a quoted string.
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size())
    return std::to_string(number);
  return JsonString(platform::fromAnsi(text));
}

std::string LogJson(const std::vector<Session>& sessions, bool isWinNT) {
  std::string json = "[";
  for (const Session& session : sessions) {
    // A size of 1 means that only the opening bracket is there, so the first session gets no comma
    // before it. The same test at the end makes an empty list "[]".
    json += (json.size() == 1 ? "\n" : ",\n");
    json += "  {\"session\": " + std::to_string(session.id) +
            ", \"time\": " + JsonString(session.about.at("TIME")) +
            ", \"uid\": " + JsonNumber(session.about.at("UID")) +
            ", \"user\": " + JsonString(platform::fromAnsi(session.about.at("USER"))) +
            ", \"program\": " + JsonString(platform::fromAnsi(session.about.at("PROGRAM"))) +
            ", \"pid\": " + JsonNumber(session.about.at("PID")) +
            ", \"lost_log_lines\": " + JsonNumber(session.about.at("LOSTLOGLINES")) +
            ", \"changes\": [";
    const char* separator = "";
    for (const Change& change : session.changes) {
      json += std::string(separator) +
              "\n    {\"key\": " + JsonString(platform::fromAnsi(KeyOf(change, isWinNT))) +
              ", \"node\": " + JsonString(platform::fromAnsi(change.node)) +
              ", \"entry\": " + JsonString(platform::fromAnsi(change.entry)) +
              ", \"old\": " + JsonString(platform::fromAnsi(change.before)) +
              ", \"new\": " + JsonString(platform::fromAnsi(change.after)) + "}";
      separator = ",";
    }
    json += "]}";
  }
  return json + (json.size() == 1 ? "]\n" : "\n]\n");
}

std::string Log(const HistoryCommand& command, HistoryServices& services) {
  std::vector<Session> sessions;
  for (const std::int64_t id : SessionIds(services)) {
    // Counts the sessions kept, not those read: with a key, `-n 3` gives the three newest sessions
    // that changed that key. Testing before the read saves reading a session that would not be
    // shown.
    if (command.last && static_cast<std::int64_t>(sessions.size()) >= *command.last) break;
    std::optional<Session> session = ReadSession(services, id);
    if (!session) continue;
    if (!command.key.empty()) {
      // Drops the other values' changes from a session that touched several, and the session
      // itself if none is left, so that it does not count towards the limit.
      std::erase_if(session->changes, [&](const Change& c) { return !IsOf(c, command.key); });
      if (session->changes.empty()) continue;
    }
    sessions.push_back(std::move(*session));
  }
  return command.json ? LogJson(sessions, services.isWinNT) : LogLines(sessions, services.isWinNT);
}

std::string Joined(const std::vector<std::string>& keys) {
  std::string joined;
  for (const std::string& key : keys) joined += (joined.empty() ? "" : ", ") + key;
  return joined;
}

// The old texts of session `id` back in place, through the same checks as `set`, after
// checking that no value has changed since (unless forced).
std::string Revert(const HistoryCommand& command, HistoryServices& services) {
  const std::string name = "session " + std::to_string(command.session);
  const std::optional<Session> session = ReadSession(services, command.session);
  if (!session) throw std::runtime_error("the history holds no " + name);
  settings::Rows rows;
  TextTable values;
  std::vector<std::string> changedSince;
  for (const Change& change : session->changes) {
    const std::string key = platform::fromAnsi(KeyOf(change, services.isWinNT));
    const settings::CatalogueRow* row = RowOf(change, services.isWinNT);
    // This refusal holds even with --force: without a row there is no setting to write through,
    // and reverting the rest would undo only part of the session.
    if (row == nullptr)
      throw std::runtime_error(name + " changed " + key +
                               ", which is not a setting of this program");
    // Both sides are the engine's own text, compared before any conversion. The keys are collected
    // instead of throwing at the first, so that the message can name them all.
    if (services.config.get(std::string(row->address)) != change.after) changedSince.push_back(key);
    std::string text = platform::fromAnsi(change.before);
    // For this kind of control the recorded text has to become the word that FalseTrueWord gives
    // before it goes into the table; a text that has none stops the revert.
    if (row->kind == settings::ControlKind::FalseTrueBox) {
      std::optional<std::string> word = settings::FalseTrueWord(text);
      if (!word) throw std::runtime_error(key + " was '" + text + "', neither FALSE nor TRUE");
      text = std::move(*word);
    }
    values.show(*row, text);
    rows.push_back(row);
  }
  if (!changedSince.empty() && !command.force) {
    // The failure's report adds that nothing was stored.
    throw std::runtime_error(Joined(changedSince) + " changed since " + name +
                             " (--force reverts all the same)");
  }
  // The first write to the engine. It must stay after the loop and the check above, since a
  // refusal there promises that nothing was changed.
  settings::ValuesToEngine(services.config, rows, values);
  return "reverted " + name;
}

bool IsHelpOrVersion(const std::string& option) {
  return option == "-h" || option == "--help" || option == "-V" || option == "--version";
}

// The address a `log` KEY stands for: a settings-file key's, or "\NODE\;ENTRY" as given.
std::string LogKeyAddress(const std::string& key) {
  // Settings-file keys are tried first. An address in the engine's form is passed on without a
  // lookup, so the log can also be filtered by a value that is not in the catalogue.
  if (const settings::CatalogueRow* row = settings::FindByKey(key))
    return std::string(row->address);
  if (key.size() > 1 && key.front() == '\\' && key.find(';') != std::string::npos) return key;
  throw UsageError("unknown key '" + key + "'");
}

}  // namespace

// Gives nothing when the first word is neither log nor revert, and throws UsageError when such a
// command is malformed. Options and words are gathered before they are judged, because options may
// stand before the command word that decides which are allowed: `--json log` is read like `log
// --json`.
std::optional<HistoryCommand> ParseHistoryArguments(const std::vector<std::string>& arguments) {
  std::vector<std::string> options;
  std::vector<std::string> words;
  std::optional<std::string> last;
  bool optionsEnded = false;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    if (!optionsEnded && argument == "--") {
      optionsEnded = true;
    } else if (!optionsEnded && argument == "-n") {
      if (i + 1 == arguments.size()) throw UsageError("option '-n' needs a number");
      options.push_back(argument);
      // The next argument is taken whatever it looks like, so `-n -5` fails as a number and not as
      // an unknown option. When -n is repeated, the last one counts.
      last = arguments[++i];
    } else if (!optionsEnded && argument.size() > 1 && argument[0] == '-') {
      // A lone "-" is too short to be an option and is kept as a word.
      options.push_back(argument);
    } else {
      words.push_back(argument);
    }
  }
  if (words.empty() || (words[0] != "log" && words[0] != "revert")) return std::nullopt;
  // Help and version win over any error in the other options, so this comes before the options are
  // checked.
  for (const std::string& option : options)
    if (IsHelpOrVersion(option)) return std::nullopt;
  HistoryCommand command;
  const std::string& name = words[0];
  command.kind = name == "log" ? HistoryCommand::Kind::Log : HistoryCommand::Kind::Revert;
  for (const std::string& option : options) {
    const bool known = option == "--json" || option == "-n" || option == "--force";
    if (!known) throw UsageError("unknown option '" + option + "'");
    // True when the command and option do not belong together. For log with --force it compares
    // true with false and throws; for log with --json, true with true, and passes. For revert the
    // results are the other way round.
    if ((command.kind == HistoryCommand::Kind::Log) != (option != "--force"))
      throw UsageError("'" + name + "' takes no option '" + option + "'");
    command.json = command.json || option == "--json";
    command.force = command.force || option == "--force";
  }
  const std::size_t operands = words.size() - 1;
  if (command.kind == HistoryCommand::Kind::Log) {
    if (operands > 1)
      throw UsageError("'log' takes 0 operands or 1, not " + std::to_string(operands));
    if (last) command.last = PositiveNumber(*last, "'-n'");
    if (operands == 1) command.key = LogKeyAddress(words[1]);
  } else {
    if (operands != 1)
      throw UsageError("'revert' takes 1 operand, not " + std::to_string(operands));
    command.session = PositiveNumber(words[1], "'revert'");
  }
  return command;
}

std::string RunHistoryCommand(const HistoryCommand& command, HistoryServices& services) {
  return command.kind == HistoryCommand::Kind::Log ? Log(command, services)
                                                   : Revert(command, services);
}

// Finds the session that this process committed, by process and user number together. Process
// numbers are used again over time, so the first match in newest-first order is the one wanted.
std::optional<std::int64_t> OwnHistoryEntry(HistoryServices& services) {
  const std::string pid = std::to_string(::getpid());
  const std::string uid = std::to_string(::getuid());
  std::size_t searched = 0;
  for (const std::int64_t id : SessionIds(services)) {
    // Reads at most 128 sessions; the 129th ends the search. Sessions that have vanished count
    // too.
    if (++searched > kOwnEntrySearch) break;
    try {
      auto about = Values(services.listNode(SessionNode(id)));
      if (about["PID"] == pid && about["UID"] == uid) return id;
    } catch (const dbe::EDBEngineError& error) {
      // A session dropped between the listing and this read is skipped, and the search goes on
      // with the next.
      if (!IsNotFound(error)) throw;
    }
  }
  return std::nullopt;
}

std::string HistoryHelpText() {
  return R"(
History (every change any program makes through the engine):
  log [--json] [-n N] [KEY]
                       the sessions that changed values, newest first:
                       session, time (UTC), user, program, KEY: old -> new;
                       -n N: the last N sessions only; KEY: only the changes
                       of that key; --json: a JSON array
  revert [--force] SESSION
                       sets the values of SESSION back to their old texts,
                       as one new session with the same checks as set;
                       refused, naming the keys, when a value has changed
                       since (--force: reverted all the same)
)";
}

}  // namespace cli
