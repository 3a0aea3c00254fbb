// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "Changes.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <utility>

#include "AnsiText.h"
#include "ConfigAccess.h"
#include "HeldSession.h"
#include "ValueChecks.h"
#include "dbe32.h"

namespace settings {
namespace {

// How often a change is run again after another writer got in between its reading and
// its commit: enough for a few writers at once, bounded so that a change always ends.
constexpr int kAttempts = 5;

std::string Address(const CatalogueRow& row) { return std::string(row.address); }

// Separates a refusal that is worth running again, because another writer stored first, from the
// engine failures that are passed on.
bool ChangedByAnother(const dbe::EDBEngineError& error) {
  return error.status() == DBIERR_STORE_CHANGED;
}

// Without a known last change the text goes straight from the value to "nothing was stored". With
// one, a field the history lacks appears as empty text, because field() returns an empty string
// for it.
std::string ChangedSinceText(const CatalogueRow& row, const std::string& current,
                             const std::optional<HistorySession>& lastChange) {
  std::string text = std::string(row.key) + " is '" + current + "', not the value expected";
  if (lastChange) {
    text += ": changed by " + lastChange->field("USER") + " (uid " + lastChange->field("UID") +
            ") at " + lastChange->field("TIME") + " UTC, session " + std::to_string(lastChange->id);
  }
  return text + "; nothing was stored";
}

std::vector<std::string> Addresses(const std::vector<ValueChange>& changes) {
  std::vector<std::string> addresses;
  for (const ValueChange& change : changes) addresses.push_back(Address(*change.row));
  return addresses;
}

// Refuses the change when an expected value is not what the engine holds.
void CheckExpectations(EngineServices& engine, const std::vector<Expectation>& expected) {
  for (const Expectation& expectation : expected) {
    const std::string current = engine.config.get(Address(*expectation.row));
    // The expectation is UTF-8 and the engine's text single-byte, so it is converted first; the
    // comparison is then exact, letter case included.
    if (platform::toAnsi(expectation.value) == current) continue;
    // The first mismatch ends the check. The history is walked only now, so expectations that hold
    // cost no history reading.
    throw ValueChangedSince(*expectation.row, current,
                            LastChangeOf(engine.walk, expectation.row->address));
  }
}

}  // namespace

ValueChangedSince::ValueChangedSince(const CatalogueRow& row, const std::string& current,
                                     const std::optional<HistorySession>& lastChange)
    : dbe::Exception(ChangedSinceText(row, current, lastChange)) {}

// The id list and the sessions it names are read inside the same held session. A visitor that
// throws leaves before the commit.
void ReadHistory(EngineServices& engine, const std::function<bool(HistorySession&)>& visit) {
  dbe::HeldSessionScope held(engine.session);
  ReadHistory(engine.walk, visit);
  held.commit();
}

void ReadValues(EngineServices& engine, const Rows& rows, SettingValues& values) {
  dbe::HeldSessionScope held(engine.session);
  EngineToValues(engine.config, rows, values);
  held.commit();
}

// checked runs parallel to rows, so it needs a value at every index of rows. If the engine holds
// 10 and 20 and checked gives 10 and 30, only the second row is returned, with 20 before and 30
// after.
std::vector<ValueChange> PlanChange(dbe::ConfigAccess& config, const Rows& rows,
                                    const std::vector<std::string>& checked) {
  std::vector<ValueChange> changes;
  for (std::size_t i = 0; i < rows.size(); ++i) {
    std::string held = config.get(Address(*rows[i]));
    if (held != checked[i]) changes.push_back({rows[i], std::move(held), checked[i]});
  }
  // Sorting waits until the loop has paired rows and checked by index; the result no longer
  // depends on the caller's row order.
  std::sort(changes.begin(), changes.end(), [](const ValueChange& a, const ValueChange& b) {
    return a.row->position < b.row->position;
  });
  return changes;
}

// Call this from the process that committed, under the same real user id: both ids are taken from
// the running process.
std::optional<std::int64_t> OwnSessionOf(EngineServices& engine,
                                         const std::vector<ValueChange>& changed) {
  return OwnHistorySession(engine.walk, ::getpid(), ::getuid(), Addresses(changed));
}

ChangeOutcome ChangeValues(EngineServices& engine, const Rows& rows, const SettingValues& values,
                           const ChangeOptions& options) {
  // Both calls depend only on the given values, so they run once, before a session is opened;
  // every attempt sends the same converted texts.
  CheckFalseTrueWords(rows, values);
  const std::vector<std::string> checked = EngineValues(rows, values);
  for (int attempt = 1;; ++attempt) {
    ChangeOutcome outcome;
    {
      dbe::HeldSessionScope held(engine.session);
      CheckExpectations(engine, options.expected);
      if (options.checkInSession) options.checkInSession(engine.config);
      // Planned anew on each attempt: if the other writer has meanwhile stored the same value,
      // that row drops out of the change.
      outcome.changed = PlanChange(engine.config, rows, checked);
      if (options.checkOnly) {
        held.commit();  // nothing was sent: the last stop stores nothing
        return outcome;
      }
      for (const ValueChange& change : outcome.changed)
        engine.config.set(Address(*change.row), change.after);
      try {
        held.commit();
      } catch (const dbe::EDBEngineError& error) {
        // With kAttempts at 5, refusals of attempts 1 to 4 start over and the fifth is thrown. The
        // continue destroys held first, so the next attempt begins with a new scope.
        if (ChangedByAnother(error) && attempt < kAttempts) continue;
        throw;
      }
    }
    // An empty plan made no set calls, so stored stays false although the session was committed.
    if (outcome.changed.empty()) return outcome;
    outcome.stored = true;
    if (!options.findSession) return outcome;
    try {
      dbe::HeldSessionScope reading(engine.session);  // one engine start for every node
      outcome.session = OwnSessionOf(engine, outcome.changed);
      reading.commit();
    } catch (const std::exception&) {
      // Stored all the same; only its history session is not known.
    }
    return outcome;
  }
}

// Reads the old session in a scope of its own, turns its old texts into a table of values, and
// lets ChangeValues store them, so a revert gets the same checks and reruns as any other change.
ChangeOutcome RevertSession(EngineServices& engine, std::int64_t id, bool force, bool isWinNT) {
  const std::string name = "session " + std::to_string(id);
  std::optional<HistorySession> session;
  {
    dbe::HeldSessionScope reading(engine.session);
    session = ReadHistorySession(engine.walk, id);
    reading.commit();
  }
  if (!session) throw std::runtime_error("the history holds no " + name);
  Rows rows;
  ValueTable values;
  std::vector<std::pair<const CatalogueRow*, std::string>> leftBySession;
  for (const HistoryChange& change : session->changes) {
    const CatalogueRow* row = RowOfChange(change, isWinNT);
    const std::string key = row != nullptr ? std::string(row->key)
                                           : platform::fromAnsi(change.node + ";" + change.entry);
    // One unknown entry refuses the whole revert, even with force, which lifts only the
    // changed-since check.
    if (row == nullptr)
      throw std::runtime_error(name + " changed " + key +
                               ", which is not a setting of this program");
    std::string text = platform::fromAnsi(change.before);
    // ChangeValues accepts only the two words for such a row, so the recorded text is turned into
    // one of them here, where the error can still name the key and the old text.
    if (row->kind == ControlKind::FalseTrueBox) {
      std::optional<std::string> word = FalseTrueWord(text);
      if (!word) throw std::runtime_error(key + " was '" + text + "', neither FALSE nor TRUE");
      text = std::move(*word);
    }
    values.show(*row, text);
    rows.push_back(row);
    // Kept as the history's single-byte text, unconverted, because it is compared directly with
    // what config.get returns.
    leftBySession.emplace_back(row, change.after);
  }
  ChangeOptions options;
  options.findSession = true;
  if (!force) {
    // The captured locals outlive every use, since ChangeValues calls this before it returns. It
    // runs on each attempt, so a change that slips in before a rerun is also caught, and it
    // collects all changed keys before throwing.
    options.checkInSession = [&](dbe::ConfigAccess& config) {
      std::string changedSince;
      for (const auto& [row, after] : leftBySession)
        if (config.get(Address(*row)) != after)
          changedSince += (changedSince.empty() ? "" : ", ") + std::string(row->key);
      // The failure's report adds that nothing was stored.
      if (!changedSince.empty())
        throw std::runtime_error(changedSince + " changed since " + name +
                                 " (--force reverts all the same)");
    };
  }
  return ChangeValues(engine, rows, values, options);
}

// Each pass sorts the rows into kept, conflicting and sent inside a held session, then either
// commits or asks the user and starts again. reading is updated only after a successful commit, so
// Cancel or a thrown failure leaves it as it was.
EditOutcome StoreEdited(dbe::HeldSession& session, dbe::ConfigAccess& config, const Rows& rows,
                        const SettingValues& values, EngineReading& reading,
                        const AskConflicts& ask) {
  const std::vector<std::string> checked = EngineValues(rows, values);
  // The user's answer for a row, with the engine's value it was given about: a value
  // changed again since is asked about again.
  std::map<const CatalogueRow*, std::pair<std::string, ConflictAnswer>> answers;
  // races counts refused commits only; passes repeated because of a question do not use up
  // attempts.
  for (int races = 1;;) {
    EditOutcome outcome;
    std::vector<ValueChange> conflicts;
    Rows sent;
    {
      dbe::HeldSessionScope held(session);
      for (std::size_t i = 0; i < rows.size(); ++i) {
        const CatalogueRow& row = *rows[i];
        const EngineReading::Read* read = reading.find(row);
        // The comparison is with the text shown, not the text held: a value displayed differently
        // from how the engine holds it is no edit until the user changes it. A row never read
        // counts as edited.
        const bool edited = read == nullptr || checked[i] != read->shown;
        if (!edited) {
          if (config.get(Address(row)) != read->held) outcome.kept.push_back(&row);
          continue;
        }
        if (read != nullptr) {
          const std::string current = config.get(Address(row));
          // Held 10, engine now 20 and user's 30 is a conflict. If the engine now has 30 too, both
          // writers agree and nothing is asked.
          if (current != read->held && current != checked[i]) {
            const auto answer = answers.find(&row);
            if (answer == answers.end() || answer->second.first != current) {
              conflicts.push_back({&row, current, checked[i]});
              continue;
            }
            if (answer->second.second == ConflictAnswer::KeepTheirs) {
              outcome.kept.push_back(&row);
              continue;
            }
          }
        }
        // Reached by edited rows that were never read, whose engine value is unchanged or already
        // equals the user's, or that were answered with Overwrite.
        sent.push_back(&row);
      }
      // A single open conflict holds back every row, including those without one, so the store
      // stays all or nothing.
      if (conflicts.empty()) {
        for (std::size_t i = 0; i < rows.size(); ++i)
          if (std::find(sent.begin(), sent.end(), rows[i]) != sent.end())
            config.set(Address(*rows[i]), checked[i]);
        try {
          held.commit();
        } catch (const dbe::EDBEngineError& error) {
          // Answers given so far survive the rerun. Since races starts at 1, four refusals are run
          // again and the fifth is thrown.
          if (ChangedByAnother(error) && races++ < kAttempts) continue;
          throw;
        }
      }
    }  // with conflicts, nothing was sent: the session is dropped
    if (!conflicts.empty()) {
      // Asked after the scope has closed, so no held session waits on the user. The one answer
      // applies to every conflict in this list.
      const ConflictAnswer answer = ask(conflicts);
      if (answer == ConflictAnswer::Cancel) return {};
      for (const ValueChange& conflict : conflicts)
        answers[conflict.row] = {conflict.before, answer};
      continue;
    }
    // Kept rows retain their old entry in reading, so a later store still sees that the engine's
    // value differs from it.
    for (std::size_t i = 0; i < rows.size(); ++i)
      if (std::find(sent.begin(), sent.end(), rows[i]) != sent.end())
        reading.record(*rows[i], checked[i], checked[i]);
    outcome.stored = true;
    return outcome;
  }
}

}  // namespace settings
