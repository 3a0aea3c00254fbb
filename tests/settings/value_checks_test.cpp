// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
// The one set of checks every value passes on its way into the engine or a settings file,
// whichever way it came in.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "Exceptions.h"
#include "Messages.h"
#include "ValueChecks.h"

namespace {

// Values kept exactly as given, as `set` and `import` hand them over.
class GivenValues : public settings::SettingValues {
 public:
  std::string value(const settings::CatalogueRow& row) const override {
    const auto it = values_.find(&row);
    return it == values_.end() ? std::string() : it->second;
  }
  void show(const settings::CatalogueRow& row, const std::string& value) override {
    values_[&row] = value;
  }

 private:
  std::map<const settings::CatalogueRow*, std::string> values_;
};

struct Outcome {
  std::optional<std::string> stored;  // the bytes sent, or nothing when refused
  std::string message;                // the refusal's text
};

template <typename Check>
Outcome Checked(Check check, const char* key, const std::string& value) {
  const settings::CatalogueRow& row = *settings::FindByKey(key);
  GivenValues values;
  values.show(row, value);
  try {
    return {check({&row}, values).at(0), {}};
  } catch (const dbe::EDatabaseError& e) {
    return {std::nullopt, settings::MessageText(e)};
  }
}

TEST(ValueChecks, EveryWayInTakesAndRefusesTheSameValues) {
  struct Case {
    const char* key;
    std::string value;                  // UTF-8
    std::optional<std::string> engine;  // what the engine is sent; nothing: refused
    std::optional<std::string> file;    // what the settings file is written
    std::string message;                // a part of the refusal
  };
  const std::string longest(127, 'x');
  const std::string nul("a\0b", 3);
  const std::vector<Case> cases = {
      {"LOCALSHARE", "TRUE", "TRUE", "TRUE", {}},
      {"LOCALSHARE", "true", "TRUE", "true", {}},
      {"LOCALSHARE", "fAlSe", "FALSE", "fAlSe", {}},
      {"LOCALSHARE", "yes", std::nullopt, "yes",
       "The value of LOCAL SHARE (System Initialization Settings), key LOCALSHARE, is 'yes', "
       "not FALSE or TRUE"},
      {"LOCALSHARE", " TRUE", std::nullopt, " TRUE", "is ' TRUE', not FALSE or TRUE"},
      // what the window's list sends when no transfer has filled it
      {"LOCALSHARE", "", "", "", {}},
      // a letter that only looks like one of the word's is no letter case of it
      {"LOCALSHARE",
       "FAL\xC5\xBF"
       "E",
       std::nullopt, std::nullopt, "cannot be stored as single-byte text"},
      // the refusal shows a single-byte letter as the text it is
      {"LOCALSHARE", "tru\xC3\xA9", std::nullopt, "tru\xE9", "is 'tru\xC3\xA9', not FALSE or TRUE"},
      {"MODE", "true", "true", "true", {}},
      {"AMSTRING", "caf\xC3\xA9", "caf\xE9", "caf\xE9", {}},
      // a byte that is no UTF-8 stands for U+FFFD, which has no single-byte form
      {"AMSTRING", "caf\xE9", std::nullopt, std::nullopt,
       "holds a character that cannot be stored as single-byte text"},
      {"AMSTRING", "a\nb", std::nullopt, std::nullopt,
       "The value of AMSTRING (System Formats Time Settings) holds a line break"},
      {"AMSTRING", "a\rb", std::nullopt, std::nullopt, "holds a line break"},
      {"AMSTRING", nul, std::nullopt, std::nullopt,
       "The value of AMSTRING (System Formats Time Settings) holds a NUL character"},
      {"AMSTRING", "\xE2\x82\xAC", std::nullopt, std::nullopt,
       "holds a character that cannot be stored as single-byte text"},
      {"MEMSIZE", longest, longest, longest, {}},
      {"MEMSIZE", std::string(128, 'x'), std::nullopt, std::string(128, 'x'),
       "is longer than 127 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value);
    const Outcome engine = Checked(settings::EngineValues, c.key, c.value);
    EXPECT_EQ(engine.stored, c.engine);
    const Outcome file = Checked(settings::FileValues, c.key, c.value);
    EXPECT_EQ(file.stored, c.file);
    if (!engine.stored) {
      EXPECT_NE(engine.message.find(c.message), std::string::npos) << engine.message;
    }
  }
}

// A value given by name must be one of the two words; the empty text too is refused.
TEST(ValueChecks, AFalseTrueValueGivenByNameIsOneOfTheTwoWords) {
  const struct {
    std::string value;
    bool taken;
  } cases[] = {{"TRUE", true}, {"false", true}, {"", false}, {"1", false}, {"TRUE ", false}};
  const settings::CatalogueRow& row = *settings::FindByKey("YEARBIASED");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    GivenValues values;
    values.show(row, c.value);
    values.show(*settings::FindByKey("MODE"), "any text");
    try {
      settings::CheckFalseTrueWords({&row, settings::FindByKey("MODE")}, values);
      EXPECT_TRUE(c.taken);
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_FALSE(c.taken);
      EXPECT_EQ(settings::MessageText(e), "The value of " + settings::SettingName(row) + " is '" +
                                              c.value + "', not FALSE or TRUE");
    }
  }
}

}  // namespace
