/*
 * Pins down the command shapes that the parser offers and the behaviour of a single shape. The
 * first two tests walk the parser's list by position, checking usage lines and then components,
 * types and hungry options. The others build a shape step by step to show how flags and copies
 * behave, and check the component letters and prefixes with their errors.
 */
#include "admin_tools/console_plugin/cmdline/command_desc.h"

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

namespace command_desc_test {
namespace {

// Goes through operator<<, so the stream operator and Print are both exercised, and every table
// entry the shape names gets built.
std::string Usage(const CommandDesc& desc) {
  std::ostringstream out;
  out << desc;
  return out.str();
}

// Every accepted command shape, in the order the parser tries them, with the
// usage line it prints of itself.
TEST(CommandModulesTest, EveryShapePrintsItsUsageLine) {
  // Compared by position, so a new shape needs its line at the same place. Long lines are split
  // into adjacent literals that the compiler joins; only a comma ends an entry.
  const std::vector<std::string> expected = {
      "halvgard-control --start-app",
      "halvgard-control --restart-app",
      "halvgard-control --stop-app",
      "halvgard-control --wait-events [--file <file>]",
      "halvgard-control --register-app --use-path <path> [--use-params <params>] [--use-env <env>]",
      "halvgard-control --unregister-app",
      "halvgard-control [-T] --scan-file <one or more files> [--action <action>]",
      "halvgard-control [-T] --create-task <name> --use-task-type <task-type> [--file <file>] "
      "[--file-format <format>]",
      "halvgard-control [-T] --delete-task <task-id> [--use-name]",
      "halvgard-control [-T] --set-settings <task-id> [--file <file>] [--file-format <format>] "
      "[--use-name]",
      "halvgard-control [-T] --get-settings <task-id> [--file <file>] [--file-format <format>] "
      "[--use-name]",
      "halvgard-control [-T] --set-app-settings [--file <file>] [--file-format <format>]",
      "halvgard-control [-T] --get-app-settings [--file <file>] [--file-format <format>]",
      "halvgard-control [-T] --import-settings --file <file>",
      "halvgard-control [-T] --export-settings --file <file>",
      "halvgard-control [-T] --rollback-av-bases",
      "halvgard-control [-T] --start-task <task-id> [--wait-events] [--file <file>] [--progress] "
      "[--use-name]",
      "halvgard-control [-T] --stop-task <task-id> [--use-name]",
      "halvgard-control [-T] --suspend-task <task-id> [--use-name]",
      "halvgard-control [-T] --resume-task <task-id> [--use-name]",
      "halvgard-control [-T] --get-task-list",
      "halvgard-control [-T] --get-task-state <task-id> [--use-name]",
      "halvgard-control [-T] --get-schedule <task-id> [--file <file>] [--file-format <format>] "
      "[--use-name]",
      "halvgard-control [-T] --set-schedule <task-id> [--file <file>] [--file-format <format>] "
      "[--use-name]",
      "halvgard-control [-T] --del-schedule <task-id> [--use-name]",
      "halvgard-control [-T] --show-schedule <type> [--from <date>] [--to <date>] [--task-id "
      "<task-id>] [--use-name]",
      "halvgard-control [-T] --progress <task-id> [--use-name]",
      "halvgard-control [-Q] --add-object <one or more files>",
      "halvgard-control [-Q] --get-one <object-id> [--detailed]",
      "halvgard-control [-Q] --query <filter> [--limit <number>] [--offset <number>] [--detailed]",
      "halvgard-control [-Q] --remove <object-id>",
      "halvgard-control [-Q] --get-stat [--query <filter>]",
      "halvgard-control [-Q] --restore <object-id> [--file <file>]",
      "halvgard-control [-Q] --export <folder> [--query <filter>] [--limit <number>] [--offset "
      "<number>]",
      "halvgard-control [-Q] --import <folder>",
      "halvgard-control [-Q] --mass-remove [--query <filter>] [--limit <number>] [--offset "
      "<number>]",
      "halvgard-control [-S] --app-info [--export-report <file>] [--report-type <format>]",
      "halvgard-control [-S] --get-stat <task-type> [--from <date>] [--to <date>] [--task-id "
      "<task-id>] [--export-report <file>] [--report-type <format>] [--use-name]",
      "halvgard-control [-S] --top-viruses <number> [--from <date>] [--to <date>] [--export-report "
      "<file>] [--report-type <format>]",
      "halvgard-control [-S] --clean-stat",
      "halvgard-control [-E] --count <filter> [--db <database-file>]",
      "halvgard-control [-E] --period [--db <database-file>]",
      "halvgard-control [-E] --query <filter> [--limit <number>] [--offset <number>] [--file "
      "<file>] [--file-format <format>] [--db <database-file>]",
      "halvgard-control [-E] --remove <filter> [--db <database-file>]",
      "halvgard-control [-E] --rotate",
  };
  ArgParser parser;
  const std::vector<CommandDesc>& modules = parser.Modules();
  // Stops the test on a different count, since the loop below indexes both lists with the same
  // number.
  ASSERT_EQ(modules.size(), expected.size());
  for (std::size_t i = 0; i < modules.size(); ++i) {
    // Counted from 1 in the message: "shape 7" is the --scan-file line.
    EXPECT_EQ(Usage(modules[i]), expected[i]) << "shape " << i + 1;
  }
}

TEST(CommandModulesTest, ComponentsTypesAndTheHungryOption) {
  ArgParser parser;
  const std::vector<CommandDesc>& modules = parser.Modules();
  // One word per shape: the number of its component, "s" or "g" for the free arguments it takes,
  // and the hungry option in brackets. So "1h(scan-file)" is a plain TaskAndSettings shape whose
  // scan-file option takes every later token, and "1s" one that takes "section.name=value".
  std::string shapes;
  for (const CommandDesc& desc : modules) {
    // Prints the enumerator's number, so the expected text also fixes the values of
    // ArgParser::Selector: General must stay 5 although its shapes come first.
    shapes += std::to_string(desc.Module());
    if (desc.GetType() == CommandDesc::SetVar) shapes += "s";
    if (desc.GetType() == CommandDesc::GetVar) shapes += "g";
    if (!desc.Hungry().empty()) shapes += "h(" + desc.Hungry() + ")";
    shapes += " ";
  }
  // 6 General, 21 TaskAndSettings, 9 QuarantineBackup, 4 Statistics, 5 EventLog.
  EXPECT_EQ(shapes,
            "5 5 5 5 5 5 "
            "1h(scan-file) 1 1 1s 1g 1s 1g 1s 1g 1 1 1 1 1 1 1 1g 1s 1 1 1 "
            "2 2 2 2 2 2 2 2 2 "
            "3 3 3 3 "
            "4 4 4 4 4 ");
}

TEST(CommandDescTest, MarksPlaceholdersAndCopies) {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  CommandDesc desc(ArgParser::General);
  // The default Props are mandatory, hence no brackets. The entry is passed as a ready description
  // here, not as an Opt.
  desc.Add(table[3]);  // start-app, a switch
  EXPECT_EQ(Usage(desc), "halvgard-control --start-app");
  EXPECT_EQ(desc.Name(), "start-app");

  // The first flag under "file" is recorded as optional, which puts the brackets around both the
  // name and its placeholder.
  desc.Add(table[52], CommandDesc::Props().SetMandatory(false));  // file
  EXPECT_EQ(Usage(desc), "halvgard-control --start-app [--file <file>]");
  // A second entry under the same long name replaces its props.
  desc.Add(table[52], CommandDesc::Props());
  // Three options but two records: both "file" options look up the same one, so the earlier one
  // loses its brackets too.
  EXPECT_EQ(Usage(desc), "halvgard-control --start-app --file <file> --file <file>");

  // Copies share the options (the props are the copy's own; an option
  // without props counts as optional).
  const CommandDesc copy = desc;
  // The shared list now holds four options, but only desc records a flag for use-name. The copy
  // finds none and prints it as optional, which agrees with the flag given here. With a mandatory
  // flag the lines would differ: "--use-name" from desc and "[--use-name]" from the copy.
  desc.Add(table[71], CommandDesc::Props().SetMandatory(false));
  EXPECT_EQ(Usage(copy), Usage(desc));
  EXPECT_EQ(Usage(copy), "halvgard-control --start-app --file <file> --file <file> [--use-name]");
}

TEST(CommandDescTest, SelectorLettersAndPrefixes) {
  // The letters are C strings, so their text is compared and not their addresses; General returns
  // a null pointer and is checked with EXPECT_EQ instead.
  EXPECT_STREQ(selector_letter(ArgParser::TaskAndSettings), "T");
  EXPECT_STREQ(selector_letter(ArgParser::QuarantineBackup), "Q");
  EXPECT_STREQ(selector_letter(ArgParser::Statistics), "S");
  EXPECT_STREQ(selector_letter(ArgParser::EventLog), "E");
  EXPECT_EQ(selector_letter(ArgParser::General), nullptr);
  EXPECT_EQ(selector_prefix(ArgParser::EventLog)->long_name(), "event-log");
  // General has no prefix option, so the pointer is empty and must be tested before it is
  // dereferenced.
  EXPECT_FALSE(selector_prefix(ArgParser::General));

  try {
    selector_letter(ArgParser::NoModule);
    // Reached only when nothing was thrown; it records the failure and leaves the test.
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "Unknown selector");
  }
  try {
    selector_prefix(ArgParser::NoModule);
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The text differs from that of selector_letter: it is thrown by selector_prefix_entry, which
    // selector_prefix calls before it touches the table.
    EXPECT_STREQ(e.what(), "Unknown module selector");
  }
}

}  // namespace
}  // namespace command_desc_test
