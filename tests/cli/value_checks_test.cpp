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
  QString value(const settings::CatalogueRow& row) const override {
    const auto it = values_.find(&row);
    return it == values_.end() ? QString() : it->second;
  }
  void show(const settings::CatalogueRow& row, const QString& value) override {
    values_[&row] = value;
  }

 private:
  std::map<const settings::CatalogueRow*, QString> values_;
};

struct Outcome {
  std::optional<std::string> stored;  // the bytes sent, or nothing when refused
  std::string message;                // the refusal's text
};

template <typename Check>
Outcome Checked(Check check, const char* key, const QString& value) {
  const settings::CatalogueRow& row = *settings::FindByKey(key);
  GivenValues values;
  values.show(row, value);
  try {
    return {check({&row}, values).at(0), {}};
  } catch (const dbe::EDatabaseError& e) {
    return {std::nullopt, settings::MessageText(e).toStdString()};
  }
}

TEST(ValueChecks, EveryWayInTakesAndRefusesTheSameValues) {
  struct Case {
    const char* key;
    QString value;
    std::optional<std::string> engine;  // what the engine is sent; nothing: refused
    std::optional<std::string> file;    // what the settings file is written
    std::string message;                // a part of the refusal
  };
  const std::string longest(127, 'x');
  const QString nul = QString("a") + QChar(0) + QString("b");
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
       QString::fromUtf8("FAL\xC5\xBF"
                         "E"),
       std::nullopt, std::nullopt, "cannot be stored as single-byte text"},
      {"MODE", "true", "true", "true", {}},
      {"AMSTRING", QString::fromUtf8("caf\xC3\xA9"), "caf\xE9", "caf\xE9", {}},
      {"AMSTRING", "a\nb", std::nullopt, std::nullopt,
       "The value of AMSTRING (System Formats Time Settings) holds a line break"},
      {"AMSTRING", "a\rb", std::nullopt, std::nullopt, "holds a line break"},
      {"AMSTRING", nul, std::nullopt, std::nullopt,
       "The value of AMSTRING (System Formats Time Settings) holds a NUL character"},
      {"AMSTRING", QString::fromUtf8("\xE2\x82\xAC"), std::nullopt, std::nullopt,
       "holds a character that cannot be stored as single-byte text"},
      {"MEMSIZE", QString::fromStdString(longest), longest, longest, {}},
      {"MEMSIZE", QString(128, 'x'), std::nullopt, std::string(128, 'x'),
       "is longer than 127 characters"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.toStdString());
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
    QString value;
    bool taken;
  } cases[] = {{"TRUE", true}, {"false", true}, {"", false}, {"1", false}, {"TRUE ", false}};
  const settings::CatalogueRow& row = *settings::FindByKey("YEARBIASED");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value.toStdString());
    GivenValues values;
    values.show(row, c.value);
    values.show(*settings::FindByKey("MODE"), "any text");
    try {
      settings::CheckFalseTrueWords({&row, settings::FindByKey("MODE")}, values);
      EXPECT_TRUE(c.taken);
    } catch (const dbe::EDatabaseError& e) {
      EXPECT_FALSE(c.taken);
      EXPECT_EQ(settings::MessageText(e).toStdString(),
                "The value of " + settings::SettingName(row).toStdString() + " is '" +
                    c.value.toStdString() + "', not FALSE or TRUE");
    }
  }
}

}  // namespace
