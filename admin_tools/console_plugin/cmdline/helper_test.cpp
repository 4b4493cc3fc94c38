/*
 * Runs whole command lines through HelpHandler and compares what reaches standard output and
 * standard error with the expected text. Help builds the argument vector and returns the verdict
 * with both outputs; Titles cuts an output down to its headings, so one table can check which
 * groups appear and in what order. Further tests pin exact text, lines that are left to the
 * parser, the error for several component prefixes, and the module selection on its own.
 */
#include "admin_tools/console_plugin/cmdline/helper.h"

#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/testing/capture_std.h"

namespace helper_test {
namespace {

using Args = std::vector<std::string>;

// Result of one Handle call. Both streams are kept apart because the empty-line message must go to
// standard error while help goes to standard output.
struct Printed {
  bool handled = false;
  std::string out;
  std::string err;
};

// Takes the line without the program name, which is put in front because Handle expects a
// main-style argv. The pointers refer to the strings in args, so args must stay unchanged during
// the call. An exception from Handle passes through to the test.
Printed Help(const Args& args) {
  std::vector<const char*> argv = {"halvgard-control"};
  for (const std::string& arg : args) argv.push_back(arg.c_str());
  // Declared before the handler, which only keeps a reference to the list and so has to be
  // destroyed first.
  ArgParser parser;  // owns the module list
  HelpHandler help(parser.Modules());
  console_testing::CaptureStd capture;
  Printed printed;
  printed.handled = help.Handle(static_cast<int>(argv.size()), argv.data());
  printed.out = capture.out();
  printed.err = capture.err();
  return printed;
}

// The group titles of a help text: the lines that are not indented.
std::string Titles(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  std::string titles;
  while (std::getline(lines, line)) {
    // Option lines start with a blank and are skipped, as are the empty lines between groups. The
    // bar closes each title: "Options:", an indented line, an empty line and "Log commands:" give
    // "Options:|Log commands:|".
    if (!line.empty() && line[0] != ' ') titles += line + "|";
  }
  return titles;
}

const char kUserLayout[] =
    "Options:|General application commands:|Schedule commands:|EventManager commands:|"
    "Task and settings manager commands:|Quarantine/backup commands:|Statistics commands:|"
    "Log commands:|";
// Differs from the user layout only by the utility options and the supervisor commands, which come
// right after the general options.
const char kAdminLayout[] =
    "Options:|Utility options:|Supervisor commands:|General application commands:|"
    "Schedule commands:|EventManager commands:|Task and settings manager commands:|"
    "Quarantine/backup commands:|Statistics commands:|Log commands:|";

// One help line, without the program name, and the titles expected from it in the form that Titles
// returns.
struct TitlesCase {
  Args args;
  std::string titles;
};

// Which groups each help line prints, in order.
TEST(HelpHandlerTest, GroupsOfEachHelpLine) {
  // The table also fixes precedence and order. With both help switches the user layout wins. A
  // command may be named without dashes ("st"), and its shapes come in an order independent of the
  // line: "--delete-task st" still prints start-app first. A command given twice is printed twice,
  // and "--query" prints two shapes because two modules offer it.
  const std::vector<TitlesCase> cases = {
      {{"--help"}, kUserLayout},
      {{"-H"}, kUserLayout},
      {{"--admin-help"}, kAdminLayout},
      {{"--admin-help", "--help"}, kUserLayout},
      {{"--help", "-T"}, "Options:|Schedule commands:|Task and settings manager commands:|"},
      {{"--admin-help", "-T"},
       "Options:|Utility options:|Schedule commands:|Task and settings manager commands:|"},
      {{"--help", "-Q"}, "Options:|Quarantine/backup commands:|"},
      {{"--admin-help", "--quarantine-backup"}, "Options:|Quarantine/backup commands:|"},
      {{"--help", "-S"}, "Options:|Statistics commands:|"},
      {{"--admin-help", "-E"}, "Options:|Log commands:|"},
      // An abbreviation counts as the prefix.
      {{"--help", "--stat"}, "Options:|Statistics commands:|"},
      // Command help: every shape whose command an argument names.
      {{"--help", "--start-task"}, "Command start-task help:|"},
      {{"--help", "--query"}, "Command query help:|Command query help:|"},
      {{"--help", "st"},
       "Command start-app help:|Command stop-app help:|Command start-task help:|"
       "Command stop-task help:|"},
      {{"--help", "--st"},
       "Command start-app help:|Command stop-app help:|Command start-task help:|"
       "Command stop-task help:|"},
      {{"--help", "--delete-task", "st"},
       "Command start-app help:|Command stop-app help:|Command delete-task help:|"
       "Command start-task help:|Command stop-task help:|"},
      {{"-C", "--help"}, "Command create-task help:|"},
      {{"--help", "--stop-app", "--stop-app"}, "Command stop-app help:|Command stop-app help:|"},
  };
  for (const TitlesCase& c : cases) {
    // Joined only to show in a failure message which row of the table failed.
    std::string line;
    for (const std::string& arg : c.args) line += arg + " ";
    const Printed printed = Help(c.args);
    EXPECT_TRUE(printed.handled) << line;
    EXPECT_EQ(Titles(printed.out), c.titles) << line;
    EXPECT_EQ(printed.err, "") << line;
  }
}

// Compares complete texts, so wrapping and column positions count too. Descriptions start after 24
// characters for start-app, but after 30 for start-task, whose prefix entry is wider. The
// start-app help shows no component prefix.
TEST(HelpHandlerTest, CommandHelpText) {
  EXPECT_EQ(Help({"--help", "--start-app"}).out,
            "Command start-app help:\n"
            "  --start-app           starts the application.\n"
            "\n");
  // The prefix of the command's component, then the command with its
  // description filled in with the names of its options.
  EXPECT_EQ(Help({"--start-task", "--help"}).out,
            "Command start-task help:\n"
            "  -T [ --task-and-settings ]  select the Task and settings manager command \n"
            "                              subset (selected by default if none of the \n"
            "                              component prefixes is specified)\n"
            "  --start-task <task-id>      start the task with ID. Options:\n"
            "                              --wait-events,-W run and wait for events\n"
            "                              --file,-F <file>\n"
            "                                      You can save the events to\n"
            "                                      this file (instead of outputting them\n"
            "                                      to the console)\n"
            "                              --progress show task progress (applicable for\n"
            "                                      on-demand scan and update task types)\n"
            "                              --use-name,-N use task name instead\n"
            "                                      of task-id\n"
            "\n");
  // Two shapes share this command. Each must open with its own prefix, and the quarantine shape
  // must come before the event log one; the two presence checks keep the order comparison from
  // being decided by a missing text.
  const std::string query = Help({"--help", "--query"}).out;
  EXPECT_NE(query.find("Command query help:\n  -Q [ --quarantine-backup ]"), std::string::npos);
  EXPECT_NE(query.find("Command query help:\n  -E [ --event-log ]"), std::string::npos);
  EXPECT_LT(query.find("-Q [ --quarantine-backup ]"), query.find("-E [ --event-log ]"));
}

// A line that is no help request must leave both streams untouched, so that the parser can go on
// with it. "--helpme" is longer than the option name and therefore no abbreviation, and "--help"
// does not count after "--scan-file x". Two prefixes without a help switch return false here
// instead of raising an error.
TEST(HelpHandlerTest, LinesThatAreNoHelpRequest) {
  for (const Args& args : {Args{"--get-task-list"}, Args{"--scan-file", "x", "--help"},
                           Args{"--helpme"}, Args{"-Q", "-S", "--query"}}) {
    const Printed printed = Help(args);
    EXPECT_FALSE(printed.handled);
    EXPECT_EQ(printed.out + printed.err, "");
  }

  // Only the program name is passed, so argc is 1. The line counts as handled although no help is
  // printed.
  const Printed empty = Help({});
  EXPECT_TRUE(empty.handled);
  EXPECT_EQ(empty.out, "");
  EXPECT_EQ(empty.err, "Empty command line. Run --help to view the command list.\n");
}

// The message lists the prefixes in an order of its own: the line gives -S before -Q, yet
// quarantine comes first. FAIL ends the test if Handle returns without raising.
TEST(HelpHandlerTest, SeveralPrefixesOnAHelpLine) {
  try {
    Help({"--help", "-S", "-Q"});
    FAIL() << "no error";
  } catch (const application_error& e) {
    EXPECT_STREQ(e.what(),
                 "The specified command contains more than one component prefix: "
                 "--quarantine-backup, --statistics. You can specify only one component "
                 "prefix.");
    EXPECT_EQ(e.details().exception_type, nullptr);
    EXPECT_EQ(e.details().info, "");
    EXPECT_EQ(e.details().file, "admin_tools/console_plugin/cmdline/helper.cpp");
  }
}

// The selector function is static, so neither a parser nor a handler is built. A command name
// alone selects no module, and "--event" shows that an abbreviated prefix is enough.
TEST(HelpHandlerTest, ModuleSelector) {
  struct Case {
    Args args;
    ArgParser::Selector selector;
  };
  for (const Case& c : std::vector<Case>{{{}, ArgParser::NoModule},
                                         {{"--get-task-list", "x"}, ArgParser::NoModule},
                                         {{"-T"}, ArgParser::TaskAndSettings},
                                         {{"--quarantine-backup"}, ArgParser::QuarantineBackup},
                                         {{"-S", "--query"}, ArgParser::Statistics},
                                         {{"--event"}, ArgParser::EventLog}}) {
    std::vector<const char*> argv = {"halvgard-control"};
    for (const std::string& arg : c.args) argv.push_back(arg.c_str());
    EXPECT_EQ(HelpHandler::ParseModuleSelector(static_cast<int>(argv.size()), argv.data()),
              c.selector);
  }
}

}  // namespace
}  // namespace helper_test
