// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// Changes through the core: what is sent, what an expectation and another writer's
// change do, and which history session is this process's.
#include "Changes.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "ConfigAccess.h"
#include "HeldSession.h"
#include "dbe32.h"

namespace {

const settings::CatalogueRow& Row(const char* key) { return *settings::FindByKey(key); }
std::string Address(const char* key) { return std::string(Row(key).address); }

// The engine's values; a held session's changes stay pending until its commit, which
// another writer may beat (`raceAtCommits`: that many commits are refused as the engine
// refuses one whose value another session changed meanwhile).
class FakeEngine : public dbe::ConfigAccess, public dbe::HeldSession {
 public:
  std::map<std::string, std::string> values;
  std::map<std::string, std::string> pending;
  std::vector<std::string> sent;
  int raceAtCommits = 0;
  int commits = 0;
  std::map<std::string, std::map<std::string, std::string>> nodes;  // the history's

  std::string get(const std::string& address) override {
    if (pending.contains(address)) return pending[address];
    return values[address];
  }
  void set(const std::string& address, const std::string& value) override {
    sent.push_back(address + "=" + value);
    pending[address] = value;
  }
  void begin() override { pending.clear(); }
  void commit() override {
    ++commits;
    if (raceAtCommits > 0 && !pending.empty()) {
      --raceAtCommits;
      pending.clear();
      throw dbe::EDBEngineError(DBIERR_STORE_CHANGED);
    }
    for (const auto& [address, value] : pending) values[address] = value;
    pending.clear();
  }
  void abandon() noexcept override { pending.clear(); }

  settings::EngineServices Services() {
    return {*this, *this,
            [this](const std::string& node,
                   const std::function<void(const settings::NodeEntry&)>& visit) {
              if (!nodes.contains(node)) throw dbe::EDBEngineError(DBIERR_NODE_NOT_FOUND);
              for (const auto& [name, value] : nodes[node])
                visit({name, value, name.front() >= '0' && name.front() <= '9'});
            }};
  }
  // A history session, newest first by the order of the ids given.
  void AddSession(int id, const std::string& pid, const std::string& uid, const char* key) {
    const std::string node = "\\HISTORY\\" + std::to_string(id) + "\\";
    nodes["\\HISTORY\\"][std::to_string(id)] = "";
    nodes[node] = {{"PID", pid}, {"UID", uid}, {"USER", "u" + uid}, {"TIME", "t"}, {"1", ""}};
    const std::string address = Address(key);
    nodes[node + "1\\"] = {{"NODE", address.substr(0, address.find(';'))},
                           {"ENTRY", address.substr(address.find(';') + 1)}};
  }
};

settings::ValueTable Values(const std::map<const char*, std::string>& given, settings::Rows& rows) {
  settings::ValueTable values;
  for (const auto& [key, value] : given) {
    rows.push_back(&Row(key));
    values.show(Row(key), value);
  }
  return values;
}

TEST(ChangeValues, SendsOnlyWhatDiffersAndRunsAgainAfterAnotherWritersChange) {
  FakeEngine engine;
  engine.values[Address("MEMSIZE")] = "32";
  engine.values[Address("MODE")] = "0";
  settings::Rows rows;
  const settings::ValueTable values = Values({{"MEMSIZE", "32"}, {"MODE", "1"}}, rows);
  settings::EngineServices services = engine.Services();
  engine.raceAtCommits = 2;
  const settings::ChangeOutcome outcome = settings::ChangeValues(services, rows, values);
  EXPECT_TRUE(outcome.stored);
  ASSERT_EQ(outcome.changed.size(), 1u);
  EXPECT_EQ(outcome.changed[0].row, &Row("MODE"));
  EXPECT_EQ(outcome.changed[0].before, "0");
  EXPECT_EQ(engine.values[Address("MODE")], "1");
  EXPECT_EQ(engine.sent, std::vector<std::string>(3, Address("MODE") + "=1"));

  // Bounded: a writer that always gets in between makes the change fail, storing nothing.
  engine.values[Address("MODE")] = "0";
  engine.raceAtCommits = 1000;
  try {
    settings::ChangeValues(services, rows, values);
    ADD_FAILURE() << "stored";
  } catch (const dbe::EDBEngineError& error) {
    EXPECT_EQ(error.status(), DBIERR_STORE_CHANGED);
  }
  EXPECT_EQ(engine.values[Address("MODE")], "0");

  // Nothing differs: nothing sent, nothing stored.
  engine.sent.clear();
  engine.values[Address("MODE")] = "1";
  EXPECT_FALSE(settings::ChangeValues(services, rows, values).stored);
  EXPECT_TRUE(engine.sent.empty());
}

TEST(ChangeValues, AnExpectationThatFailsNamesWhoChangedTheValueAndStoresNothing) {
  FakeEngine engine;
  engine.values[Address("MEMSIZE")] = "64";
  engine.AddSession(7, "1", "1001", "MEMSIZE");
  settings::Rows rows;
  const settings::ValueTable values = Values({{"MODE", "1"}}, rows);
  settings::EngineServices services = engine.Services();
  settings::ChangeOptions options;
  options.expected = {{&Row("MEMSIZE"), "32"}};
  try {
    settings::ChangeValues(services, rows, values, options);
    ADD_FAILURE() << "stored";
  } catch (const settings::ValueChangedSince& e) {
    EXPECT_EQ(std::string(e.what()),
              "MEMSIZE is '64', not the value expected: changed by u1001 (uid 1001) at t UTC, "
              "session 7; nothing was stored");
  }
  EXPECT_TRUE(engine.sent.empty());
  options.expected = {{&Row("MEMSIZE"), "64"}};
  options.checkOnly = true;
  EXPECT_EQ(settings::ChangeValues(services, rows, values, options).changed.size(), 1u);
  EXPECT_TRUE(engine.sent.empty());
}

// Only this process's own session, by PID, UID and changes; another user's session with
// the same PID and the same change is never taken for it.
TEST(OwnHistorySession, IsThisProcesssAndNoOtherUsers) {
  FakeEngine engine;
  engine.AddSession(9, "4242", "0", "MEMSIZE");     // another user, same PID and change
  engine.AddSession(8, "4242", "1000", "MODE");     // ours by PID and UID, other change
  engine.AddSession(5, "4242", "1000", "MEMSIZE");  // ours
  const settings::NodeWalker walk = engine.Services().walk;
  EXPECT_EQ(settings::OwnHistorySession(walk, 4242, 1000, {Address("MEMSIZE")}), 5);
  EXPECT_EQ(settings::OwnHistorySession(walk, 4242, 1001, {Address("MEMSIZE")}), std::nullopt);
}

}  // namespace
