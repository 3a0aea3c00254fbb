// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Arguments.h"

namespace {

using cli::CommandKind;

// Checks cli::ParseArguments by tables: a row gives an argument list and either the command it
// must yield or a part of the UsageError text it must raise. The first test covers operands, keys
// on both platforms and refusals; the later ones cover options, several pairs, expectations and
// the history commands. KeyOf and ValueOf bring get's single row and set's list of pairs to one
// shape, so that one loop can compare both. A refused row's result columns are never read.
struct Case {
  std::vector<std::string> arguments;
  // Passed on to the parser, since the same shared-memory key is accepted on one platform and
  // refused on the other.
  bool isWinNT;
  bool accepted;
  CommandKind kind;       // when accepted
  const char* key;        // the row's key, or null
  std::string value;      // set, UTF-8
  std::string file;       // export, import
  std::string errorPart;  // a part of the usage message, when refused
};

// The key and value of get or of a set of one pair.
const char* KeyOf(const cli::Command& command) {
  // get fills row and set fills pairs, so row is tried first; a command with neither gives null.
  // The caller compares the result as a C string, so the key's characters must be followed by a
  // NUL.
  if (command.row != nullptr) return command.row->key.data();
  return command.pairs.empty() ? nullptr : command.pairs[0].row->key.data();
}

// Empty both for a command without pairs and for a set to the empty text. The amstring row with ""
// is therefore told from a command without a value by its key and kind, not by this result.
std::string ValueOf(const cli::Command& command) {
  return command.pairs.empty() ? std::string() : command.pairs[0].value;
}

TEST(ParseArguments, EachCommandItsOperandsAndTheirRules) {
  // A hex escape in a literal swallows every hex digit after it: "\xBFx" works because x is not
  // one, but a letter from a to f there would have to go into a separate literal. Operand counts
  // in the messages leave out "--" itself: "set MODE 1 -- -v" has the operands MODE, 1 and -v,
  // hence "not 3 operands".
  const std::vector<Case> cases = {
      {{"--help"}, false, true, CommandKind::Help, nullptr, {}, {}, {}},
      {{"--version"}, false, true, CommandKind::Version, nullptr, {}, {}, {}},
      {{"list"}, false, true, CommandKind::List, nullptr, {}, {}, {}},
      {{"get", "langdriver"}, false, true, CommandKind::Get, "LANGDRIVER", {}, {}, {}},
      {{"get", "TableNetDir"}, false, true, CommandKind::Get, "TABLENETDIR", {}, {}, {}},
      {{"set", "MEMSIZE", " 32 "}, false, true, CommandKind::Set, "MEMSIZE", " 32 ", {}, {}},
      {{"set", "amstring", ""}, false, true, CommandKind::Set, "AMSTRING", "", {}, {}},
      {{"set", "AMSTRING", "caf\xC3\xA9"},
       false,
       true,
       CommandKind::Set,
       "AMSTRING",
       "caf\xC3\xA9",
       {},
       {}},
      // an operand reads as UTF-8: a byte that is none stands for U+FFFD, and a byte-order
      // mark that opens it is left out
      {{"set", "AMSTRING", "caf\xE9"},
       false,
       true,
       CommandKind::Set,
       "AMSTRING",
       "caf\xEF\xBF\xBD",
       {},
       {}},
      {{"set", "AMSTRING", "\xEF\xBB\xBFx"},
       false,
       true,
       CommandKind::Set,
       "AMSTRING",
       "x",
       {},
       {}},
      // a FALSE/TRUE setting's value is checked with the other values' rules when the
      // command runs, as import's are: the command line keeps it as given
      {{"set", "localshare", "true"}, false, true, CommandKind::Set, "LOCALSHARE", "true", {}, {}},
      {{"set", "LOCALSHARE", "tru\xE9"},
       false,
       true,
       CommandKind::Set,
       "LOCALSHARE",
       "tru\xEF\xBF\xBD",
       {},
       {}},
      // an edit setting takes any text, "true" included
      {{"set", "MODE", "true"}, false, true, CommandKind::Set, "MODE", "true", {}, {}},
      // only this platform's shared-memory key is an engine key
      {{"get", "SHAREDMEMLOCATION-95"},
       false,
       true,
       CommandKind::Get,
       "SHAREDMEMLOCATION-95",
       {},
       {},
       {}},
      {{"get", "sharedmemlocation-nt"},
       false,
       false,
       {},
       nullptr,
       {},
       {},
       "'SHAREDMEMLOCATION-NT' is the shared-memory location of the Windows NT platform; the "
       "engine on this platform keeps SHAREDMEMLOCATION-95"},
      {{"set", "SHAREDMEMLOCATION-95", "x"},
       true,
       false,
       {},
       nullptr,
       {},
       {},
       "of the Windows 95/98 platform; the engine on this platform keeps SHAREDMEMLOCATION-NT"},
      {{"get", "SHAREDMEMLOCATION-NT"},
       true,
       true,
       CommandKind::Get,
       "SHAREDMEMLOCATION-NT",
       {},
       {},
       {}},
      // unknown keys: engine entry names are not keys
      {{"get", "LOCAL SHARE"}, false, false, {}, nullptr, {}, {}, "unknown key 'LOCAL SHARE'"},
      {{"get", "NOSUCHKEY"}, false, false, {}, nullptr, {}, {}, "unknown key 'NOSUCHKEY'"},
      {{"export"}, false, true, CommandKind::Export, nullptr, {}, "", {}},
      {{"export", "-"}, false, true, CommandKind::Export, nullptr, {}, "", {}},
      {{"export", "site.INI"}, false, true, CommandKind::Export, nullptr, {}, "site.INI", {}},
      {{"import", "/srv/caf\xC3\xA9/site.INI"},
       false,
       true,
       CommandKind::Import,
       nullptr,
       {},
       "/srv/caf\xC3\xA9/site.INI",
       {}},
      // unknown commands and wrong counts
      {{}, false, false, {}, nullptr, {}, {}, "no command given"},
      {{"show"}, false, false, {}, nullptr, {}, {}, "unknown command 'show'"},
      {{"LIST"}, false, false, {}, nullptr, {}, {}, "unknown command 'LIST'"},
      {{"list", "x"}, false, false, {}, nullptr, {}, {}, "'list' takes 0 operands, not 1"},
      {{"get"}, false, false, {}, nullptr, {}, {}, "'get' takes 1 operand, not 0"},
      {{"get", "MODE", "MODE"}, false, false, {}, nullptr, {}, {}, "'get' takes 1 operand, not 2"},
      {{"set", "MODE"}, false, false, {}, nullptr, {}, {}, "'set' takes KEY VALUE pairs, not 1"},
      {{"set", "MODE", "1", "2"}, false, false, {}, nullptr, {}, {}, "not 3 operands"},
      {{"set", "MODE", "1", "mode", "2"}, false, false, {}, nullptr, {}, {}, "'MODE' given twice"},
      {{"set", "MODE", "1", "NOSUCHKEY", "2"}, false, false, {}, nullptr, {}, {}, "unknown key"},
      {{"export", "a", "b"}, false, false, {}, nullptr, {}, {}, "takes 0 operands or 1, not 2"},
      {{"import"}, false, false, {}, nullptr, {}, {}, "'import' takes 1 operand, not 0"},
      {{"-x", "list"}, false, false, {}, nullptr, {}, {}, "unknown option '-x'"},
      // an option after an operand is refused, never answered nor applied
      {{"set", "AMSTRING", "-x"}, false, false, {}, nullptr, {}, {}, "option '-x' after"},
      {{"set", "AMSTRING", "-h"}, false, false, {}, nullptr, {}, {}, "option '-h' after"},
      {{"get", "NOSUCHKEY", "-h"}, false, false, {}, nullptr, {}, {}, "option '-h' after"},
      {{"import", "site.INI", "--verbose"},
       false,
       false,
       {},
       nullptr,
       {},
       {},
       "before the operands"},
      {{"set", "MODE", "1", "--", "-v"}, false, false, {}, nullptr, {}, {}, "not 3 operands"},
      {{"get", "-v", "MODE"}, false, false, {}, nullptr, {}, {}, "'get' takes no option '-v'"},
      {{"list", "--verbose"}, false, false, {}, nullptr, {}, {}, "'list' takes no option"},
      {{"get", "--json", "a"}, false, false, {}, nullptr, {}, {}, "'get' takes no option"},
      {{"diff"}, false, false, {}, nullptr, {}, {}, "'diff' takes 1 operand, not 0"},
      {{"--"}, false, false, {}, nullptr, {}, {}, "no command given"},
      // after "--" nothing is an option
      {{"--", "--help"}, false, false, {}, nullptr, {}, {}, "unknown command '--help'"},
  };
  for (const Case& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    // The trace lasts to the end of this pass of the loop and adds the row's command line to any
    // failure, as the rows have no names.
    SCOPED_TRACE(line);
    if (!c.accepted) {
      // Only UsageError counts as a refusal. An exception of another type leaves the loop and
      // fails the test.
      try {
        cli::ParseArguments(c.arguments, c.isWinNT);
        // Reached only when nothing was thrown. It does not end the test, so the remaining rows
        // are still tried.
        ADD_FAILURE() << "accepted";
      } catch (const cli::UsageError& e) {
        // A part is enough, so that a row can pin the words that matter and leave the rest of the
        // message free to change.
        EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
      }
      continue;
    }
    // Called outside a try block: if a row that should be accepted is refused, the exception ends
    // the whole test and the rows after it are not run.
    const cli::Command command = cli::ParseArguments(c.arguments, c.isWinNT);
    EXPECT_EQ(command.kind, c.kind);
    // A null key is an expectation too: list, export, import and the like must leave both row and
    // pairs empty.
    if (c.key == nullptr) {
      EXPECT_EQ(KeyOf(command), nullptr);
    } else {
      // Stops the whole test, not just this row, when the parser gave no key.
      ASSERT_NE(KeyOf(command), nullptr);
      EXPECT_STREQ(KeyOf(command), c.key);
    }
    EXPECT_EQ(ValueOf(command), c.value);
    // Checked for every accepted row, so commands that take no file must leave it empty. For
    // export, empty text also stands for standard output: "export" and "export -" give the same
    // result.
    EXPECT_EQ(command.file, c.file);
  }
}

// The options every command knows, those of one command, and "--" and "-".
TEST(ParseArguments, OptionsTheirEndAndStandardStreams) {
  // Has no column for a refusal, since every row here must be accepted. No row depends on the
  // platform either, so the loop always passes false.
  struct OptionCase {
    std::vector<std::string> arguments;
    CommandKind kind;
    bool verbose;
    bool json;
    std::string file;
    std::string value;
  };
  // The first "--" ends the options wherever it stands and is dropped; a second one is an ordinary
  // operand. So "set AMSTRING -- -x" stores "-x", which is refused without the "--", and "set --
  // AMSTRING --" stores "--". A lone "-" keeps its meaning even after "--": "export -- -" still
  // gives an empty file name, while "export -- -v" names a file "-v".
  const std::vector<OptionCase> cases = {
      {{"-h"}, CommandKind::Help, false, false, {}, {}},
      {{"--help"}, CommandKind::Help, false, false, {}, {}},
      {{"-V"}, CommandKind::Version, false, false, {}, {}},
      {{"--version"}, CommandKind::Version, false, false, {}, {}},
      // help answers wherever it is asked, before any other check
      {{"--help", "list"}, CommandKind::Help, false, false, {}, {}},
      {{"get", "-h", "NOSUCHKEY"}, CommandKind::Help, false, false, {}, {}},
      {{"list", "--json"}, CommandKind::List, false, true, {}, {}},
      {{"import", "-v", "site.INI"}, CommandKind::Import, true, false, "site.INI", {}},
      {{"--verbose", "import", "site.INI"}, CommandKind::Import, true, false, "site.INI", {}},
      {{"set", "--verbose", "MODE", "x"}, CommandKind::Set, true, false, {}, "x"},
      {{"diff", "site.INI"}, CommandKind::Diff, false, false, "site.INI", {}},
      // "-" is standard input or output, "--" ends the options
      {{"import", "-"}, CommandKind::Import, false, false, "/dev/stdin", {}},
      {{"diff", "-"}, CommandKind::Diff, false, false, "/dev/stdin", {}},
      {{"export", "--"}, CommandKind::Export, false, false, {}, {}},
      {{"export", "--", "-"}, CommandKind::Export, false, false, {}, {}},
      {{"export", "--", "--"}, CommandKind::Export, false, false, "--", {}},
      {{"export", "--", "-v"}, CommandKind::Export, false, false, "-v", {}},
      {{"import", "-v", "--", "-h"}, CommandKind::Import, true, false, "-h", {}},
      {{"set", "AMSTRING", "--", "-x"}, CommandKind::Set, false, false, {}, "-x"},
      {{"set", "--", "AMSTRING", "--"}, CommandKind::Set, false, false, {}, "--"},
  };
  for (const OptionCase& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    const cli::Command command = cli::ParseArguments(c.arguments, false);
    EXPECT_EQ(command.kind, c.kind);
    // Both flags are compared in every row, so an option that was not given must stay false.
    EXPECT_EQ(command.verbose, c.verbose);
    EXPECT_EQ(command.json, c.json);
    EXPECT_EQ(command.file, c.file);
    EXPECT_EQ(ValueOf(command), c.value);
  }
}

// Several pairs: each key's row and value, in the order given.
TEST(ParseArguments, SetTakesSeveralPairs) {
  // The "--" is needed for the last value, as "-1" would otherwise be taken for an option. The
  // eight operands after it make four pairs. Keys are matched in any letter case and come back as
  // the table's own, while values keep their blanks and their case: "true" is not turned into
  // capitals here.
  const cli::Command command = cli::ParseArguments(
      {"set", "--", "memsize", "64", "AMSTRING", " AM ", "localshare", "true", "MODE", "-1"},
      false);
  // Must hold before the loop, which runs over the parsed pairs and would read past the four
  // expected ones if there were more.
  ASSERT_EQ(command.pairs.size(), 4u);
  const std::pair<const char*, const char*> expected[] = {
      {"MEMSIZE", "64"}, {"AMSTRING", " AM "}, {"LOCALSHARE", "true"}, {"MODE", "-1"}};
  for (std::size_t i = 0; i < command.pairs.size(); ++i) {
    EXPECT_EQ(command.pairs[i].row->key, expected[i].first);
    EXPECT_EQ(command.pairs[i].value, expected[i].second);
  }
}

// set's machine-readable options: --check and --json, and --expect KEY=VALUE as often as
// there are keys, each checked as set's keys are.
TEST(ParseArguments, SetChecksAndExpectations) {
  // Each --expect takes the argument that follows it and splits it at the equals sign.
  // "langdriver=" expects the empty text, which is a value like any other, and "MODE= 0 " keeps
  // both blanks. The pair to set comes after "--" and is not counted among the expectations.
  const cli::Command command =
      cli::ParseArguments({"set", "--check", "--json", "--expect", "langdriver=", "--expect",
                           "MODE= 0 ", "--", "LANGDRIVER", "x"},
                          false);
  EXPECT_TRUE(command.check);
  EXPECT_TRUE(command.json);
  // The entries are indexed below, so a wrong count has to end the test here.
  ASSERT_EQ(command.expected.size(), 2u);
  EXPECT_EQ(command.expected[0].row->key, "LANGDRIVER");
  EXPECT_EQ(command.expected[0].value, "");
  EXPECT_EQ(command.expected[1].value, " 0 ");
  // Each list has one thing wrong with it. In the second, --expect consumes the first MODE and
  // leaves "MODE 1" as a good pair, so only the missing equals sign can be refused. In the fourth,
  // "MODE=1" and "mode=2" name the same key, because letter case is ignored.
  const std::pair<std::vector<std::string>, std::string> refused[] = {
      {{"set", "--expect"}, "option '--expect' needs KEY=VALUE"},
      {{"set", "--expect", "MODE", "MODE", "1"}, "'--expect' takes KEY=VALUE, not 'MODE'"},
      {{"set", "--expect", "NOSUCH=1", "MODE", "1"}, "unknown key 'NOSUCH'"},
      {{"set", "--expect", "MODE=1", "--expect", "mode=2", "MODE", "1"}, "expected twice"},
      {{"get", "--check", "MODE"}, "'get' takes no option '--check'"},
      {{"list", "--expect", "MODE=1"}, "'list' takes no option '--expect'"},
  };
  for (const auto& [arguments, errorPart] : refused) {
    SCOPED_TRACE(errorPart);
    try {
      cli::ParseArguments(arguments, false);
      ADD_FAILURE() << "accepted";
    } catch (const cli::UsageError& e) {
      EXPECT_NE(std::string(e.what()).find(errorPart), std::string::npos) << e.what();
    }
  }
}

// The history's commands: their options, operands and what they refuse.
TEST(ParseArguments, LogAndRevertTheirOptionsAndOperands) {
  using Kind = cli::CommandKind;
  // The members from kind on have defaults that match a plain "log"; a refused row fills them in
  // but they are not compared.
  struct HistoryCase {
    std::vector<std::string> arguments;
    std::string errorPart;  // empty when accepted
    Kind kind = Kind::Log;
    std::string key;
    // Without -n there is no number at all, which differs from any number given; 0 cannot be
    // given, as the parser refuses it.
    std::optional<std::int64_t> last;
    bool json = false;
    std::int64_t session = 0;
    bool force = false;
  };
  // A key of the settings table is turned into the engine's path, a semicolon and the entry name:
  // localshare becomes "\SYSTEM\INIT\;LOCAL SHARE". Text already in that form, such as "\A\;B",
  // passes unchanged even though no setting has it. The whole of a number must be digits, so "2x"
  // is refused. "-5" fails as an unknown option, and only after "--" does it reach the check for a
  // positive number.
  const std::vector<HistoryCase> cases = {
      {{"log"}, {}, Kind::Log, {}, {}, false, 0, false},
      {{"-n", "3", "log", "--json", "localshare"},
       {},
       Kind::Log,
       "\\SYSTEM\\INIT\\;LOCAL SHARE",
       3,
       true,
       0,
       false},
      {{"log", "\\A\\;B"}, {}, Kind::Log, "\\A\\;B", {}, false, 0, false},
      {{"revert", "--force", "12"}, {}, Kind::Revert, {}, {}, false, 12, true},
      {{"log", "-n"}, "option '-n' needs N", Kind::Log, {}, {}, false, 0, false},
      {{"log", "-n", "0"},
       "'-n' takes a positive number, not '0'",
       Kind::Log,
       {},
       {},
       false,
       0,
       false},
      {{"log", "-n", "2x"}, "'-n' takes a positive number", Kind::Log, {}, {}, false, 0, false},
      {{"log", "NOSUCHKEY"}, "unknown key 'NOSUCHKEY'", Kind::Log, {}, {}, false, 0, false},
      {{"log", "a", "b"}, "'log' takes 0 operands or 1, not 2", Kind::Log, {}, {}, false, 0, false},
      {{"log", "--force"}, "'log' takes no option '--force'", Kind::Log, {}, {}, false, 0, false},
      {{"revert"}, "'revert' takes 1 operand, not 0", Kind::Log, {}, {}, false, 0, false},
      {{"revert", "--json", "1"},
       "'revert' takes no option '--json'",
       Kind::Log,
       {},
       {},
       false,
       0,
       false},
      {{"revert", "-5"}, "unknown option '-5'", Kind::Log, {}, {}, false, 0, false},
      {{"revert", "--", "-5"},
       "'revert' takes a positive number, not '-5'",
       Kind::Log,
       {},
       {},
       false,
       0,
       false},
      {{"revert", "1", "-x"}, "option '-x' after the operand", Kind::Log, {}, {}, false, 0, false},
  };
  for (const HistoryCase& c : cases) {
    std::string line;
    for (const std::string& argument : c.arguments) line += argument + " ";
    SCOPED_TRACE(line);
    // Empty text would be found in any message, so it can serve as the mark of an accepted row.
    if (!c.errorPart.empty()) {
      try {
        cli::ParseArguments(c.arguments, false);
        ADD_FAILURE() << "accepted";
      } catch (const cli::UsageError& e) {
        EXPECT_NE(std::string(e.what()).find(c.errorPart), std::string::npos) << e.what();
      }
      continue;
    }
    const cli::Command command = cli::ParseArguments(c.arguments, false);
    EXPECT_EQ(command.kind, c.kind);
    EXPECT_EQ(command.key, c.key);
    // Compares the optionals themselves: a row without a number demands that the command has none,
    // and 3 demands exactly 3.
    EXPECT_EQ(command.last, c.last);
    EXPECT_EQ(command.json, c.json);
    EXPECT_EQ(command.session, c.session);
    EXPECT_EQ(command.force, c.force);
  }
  // Help and version are answered for these commands as well, whether the option comes after the
  // command or before it.
  EXPECT_EQ(cli::ParseArguments({"log", "--help"}, false).kind, Kind::Help);
  EXPECT_EQ(cli::ParseArguments({"-V", "revert", "1"}, false).kind, Kind::Version);
}

}  // namespace
