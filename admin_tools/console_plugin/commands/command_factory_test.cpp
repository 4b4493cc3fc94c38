/*
 * Checks the command factory from its own table and from hand-made option maps, without the
 * command-line parser. Each row is asked for alone and must yield a handler with the row's name
 * and wrapping; further cases cover precedence between options and the refused requests. Handlers
 * are built and asked for their names, but not executed.
 */
#include "admin_tools/console_plugin/commands/command_factory.h"

#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/event_processor.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"

namespace command_factory_test {
namespace {

namespace po = boost::program_options;

// The value "x" is only a filler, because the factory looks at presence alone; false marks it as
// given and not defaulted.
po::variables_map Options(std::initializer_list<const char*> names) {
  po::variables_map options;
  for (const char* name : names) options.emplace(name, po::variable_value(std::string("x"), false));
  return options;
}

TEST(CommandFactoryTest, EveryRowBuildsItsCommand) {
  const auto table = CommandTable();
  // A new command needs this number changed along with the table.
  ASSERT_EQ(table.size(), 45u);
  std::set<std::pair<int, std::string>> seen;
  for (const CommandRow& row : table) {
    SCOPED_TRACE(row.option);
    // The selector is part of the key because query, remove and get-stat are each listed under two
    // components.
    EXPECT_TRUE(seen.emplace(row.selector, row.option).second) << "listed twice";
    const CommandHandlerPtr handler = GetCommand(row.selector, Options({row.option}));
    ASSERT_TRUE(handler);
    EXPECT_STREQ(handler->GetName(), row.option);
    const auto* processor = dynamic_cast<const EventProcessor*>(handler.get());
    EXPECT_EQ(processor != nullptr, row.wrapped);
    // Names the wrapped commands independently of the table: a flag changed there by mistake would
    // still agree with the check above, but not with this one.
    EXPECT_EQ(row.wrapped, std::string(row.option) == "start-task" ||
                               std::string(row.option) == "wait-events");
  }
}

// The map sorts its keys, so the order in which a case lists its options has no influence; the
// winner comes from the order of the table's rows.
TEST(CommandFactoryTest, FirstPresentOptionOfTheSelectedComponentDecides) {
  struct Case {
    ArgParser::Selector selector;
    std::initializer_list<const char*> options;
    const char* name;
  };
  const Case cases[] = {
      {ArgParser::TaskAndSettings, {"progress", "start-task"}, "start-task"},
      {ArgParser::QuarantineBackup, {"query", "export"}, "export"},
      {ArgParser::QuarantineBackup, {"query", "mass-remove"}, "mass-remove"},
      {ArgParser::QuarantineBackup, {"query"}, "query"},
      // Options of another component are not looked at.
      {ArgParser::EventLog, {"get-stat", "rotate"}, "rotate"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_STREQ(GetCommand(c.selector, Options(c.options))->GetName(), c.name);
  }
}

TEST(CommandFactoryTest, Refusals) {
  struct Case {
    ArgParser::Selector selector;
    std::initializer_list<const char*> options;
    const char* message;
  };
  const Case cases[] = {
      {ArgParser::NoModule,
       {"get-task-list"},
       "Specified component prefix is not a correct component prefix."},
      {ArgParser::Statistics, {"get-task-list"}, "Unknown command."},
      {ArgParser::General, {}, "Unknown command."},
  };
  for (const Case& c : cases) {
    try {
      GetCommand(c.selector, Options(c.options));
      // Reached only if GetCommand returned where a refusal was expected.
      ADD_FAILURE() << c.message;
    } catch (const std::logic_error& e) {
      EXPECT_STREQ(e.what(), c.message);
    }
  }
}

}  // namespace
}  // namespace command_factory_test
