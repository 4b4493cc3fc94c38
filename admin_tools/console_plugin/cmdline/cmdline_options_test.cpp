/*
 * Checks the option table against what the option library says of its entries. The first two tests
 * read chosen positions: names, placeholders, token limits and help texts. The last one walks the
 * whole table and compares matching by the bare names with matching by the built entry, which is
 * what lets a caller skip building entries.
 */
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace cmdline_options_test {
namespace {

struct EntryCase {
  // Numeric value of the Opt enumerator, counted from 0. An enumerator inserted before others
  // shifts the ones after it, so the cases here must be renumbered with it.
  std::size_t position;
  std::string long_name;
  std::string shown;  // how the help printer names it, with its placeholder
  // Fewest and most values the option takes: 0 and 0 for a switch, 0 and 1 for a value that may be
  // left out, 1 and 1 for one that must be given.
  unsigned min_tokens;
  unsigned max_tokens;
};

// Entries that share a long name differ in kind; the placeholders are the
// table's own.
TEST(CmdlineOptionsTest, KindsAndPlaceholders) {
  const unsigned kMany = std::numeric_limits<unsigned>::max();  // no limit
  const std::vector<EntryCase> cases = {
      {0, "help", "-H [ --help ]", 0, 0},
      {14, "scan-file", "--scan-file <one or more files>", 1, kMany},
      {32, "add-object", "--add-object <one or more files>", 1, kMany},
      {34, "query", "--query <filter>", 0, 1},
      {49, "query", "--query <filter>", 0, 1},
      {58, "query", "--query <filter>", 0, 1},
      {59, "query", "--query <filter>", 1, 1},
      {35, "remove", "--remove <object-id>", 1, 1},
      {50, "remove", "--remove <filter>", 1, 1},
      {36, "get-stat", "--get-stat", 0, 0},
      {43, "get-stat", "--get-stat <task-type>", 1, 1},
      {30, "progress", "--progress <task-id>", 1, 1},
      {69, "progress", "--progress", 0, 0},
      {48, "count", "--count <filter>", 0, 1},
      {54, "use-params", "--use-params <params>", 1, 1},
      {55, "use-env", "--use-env <env>", 1, 1},
      {71, "use-name", "-N [ --use-name ]", 0, 0},
  };
  const CmdlineOptions& table = CmdlineOptions::Instance();
  ASSERT_EQ(table.size(), CmdlineOptions::kEntries);
  for (const EntryCase& c : cases) {
    const auto& entry = *table[c.position];
    // Long names repeat among the cases, so a failure is told apart by its position.
    SCOPED_TRACE(c.position);
    EXPECT_EQ(entry.long_name(), c.long_name);
    const std::string parameter = entry.format_parameter();
    // A switch has an empty placeholder, so the space is added only with a value: "--query" and
    // "<filter>" give "--query <filter>", while "--get-stat" stays bare.
    EXPECT_EQ(entry.format_name() + (parameter.empty() ? "" : " " + parameter), c.shown);
    EXPECT_EQ(entry.semantic()->min_tokens(), c.min_tokens);
    EXPECT_EQ(entry.semantic()->max_tokens(), c.max_tokens);
  }
}

TEST(CmdlineOptionsTest, Descriptions) {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  EXPECT_EQ(table[0]->description(), table[1]->description());
  EXPECT_EQ(table[58]->description(), "query filter");
  EXPECT_EQ(table[59]->description(), "query filter");
  // Formatted with the options' long names and short letters; the register
  // text keeps its own placeholders.
  EXPECT_EQ(table[24]->description(),
            "start the task with ID. Options:\n"
            "--wait-events,-W run and wait for events\n"
            "--file,-F <file>\n"
            "        You can save the events to\n"
            "        this file (instead of outputting them\n"
            "        to the console)\n"
            "--progress show task progress (applicable for\n"
            "        on-demand scan and update task types)\n"
            "--use-name,-N use task name instead\n"
            "        of task-id");
  EXPECT_EQ(table[7]->description(),
            "register the application (internal/hidden).\nOptions:\n--use-path <path>\n"
            "        use this path\n--use-params <param>\n        use these settings\n"
            "--use-env <var>\n        use these environment variables");
  // Compares addresses: a second call must return the same object, not an equal one.
  EXPECT_EQ(&CmdlineOptions::Instance(), &table);
}

// The names read without building an entry say what the built entry says.
TEST(CmdlineOptionsTest, NamesMatchAsTheLibraryDoes) {
  // Near misses and short forms tried on every entry: "-h" differs from "-H" in case only, and
  // "help,H" is the declared form, not a name.
  const std::vector<std::string> others = {"", "-", "--", "-H", "-h", "-N", "-W", "H", "N",
                                           "x", "-x", "=", "help,H", "use-name,N", "q", "qu"};
  const CmdlineOptions& table = CmdlineOptions::Instance();
  for (std::size_t position = 0; position < CmdlineOptions::kEntries; ++position) {
    const OptionNames& names = CmdlineOptions::Names(static_cast<Opt>(position));
    const auto& entry = *table[position];
    SCOPED_TRACE(entry.long_name());
    EXPECT_EQ(names.LongName(), entry.long_name());
    std::vector<std::string> tried = others;
    // Runs up to and including the full length, so it tries the empty string, each beginning and
    // the whole name.
    for (std::size_t length = 0; length <= entry.long_name().size(); ++length) {
      tried.push_back(entry.long_name().substr(0, length));
    }
    // One character too many must not pass as a beginning of the name.
    tried.push_back(entry.long_name() + "x");
    tried.push_back("-" + entry.long_name());
    tried.push_back(entry.format_name());
    for (const std::string& name : tried) {
      // The flag matters for beginnings: "qu" matches "query" approximately when it is true and
      // not at all when it is false.
      for (bool approximate : {false, true}) {
        EXPECT_EQ(names.Match(name, approximate), entry.match(name, approximate, false, false))
            << '"' << name << '"' << (approximate ? " approximately" : "");
      }
    }
  }
}

}  // namespace
}  // namespace cmdline_options_test
