#include "admin_tools/console_plugin/cmdline/help_layout.h"

#include <sstream>
#include <string>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <boost/make_shared.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <gtest/gtest.h>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

namespace help_layout_test {
namespace {

namespace po = boost::program_options;

constexpr unsigned kLine = 80;

// What the option library's own printer makes of the same group: the layout
// must be its, byte for byte.
std::string LibraryText(const std::string& caption, const HelpOptions& options) {
  po::options_description group(caption, kLine);
  for (const auto& option : options) group.add(option);
  std::ostringstream text;
  text << group;
  return text.str();
}

std::string OurText(const std::string& caption, const HelpOptions& options) {
  std::string text;
  AppendHelpGroup(text, caption, options, kLine);
  return text;
}

boost::shared_ptr<po::option_description> Switch(const char* names, const char* description) {
  return boost::make_shared<po::option_description>(names, po::value<std::string>()->zero_tokens(),
                                                    description);
}
boost::shared_ptr<po::option_description> Valued(const char* names, const char* description) {
  return boost::make_shared<po::option_description>(
      names, po::value<std::string>()->value_name("<value>")->default_value("dflt"), description);
}

const std::string kLong =
    "a description long enough to be wrapped over several lines of the help, with words of "
    "every length, averylongwordthatcannotbebrokenanywhereatallbecauseithasnospaceinsideofit and "
    "more words after it so that the wrapping goes on for a while longer still";

struct LayoutCase {
  const char* name;
  std::string caption;
  HelpOptions options;
};

// Each row is a rule of the layout: the column's width and its limits, a
// name that reaches the column, wrapping and its word rule, paragraphs
// (empty ones too), a tab's indent (on the first line, and one that lies
// beyond the line), leading spaces of continuation lines.
TEST(HelpLayoutTest, LaysOutAsTheOptionLibrary) {
  const std::vector<LayoutCase> cases = {
      {"one switch", "Options", {Switch("help,H", "output this message")}},
      {"no caption", "", {Switch("help", "output this message")}},
      {"no description", "Options", {Switch("quiet", ""), Switch("loud,L", "")}},
      {"column from the widest", "Group",
       {Switch("a", "first"), Switch("a-rather-long-option-name", "second")}},
      {"column at its limit", "Group",
       {Switch("an-option-name-far-too-long-for-any-column-at-all", "goes below"),
        Switch("b", "beside")}},
      {"name exactly at the limit", "Group",
       {Switch("name-of-thirty-four-characters-xx", "text"), Switch("c", "text")}},
      {"valued", "Group", {Valued("use-path,p", "use this path"), Valued("db", kLong.c_str())}},
      {"wrapped", "Group", {Switch("wrap", kLong.c_str())}},
      {"paragraphs", "Group",
       {Switch("para", ("first paragraph\n\nthird after an empty one\n" + kLong).c_str())}},
      {"trailing and leading newlines", "Group",
       {Switch("edges", "\nstarts on a new line"), Switch("ends", "ends with one\n")}},
      {"tab indents continuation lines", "Group",
       {Switch("tab", ("key:\t" + kLong).c_str()),
        Switch("late-tab", (kLong + "\tafter the first line").c_str())}},
      {"spaces at line starts", "Group",
       {Switch("spaces", "words words words words words words words words words words words "
                         "words words  two spaces   three spaces  words words words words "
                         "words words words words words words words words words")}},
      // 55 characters a line beside the column of 24: a word cut 27 after
      // the line's last space stays cut, one cut 26 after it moves on.
      {"word rule at half the line", "Group",
       {Switch("half", (std::string(27, 'a') + ' ' + std::string(40, 'b')).c_str()),
        Switch("less", (std::string(28, 'a') + ' ' + std::string(40, 'b')).c_str())}},
      {"exact line length", "Group",
       {Switch("exact", std::string(55, 'x').c_str()), Switch("more", std::string(56, 'y').c_str()),
        Switch("break", (std::string(54, 'z') + " w").c_str())}},
  };
  for (const LayoutCase& c : cases) {
    EXPECT_EQ(OurText(c.caption, c.options), LibraryText(c.caption, c.options)) << c.name;
  }
}

// Every entry of the control tool's table, alone and all in one group.
TEST(HelpLayoutTest, LaysOutTheWholeTableAsTheOptionLibrary) {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  HelpOptions all;
  for (std::size_t i = 0; i < table.size(); ++i) {
    const HelpOptions one = {table[i]};
    EXPECT_EQ(OurText("Entry", one), LibraryText("Entry", one)) << table[i]->long_name();
    all.push_back(table[i]);
  }
  EXPECT_EQ(OurText("All", all), LibraryText("All", all));
}

TEST(HelpLayoutTest, TwoTabsInAParagraphAreRefused) {
  const HelpOptions options = {Switch("tabs", "one\ttwo\tthree")};
  std::string text;
  EXPECT_THROW(AppendHelpGroup(text, "Group", options, kLine), po::error);
  EXPECT_THROW(LibraryText("Group", options), po::error);
}

}  // namespace
}  // namespace help_layout_test
