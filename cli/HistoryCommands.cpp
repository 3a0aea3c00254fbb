// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "HistoryCommands.h"

#include <charconv>
#include <string>
#include <vector>

#include "AnsiText.h"
#include "Changes.h"
#include "History.h"
#include "JsonText.h"
#include "SettingsCatalogue.h"
#include "TerminalText.h"

namespace cli {
namespace {

// The settings-file key of a change, or its address for a value this program does not set.
std::string KeyOf(const settings::HistoryChange& change, bool isWinNT) {
  const settings::CatalogueRow* row = settings::RowOfChange(change, isWinNT);
  return row != nullptr ? std::string(row->key) : change.node + ";" + change.entry;
}

// A history field for a person: its characters (from the engine's single-byte text),
// controls escaped and blanks at its ends shown.
std::string Shown(const std::string& field) { return PersonText(platform::fromAnsi(field)); }

std::string LogLines(const std::vector<settings::HistorySession>& sessions, bool isWinNT) {
  std::string lines;
  for (const settings::HistorySession& session : sessions) {
    const std::string head = std::to_string(session.id) + " " + Shown(session.field("TIME")) + " " +
                             Shown(session.field("USER")) + " " + Shown(session.field("PROGRAM")) +
                             " ";
    for (const settings::HistoryChange& change : session.changes) {
      lines += head + Shown(KeyOf(change, isWinNT)) + ": " + Shown(change.before) + " -> " +
               Shown(change.after) + "\n";
    }
  }
  return lines;
}

// A number the engine gives as text, as a JSON number; anything else (a history someone
// altered) as a JSON string, so that it cannot change the document's shape.
std::string JsonNumber(const std::string& text) {
  std::int64_t number = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), number);
  if (!text.empty() && error == std::errc() && end == text.data() + text.size())
    return std::to_string(number);
  return JsonString(platform::fromAnsi(text));
}

std::string LogJson(const std::vector<settings::HistorySession>& sessions, bool isWinNT) {
  std::string json = "[";
  for (const settings::HistorySession& session : sessions) {
    json += (json.size() == 1 ? "\n" : ",\n");
    json += "  {\"session\": " + std::to_string(session.id) +
            ", \"time\": " + JsonString(session.field("TIME")) +
            ", \"uid\": " + JsonNumber(session.field("UID")) +
            ", \"user\": " + JsonString(platform::fromAnsi(session.field("USER"))) +
            ", \"program\": " + JsonString(platform::fromAnsi(session.field("PROGRAM"))) +
            ", \"pid\": " + JsonNumber(session.field("PID")) +
            ", \"lost_log_lines\": " + JsonNumber(session.field("LOSTLOGLINES")) +
            ", \"changes\": [";
    const char* separator = "";
    for (const settings::HistoryChange& change : session.changes) {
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

}  // namespace

// One walk of the history, each session filtered and rendered as it is read.
CommandOutput RunLog(const Command& command, CommandServices& services) {
  std::vector<settings::HistorySession> sessions;
  settings::ReadHistory(services.engine, [&](settings::HistorySession& session) {
    if (command.last && static_cast<std::int64_t>(sessions.size()) >= *command.last) return false;
    if (!command.key.empty()) {
      std::erase_if(session.changes, [&](const settings::HistoryChange& c) {
        return !settings::IsChangeOf(c, command.key);
      });
      if (session.changes.empty()) return true;
    }
    sessions.push_back(std::move(session));
    return true;
  });
  return {command.json ? LogJson(sessions, services.isWinNT)
                       : LogLines(sessions, services.isWinNT)};
}

CommandOutput RunRevert(const Command& command, CommandServices& services) {
  const settings::ChangeOutcome outcome =
      settings::RevertSession(services.engine, command.session, command.force, services.isWinNT);
  return {"reverted session " + std::to_string(command.session) +
              (outcome.session ? " as session " + std::to_string(*outcome.session) : "") + "\n",
          false, outcome.stored};
}

}  // namespace cli
