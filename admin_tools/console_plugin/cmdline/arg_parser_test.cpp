/*
 * Pins down what the parser does with whole command lines: the result code, the component it
 * selects, the stored values and the exact text on both output streams. Parse runs a line through
 * a new ArgParser, since a parser takes one line only, and gathers all of this in an Outcome for
 * the tests to compare. Here 2 stands for an accepted command, 3 for a rejected line, 1 for help
 * or an empty line and 0 for a parser that has not parsed yet. Printed texts are compared in full,
 * so a change of wording or of the order of shapes shows up.
 */
#include "admin_tools/console_plugin/cmdline/arg_parser.h"

#include <stdexcept>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <gtest/gtest.h>

#include "admin_tools/console_plugin/cmdline/command_desc.h"
#include "admin_tools/console_plugin/testing/capture_std.h"

namespace arg_parser_test {
namespace {

using Args = std::vector<std::string>;

// Holds its own values, so a test can read them after the parser is gone. The defaults equal what
// a parser reports before its first parse.
struct Outcome {
  int result = 0;
  ArgParser::Selector selector = ArgParser::NoModule;
  std::string out;
  std::string err;
  boost::program_options::variables_map args;
};

// Parses "halvgard-control <args...>" with a fresh parser.
Outcome Parse(const Args& args) {
  // argv borrows the text of `args`, which the caller keeps alive until Parse returns.
  std::vector<const char*> argv = {"halvgard-control"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  ArgParser parser;
  Outcome outcome;
  {
    // The capture covers the parse alone, and its texts are read before the block ends it, so
    // later messages of the test framework are not swallowed. A parse that throws leaves the block
    // as well, and the capture ends before the exception reaches the test.
    console_testing::CaptureStd capture;
    parser.ParseCommandLine(static_cast<int>(argv.size()), argv.data());
    outcome.out = capture.out();
    outcome.err = capture.err();
  }
  outcome.result = parser.ParseResult();
  outcome.selector = parser.ModuleSelector();
  outcome.args = parser.Args();
  return outcome;
}

// Brackets keep empty arguments visible in a failure message: {"--scan-file", ""} becomes
// [--scan-file][].
std::string Joined(const Args& args) {
  std::string text;
  for (const std::string& arg : args) text += "[" + arg + "]";
  return text;
}

const char kNotACommand[] =
    "The specified command is not a correct application command. Run --help to view the "
    "command list.\n";
// The two query usages are kept apart so that the ambiguity case can join them, the quarantine one
// first, as the parser prints it.
const char kQuarantineQuery[] =
    "  halvgard-control [-Q] --query <filter> [--limit <number>] [--offset <number>] "
    "[--detailed]\n";
const char kEventLogQuery[] =
    "  halvgard-control [-E] --query <filter> [--limit <number>] [--offset <number>] "
    "[--file <file>] [--file-format <format>] [--db <database-file>]\n";

struct LineCase {
  Args args;
  int result;
  // The one shape that fitted, also when its free arguments reject the line.
  ArgParser::Selector selector;
  // Usage lines are expected here, also for an ambiguous line, whose introducing sentence goes to
  // `err`. "Invalid command line options" goes to `out` together with its usages.
  std::string out;
  std::string err;
};

// Command lines with their verdict and everything the parser prints.
TEST(ArgParserTest, CommandLines) {
  // An accepted row prints nothing. When no shape fits, the usages shown belong to commands that
  // an option of the line names or begins to name: --get-task begins both --get-task-list and
  // --get-task-state, so both appear, while -Q or a bare word names no command and gets
  // kNotACommand. A rejection over free arguments comes after a shape was chosen, so those rows
  // expect 3 together with a component.
  const std::vector<LineCase> cases = {
      // Exactly one shape fits; the component prefix is optional.
      {{"--get-task-list"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"-T", "--get-task-list"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"--task-and-settings", "--get-task-list"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"--stop-app", "--debug"}, 2, ArgParser::General, "", ""},
      {{"-Q", "--query", "x"}, 2, ArgParser::QuarantineBackup, "", ""},
      {{"-E", "--query"}, 2, ArgParser::EventLog, "", ""},
      {{"--count"}, 2, ArgParser::EventLog, "", ""},
      // The value of get-stat decides between the quarantine switch and the
      // statistics command.
      {{"--get-stat"}, 2, ArgParser::QuarantineBackup, "", ""},
      {{"--get-stat", "ODS"}, 2, ArgParser::Statistics, "", ""},
      {{"--start-task", "5", "--wait-events"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"--start-task", "5", "--progress"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"-C", "t", "--use-task-type", "ODS"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"--crea", "t", "--use-task-type", "ODS"}, 2, ArgParser::TaskAndSettings, "", ""},
      // A required option that is missing is the command's business.
      {{"--import-settings"}, 2, ArgParser::TaskAndSettings, "", ""},
      {{"--register-app"}, 2, ArgParser::General, "", ""},

      // Another component's prefix makes every shape unfit.
      {{"-Q", "--get-task-list"},
       3,
       ArgParser::NoModule,
       "Invalid command line options. Usage:\n  halvgard-control [-T] --get-task-list\n",
       ""},
      {{"-T", "--start-app"},
       3,
       ArgParser::NoModule,
       "Invalid command line options. Usage:\n  halvgard-control --start-app\n",
       ""},
      // A stray word, or a value missing.
      {{"--get-task-list", "extra"},
       3,
       ArgParser::NoModule,
       "Invalid command line options. Usage:\n  halvgard-control [-T] --get-task-list\n",
       ""},
      {{"--create-task"},
       3,
       ArgParser::NoModule,
       "Invalid command line options. Usage:\n  halvgard-control [-T] --create-task <name> "
       "--use-task-type <task-type> [--file <file>] [--file-format <format>]\n",
       ""},
      // Every shape whose command an option of the line begins to name.
      {{"--get-task", "x", "y"},
       3,
       ArgParser::NoModule,
       "Invalid command line options. Usage:\n  halvgard-control [-T] --get-task-list\n"
       "  halvgard-control [-T] --get-task-state <task-id> [--use-name]\n",
       ""},
      {{"-Q"}, 3, ArgParser::NoModule, "", kNotACommand},
      {{"word"}, 3, ArgParser::NoModule, "", kNotACommand},

      // Commands of the same name in two components.
      {{"--query", "x"},
       3,
       ArgParser::NoModule,
       std::string(kQuarantineQuery) + kEventLogQuery,
       "Ambiguous command options. Could be interpreted as:\n"},
      {{"--remove", "5"},
       3,
       ArgParser::NoModule,
       "  halvgard-control [-Q] --remove <object-id>\n"
       "  halvgard-control [-E] --remove <filter> [--db <database-file>]\n",
       "Ambiguous command options. Could be interpreted as:\n"},

      // Free arguments a shape does not take.
      {{"--get-settings", "5", "a.b=c"},
       3,
       ArgParser::TaskAndSettings,
       "",
       "Error: unexpected option - 'a.b=c'\n"},
      {{"--set-settings", "5", "a.b", "c.d"},
       3,
       ArgParser::TaskAndSettings,
       "",
       "Error: unexpected options - 'a.b', 'c.d'\n"},
      {{"--export-settings", "--file", "f", "x.y = 1"},
       3,
       ArgParser::TaskAndSettings,
       "",
       "Error: unexpected option - 'x.y=1'\n"},
  };
  for (const LineCase& c : cases) {
    const Outcome outcome = Parse(c.args);
    // Names the command line in the failures that follow, since all rows share these four checks.
    SCOPED_TRACE(Joined(c.args));
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.selector, c.selector);
    EXPECT_EQ(outcome.out, c.out);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST(ArgParserTest, ValuesOfTheFittingShape) {
  Outcome o = Parse({"-Q", "--query", "x", "--limit", "3"});
  EXPECT_EQ(o.args["query"].as<std::string>(), "x");
  // as<T>() demands the stored type exactly, so this also shows that a number is kept as text and
  // that converting it is left to the reader of the values.
  EXPECT_EQ(o.args["limit"].as<std::string>(), "3");
  EXPECT_EQ(o.args.count("quarantine-backup"), 1u);

  // An optional value left out is the empty text; the next option is not taken.
  o = Parse({"-E", "--query", "--limit", "3"});
  EXPECT_EQ(o.args["query"].as<std::string>(), "");
  EXPECT_EQ(o.args["limit"].as<std::string>(), "3");

  o = Parse({"--register-app", "--use-path", "p", "--use-params", "a", "--use-params", "b"});
  EXPECT_EQ(o.args["use-params"].as<std::vector<std::string>>(), (Args{"a", "b"}));

  o = Parse({"--add-object", "f1", "f2", "f3"});
  EXPECT_EQ(o.args["add-object"].as<std::vector<std::string>>(), (Args{"f1", "f2", "f3"}));

  // Short forms are stored under the long name.
  o = Parse({"-D", "7", "-N"});
  EXPECT_EQ(o.args["delete-task"].as<std::string>(), "7");
  EXPECT_EQ(o.args.count("use-name"), 1u);
}

TEST(ArgParserTest, HungryOptionTakesEveryLaterToken) {
  // After --get-task-list the word --help gives result 1; the 2 expected here shows that behind
  // --scan-file it is just a file name.
  Outcome o = Parse({"--scan-file", "x", "--help", "--get-task-list", "-Q"});
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(o.args["scan-file"].as<std::vector<std::string>>(),
            (Args{"x", "--help", "--get-task-list", "-Q"}));

  // The first file may look like an option, or like an abbreviation of one.
  for (const char* first : {"--help", "-Q", "a", "debug", "scan"}) {
    o = Parse({"--scan-file", first, "b"});
    EXPECT_EQ(o.result, 2) << first;
    EXPECT_EQ(o.args["scan-file"].as<std::vector<std::string>>(), (Args{first, "b"}));
  }

  // Placed after the files the action is one more file.
  o = Parse({"--scan-file", "a", "--action", "Skip", "b"});
  EXPECT_EQ(o.args["scan-file"].as<std::vector<std::string>>(),
            (Args{"a", "--action", "Skip", "b"}));
  EXPECT_EQ(o.args.count("action"), 0u);

  o = Parse({"--action", "Skip", "--scan-file", "a", "b"});
  EXPECT_EQ(o.args["action"].as<std::string>(), "Skip");
  EXPECT_EQ(o.args["scan-file"].as<std::vector<std::string>>(), (Args{"a", "b"}));

  // Empty tokens are values too, wherever they stand.
  for (const Args& files : {Args{"", ""}, Args{"/tmp", ""}, Args{"", "", ""}, Args{"", "a", ""}}) {
    // The stored list has to equal the tokens given, so an empty file name may be neither dropped
    // nor merged with its neighbour.
    Args line = {"--scan-file"};
    line.insert(line.end(), files.begin(), files.end());
    o = Parse(line);
    EXPECT_EQ(o.result, 2) << o.err;
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(o.args["scan-file"].as<std::vector<std::string>>(), files);
  }
}

TEST(ArgParserTest, FreeArguments) {
  // Each assignment is cut at its first '=' and trimmed: " a.b = c " gives {"a.b", "c"} and
  // "a=b=c" gives {"a", "b=c"}. A missing name or value earns a warning and is left out of the
  // list, yet the result stays 2. An empty argument is passed over without a warning.
  const Outcome o = Parse({"--set-settings", "5", " a.b = c ", "a=b=c", "a.b=", "=x", "", "s.n=v"});
  EXPECT_EQ(o.result, 2);
  EXPECT_EQ(o.err,
            "Warning: invalid command line option format 'a.b='.\n"
            "Warning: invalid command line option format '=x'.\n");
  EXPECT_EQ(o.args[ArgParser::kSetVar].as<ArgParser::SetVarList>(),
            (ArgParser::SetVarList{{"a.b", "c"}, {"a", "b=c"}, {"s.n", "v"}}));
  // --set-settings takes assignments, so the list of plain names must be absent, not merely empty.
  EXPECT_EQ(o.args.count(ArgParser::kGetVar), 0u);
  EXPECT_EQ(o.args.count("fake_positional_option_name"), 0u);

  // A named option after free arguments is still read as an option, unlike one after --scan-file.
  const Outcome g = Parse({"--get-app-settings", "s.a", "s.b", "--file", "f"});
  EXPECT_EQ(g.result, 2);
  EXPECT_EQ(g.args[ArgParser::kGetVar].as<ArgParser::GetVarList>(), (Args{"s.a", "s.b"}));
  EXPECT_EQ(g.args["file"].as<std::string>(), "f");
}

TEST(ArgParserTest, DiagnosisOfAnUnnamedOptionListsEveryShape) {
  for (const char* dash : {"-", "--"}) {
    const Outcome o = Parse({dash});
    EXPECT_EQ(o.result, 3);
    // A second parser that is never given a line supplies the shapes. The expected text is built
    // from its Modules(), so a new shape needs no change here, but the printed order must be that
    // of the list.
    ArgParser parser;
    std::string expected = "Invalid command line options. Usage:\n";
    for (const CommandDesc& desc : parser.Modules()) {
      std::ostringstream line;
      line << "  " << desc << '\n';
      expected += line.str();
    }
    EXPECT_EQ(o.out, expected) << dash;
  }
}

// Both exceptions come out of ParseCommandLine, so a caller has to expect them besides the result
// code. In the second line --fi begins both --file and --file-format.
TEST(ArgParserTest, LibraryErrorsLeaveTheParse) {
  // Given twice: the library's error while storing the values.
  EXPECT_THROW(Parse({"--stop-app", "--stop-app"}), boost::program_options::multiple_occurrences);
  // An abbreviation of two options of one shape.
  EXPECT_THROW(Parse({"--get-settings", "5", "--fi", "x"}),
               boost::program_options::ambiguous_option);
}

TEST(ArgParserTest, ParsesOnce) {
  const char* argv[] = {"halvgard-control", "--get-task-list"};
  ArgParser parser;
  EXPECT_EQ(parser.ParseResult(), 0);
  EXPECT_EQ(parser.ModuleSelector(), ArgParser::NoModule);
  parser.ParseCommandLine(2, argv);
  try {
    // FAIL() leaves the test by returning, so the handler below sees only what the parser throws.
    parser.ParseCommandLine(2, argv);
    FAIL() << "parsed twice";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Repited parsing");
  }
  EXPECT_EQ(parser.ParseResult(), 2);
}

TEST(ArgParserTest, HelpAndTheEmptyLine) {
  // argv holds the program name alone here, and that counts as an empty line.
  Outcome o = Parse({});
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.out, "");
  EXPECT_EQ(o.err, "Empty command line. Run --help to view the command list.\n");

  // Help wins over a command that would fit by itself, and then no values are stored.
  o = Parse({"--get-task-list", "--help"});
  EXPECT_EQ(o.result, 1);
  EXPECT_EQ(o.args.size(), 0u);
}

}  // namespace
}  // namespace arg_parser_test
