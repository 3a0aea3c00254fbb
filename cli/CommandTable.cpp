// SPDX-FileCopyrightText: The Ravelstone developers
// SPDX-License-Identifier: MIT
#include "CommandTable.h"

#include <algorithm>
#include <array>

#include "Commands.h"
#include "HistoryCommands.h"

namespace cli {
namespace {

// Counted from 0, so 23 characters stand before the help text. The hand-written -h, -V and --
// lines in HelpText are padded to this column with literal blanks and must be changed along with
// it.
constexpr std::size_t kHelpColumn = 23;  // where a command's help line starts
constexpr std::size_t kWidth = 80;

// The order here is the order under Options in --help. Each Option that a command lists needs a
// row, because CommandSynopsis and SynopsisRoff dereference their search result without checking
// for the end.
const std::array kOptions = {
    OptionSpec{Option::Verbose, "-v", "--verbose", nullptr, "print the key of each value changed"},
    OptionSpec{Option::Json, nullptr, "--json", nullptr, "answer with one JSON document"},
    OptionSpec{Option::Check, nullptr, "--check", nullptr,
               "make every check of the change and store nothing"},
    OptionSpec{Option::Expect, nullptr, "--expect", "KEY=VALUE",
               "store nothing unless KEY holds VALUE now (repeatable)"},
    OptionSpec{Option::Last, "-n", nullptr, "N", "only the last N sessions"},
    OptionSpec{Option::Force, nullptr, "--force", nullptr, "revert even the values changed since"},
};

// The order of the rows is the order in --help and in the manual page's synopsis. The table is
// built once, on the first call, and then never changes, so pointers and spans into it stay valid
// afterwards. A non-empty operandsRoff must end with a newline, since SynopsisRoff puts ".br"
// straight after it. The operand bounds of `set` do not say that its operands come in pairs.
const std::vector<CommandSpec>& Table() {
  static const std::vector<CommandSpec> table = {
      {"list",
       CommandKind::List,
       0,
       0,
       "",
       "",
       {Option::Json},
       "every setting the engine holds, KEY=value (or JSON)",
       RunList,
       false},
      {"get", CommandKind::Get, 1, 1, "KEY", ".I KEY\n", {}, "print one value", RunGet, false},
      {"set",
       CommandKind::Set,
       2,
       kAnyNumber,
       "KEY VALUE [KEY VALUE...]",
       ".I KEY VALUE\n.RI [ \"KEY VALUE\" ...]\n",
       {Option::Verbose, Option::Check, Option::Json, Option::Expect},
       "store the values given, all of them or none",
       RunSet,
       false},
      {"export",
       CommandKind::Export,
       0,
       1,
       "[FILE|-]",
       ".RI [ FILE | \\- ]\n",
       {},
       "the engine's values as a settings file, all 27 keys (-: output)",
       RunExport,
       false},
      {"import",
       CommandKind::Import,
       1,
       1,
       "FILE|-",
       ".IR FILE | \\-\n",
       {Option::Verbose, Option::Json},
       "store a settings file's 26 values, all of them or none",
       RunImport,
       true},
      {"diff",
       CommandKind::Diff,
       1,
       1,
       "FILE|-",
       ".IR FILE | \\-\n",
       {Option::Json},
       "what import would change: KEY: \"engine-value\" -> \"file-value\"",
       RunDiff,
       false},
      {"log",
       CommandKind::Log,
       0,
       1,
       "[KEY]",
       ".RI [ KEY ]\n",
       {Option::Json, Option::Last},
       "the history, newest session first: session, time (UTC), user, program, "
       "KEY: old -> new",
       RunLog,
       false},
      {"revert",
       CommandKind::Revert,
       1,
       1,
       "SESSION",
       ".I SESSION\n",
       {Option::Force},
       "set the values SESSION changed back, as one new session with the checks of set",
       RunRevert,
       true},
  };
  return table;
}

// The short name wins where there is one, so Verbose gives "-v" and Json gives "--json". A row
// needs at least one of the two names, as a string cannot be built from null.
std::string Spelling(const OptionSpec& option) {
  return option.shortName != nullptr ? option.shortName : option.longName;
}

// Roff may print a bare "-" as a hyphen, while "\-" gives the minus sign a user types: "--json"
// becomes "\-\-json". No other character is escaped.
std::string Roff(std::string_view text) {
  std::string roff;
  for (const char c : text) {
    if (c == '-') roff += '\\';
    roff += c;
  }
  return roff;
}

// `words` joined by blanks into lines that end within kWidth, the first going on from
// `firstColumn`, each later one starting at `indent`.
std::string Wrapped(const std::string& words, std::size_t firstColumn, std::size_t indent) {
  std::string text;
  std::size_t column = firstColumn;
  bool lineStart = true;
  std::size_t start = 0;
  while (start < words.size()) {
    // With no blank left, find gives npos and min turns it into the end of the text, so the last
    // word is taken like the others.
    const std::size_t end = std::min(words.find(' ', start), words.size());
    const std::string word = words.substr(start, end - start);
    start = end + 1;
    // The 1 is the blank before the word: from column 74 a word of 5 characters ends at 80 and
    // stays, one of 6 moves to the next line. The first word is never moved, and a word too long
    // for a line is not split.
    if (!lineStart && column + 1 + word.size() > kWidth) {
      text += "\n" + std::string(indent, ' ');
      column = indent;
    } else if (!lineStart) {
      text += ' ';
      ++column;
    }
    text += word;
    column += word.size();
    lineStart = false;
  }
  return text;
}

// For `log` this gives "log [--json] [-n N] [KEY]". Only Expect gets "..." after its bracket, as
// it may be repeated.
std::string CommandSynopsis(const CommandSpec& command) {
  std::string synopsis = command.name;
  for (const Option option : command.options) {
    const OptionSpec& spec = *std::find_if(kOptions.begin(), kOptions.end(),
                                           [&](const OptionSpec& o) { return o.option == option; });
    synopsis += " [" + Spelling(spec) + (spec.argument ? std::string(" ") + spec.argument : "") +
                "]" + (option == Option::Expect ? "..." : "");
  }
  return *command.operands ? synopsis + " " + command.operands : synopsis;
}

// The commands that take `option`, for its help line.
std::string CommandsTaking(Option option) {
  std::string names;
  for (const CommandSpec& command : Table()) {
    if (std::find(command.options.begin(), command.options.end(), option) == command.options.end())
      continue;
    names += (names.empty() ? "" : ", ") + std::string(command.name);
  }
  return names;
}

}  // namespace

std::span<const CommandSpec> CommandTable() { return Table(); }
std::span<const OptionSpec> OptionTable() { return kOptions; }

// The match is exact, including letter case. Help and Version have no row, so no name leads to
// them here.
const CommandSpec* FindCommand(std::string_view name) {
  for (const CommandSpec& command : Table())
    if (name == command.name) return &command;
  return nullptr;
}

// `kind` must have a row in the table. Help and Version have none, and the search result is
// dereferenced unchecked.
const CommandSpec& CommandOf(CommandKind kind) {
  return *std::find_if(Table().begin(), Table().end(),
                       [kind](const CommandSpec& c) { return c.kind == kind; });
}

// The whole argument must equal a name, so "-n5" or "--expect=KEY" finds nothing. The null checks
// come first because comparing with a null name is undefined.
const OptionSpec* FindOption(std::string_view argument) {
  for (const OptionSpec& option : kOptions) {
    if ((option.shortName != nullptr && argument == option.shortName) ||
        (option.longName != nullptr && argument == option.longName))
      return &option;
  }
  return nullptr;
}

std::string HelpText() {
  std::string text =
      "Usage: ravelstone-cli COMMAND [OPTION...] [OPERAND...]\n"
      "Views and changes the database engine's persistent configuration, and moves it\n"
      "to and from a settings file, without a display.\n\nCommands:\n";
  for (const CommandSpec& command : Table()) {
    const std::string synopsis = "  " + Wrapped(CommandSynopsis(command), 2, 6);
    text += synopsis;
    // Without a newline rfind gives npos, and npos + 1 wraps to 0, so the length is that of the
    // whole synopsis.
    const std::size_t lastLine =
        synopsis.size() - std::min(synopsis.rfind('\n') + 1, synopsis.size());
    // At least two blanks must separate synopsis and help. "  list [--json]" has 15 characters and
    // gets 8 blanks; "  diff [--json] FILE|-" has 22, so its help starts on a line of its own. The
    // test also keeps the subtraction below from going under zero.
    const bool fits = synopsis.find('\n') == std::string::npos && lastLine + 2 <= kHelpColumn;
    text += fits ? std::string(kHelpColumn - lastLine, ' ') : "\n" + std::string(kHelpColumn, ' ');
    text += Wrapped(command.help, kHelpColumn, kHelpColumn) + "\n";
  }
  text += "\nOptions:\n";
  for (const OptionSpec& option : kOptions) {
    std::string spelling = "  ";
    if (option.shortName != nullptr)
      spelling += std::string(option.shortName) + (option.longName ? ", " : "");
    if (option.longName != nullptr) spelling += option.longName;
    if (option.argument != nullptr) spelling += std::string(" ") + option.argument;
    // The help line opens with the commands that accept the option, taken from the table, as in
    // "set, import: print the key of each value changed".
    const std::string help = CommandsTaking(option.option) + ": " + option.help;
    text += spelling +
            (spelling.size() + 1 <= kHelpColumn ? std::string(kHelpColumn - spelling.size(), ' ')
                                                : "\n" + std::string(kHelpColumn, ' ')) +
            Wrapped(help, kHelpColumn, kHelpColumn) + "\n";
  }
  // These three are not in kOptions and so are written out by hand. This text does not pass
  // through Wrapped, so its lines must be kept within kWidth here.
  text += R"(  -h, --help           this text
  -V, --version        the program's version
  --                   the arguments after it are operands
Options come before the operands; one after an operand is a usage error.

Exit status: 0 done (diff: no differences); 1 a failure (its message on standard
error; for the engine's, what the status means, its cause and what to do), a
refused value included; 2 a usage error (unknown command, option or key, wrong
number of operands); 3 diff found differences.

Example: copy one machine's configuration to another
  ravelstone-cli export site.INI        (on the first machine)
  ravelstone-cli diff site.INI          (on the second: what would change)
  ravelstone-cli import site.INI        (on the second)

Keys, value checks and every rule in full: man ravelstone-cli
)";
  return text;
}

// A roff macro counts only at the start of a line, so each piece ends with a newline. `.RB` and
// `.IR` alternate two fonts and join their arguments without blanks, which sets the brackets in
// roman, the option in bold and its argument in italics. "..." is attached to the closing bracket
// for the same reason, and ".br" starts the next command on a new line.
std::string SynopsisRoff() {
  std::string roff;
  for (const CommandSpec& command : Table()) {
    roff += ".B ravelstone-cli " + std::string(command.name) + "\n";
    for (const Option option : command.options) {
      const OptionSpec& spec =
          *std::find_if(kOptions.begin(), kOptions.end(),
                        [&](const OptionSpec& o) { return o.option == option; });
      const std::string repeat = option == Option::Expect ? "..." : "";
      if (spec.argument == nullptr)
        roff += ".RB [ " + Roff(Spelling(spec)) + " ]" + repeat + "\n";
      else
        roff += ".RB [ " + Roff(Spelling(spec)) + "\n.IR " + spec.argument + " ]" + repeat + "\n";
    }
    roff += std::string(command.operandsRoff) + ".br\n";
  }
  return roff;
}

}  // namespace cli
