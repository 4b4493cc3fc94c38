#include "admin_tools/console_plugin/cmdline/detail/shape_fit.h"

#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <boost/program_options/errors.hpp>
#include <boost/program_options/options_description.hpp>
#include <boost/program_options/value_semantic.hpp>
#include <gtest/gtest.h>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/command_desc.h"

namespace shape_fit_test {
namespace {

namespace po = boost::program_options;
using Line = std::vector<std::string>;

// MayFit as the library's own look-up gives it: the line's names matched by
// option_description::match against the descriptions the shape is parsed
// with (its prefix, the debug switch, its options and, for free arguments,
// the option that carries them).
class LibraryLookUp {
 public:
  explicit LibraryLookUp(const CommandDesc& desc) : main_(desc.Options().front().Description()) {
    if (CmdlineOptions::Entry prefix = selector_prefix(desc.Module())) options_.add(prefix);
    options_.add(CmdlineOptions::Instance()[Opt::Debug]);
    for (const CommandDesc::Option& option : desc.Options()) options_.add(option.Description());
    if (desc.GetType() != CommandDesc::Plain) {
      options_.add_options()("fake_positional_option_name",
                             po::value<std::vector<std::string>>(), "");
    }
  }

  bool MayFit(const Line& line) const {
    for (const std::string& token : line) {
      if (token.size() >= 3 && token.compare(0, 2, "--") == 0) {
        if (Concerns(token.substr(2, token.find('=') - 2), true)) return true;
      } else if (token.size() >= 2 && token[0] == '-' && token[1] != '-') {
        for (std::size_t at = 1; at < token.size(); ++at) {
          if (Concerns(std::string{'-', token[at]}, false)) return true;
        }
      }
    }
    return false;
  }

 private:
  // The main option named, or a name that fits several options.
  bool Concerns(const std::string& name, bool approximate) const {
    if (main_->match(name, approximate, false, false) != po::option_description::no_match) {
      return true;
    }
    int matches = 0;
    for (const auto& option : options_.options()) {
      if (option->match(name, approximate, false, false) != po::option_description::no_match &&
          ++matches > 1) {
        return true;
      }
    }
    return false;
  }

  CmdlineOptions::Entry main_;
  po::options_description options_;
};

bool MayFit(const cmdline_detail::ShapeFit& fit, const Line& line) {
  std::vector<const char*> argv = {"halvgard-control"};
  for (const std::string& argument : line) argv.push_back(argument.c_str());
  return fit.MayFit(static_cast<int>(argv.size()), argv.data());
}

// Every spelling of every option the table knows, and then some: whole long
// names and each of their beginnings, with and without a value, with a
// letter too many; every letter alone; letters stuck together.
std::vector<Line> Lines() {
  std::vector<Line> lines = {
      {},
      {""},
      {"-"},
      {"--"},
      {"---"},
      {"--="},
      {"--=x"},
      {"---W"},
      {"--fake_positional_option_name"},
      {"--fake"},
      {"--fake_positional_option_name=a.b"},
      {"--positional"},
      {"--HELP"},
      {"--help", "-T"},
      {"--scan-file", "--get-task-list", "-Q"},
      {"--get-settings", "5", "--fi", "x"},
      {"word", "a.b=c"},
      {"-", "--"},
  };
  for (std::size_t i = 0; i < CmdlineOptions::kEntries; ++i) {
    const std::string name(CmdlineOptions::Names(static_cast<Opt>(i)).LongName());
    for (std::size_t length = 1; length <= name.size(); ++length) {
      const std::string beginning = name.substr(0, length);
      lines.push_back({"--" + beginning});
      lines.push_back({"--" + beginning + "=v"});
      lines.push_back({"-" + beginning});
    }
    lines.push_back({"--" + name + "x"});
    lines.push_back({"--" + name + "-"});
    lines.push_back({"--" + name + "="});
  }
  std::string letters;
  for (char c = 'A'; c <= 'Z'; ++c) letters += c;
  for (char c = 'a'; c <= 'z'; ++c) letters += c;
  letters += "-=?";
  for (char first : letters) {
    lines.push_back({std::string{'-', first}});
    for (char second : std::string_view("WCDRQSETFNHxv-")) {
      lines.push_back({std::string{'-', first, second}});
    }
  }
  return lines;
}

// The name-only look-up must say what the library's would: a shape left out
// when the library's look-up would have tried it could change a verdict; one
// tried needlessly costs what the look-up is there to save.
TEST(ShapeFitTest, MayFitAgreesWithTheLibrarysLookUp) {
  const std::vector<Line> lines = Lines();
  int may_fit = 0;
  for (const cmdline_detail::ShapeFit& fit : cmdline_detail::ShapeFits()) {
    const LibraryLookUp library(fit.Desc());
    for (const Line& line : lines) {
      const bool expected = library.MayFit(line);
      EXPECT_EQ(MayFit(fit, line), expected)
          << fit.Desc() << " on " << testing::PrintToString(line);
      may_fit += expected;
    }
  }
  // Both answers are common, or the comparison shows little.
  const int total = static_cast<int>(lines.size() * cmdline_detail::ShapeFits().size());
  EXPECT_GT(may_fit, total / 50);
  EXPECT_LT(may_fit, total / 2);
}

// The fits and the table they build from are filled on first use; threads
// that parse at once share what one of them built.
TEST(ShapeFitTest, FitsInSeveralThreadsAtOnce) {
  const std::vector<Line> lines = {{"--get-task-list"},  {"-E", "--count", "x", "--db", "f"},
                                   {"--set-settings", "5", "a.b=c"}, {"--query", "x"},
                                   {"--scan-file", "a", "b"}, {"-Q", "--get-stat"}};
  auto verdicts = [&] {
    std::string fitted;
    for (const Line& line : lines) {
      std::vector<const char*> argv = {"halvgard-control"};
      for (const std::string& argument : line) argv.push_back(argument.c_str());
      for (const cmdline_detail::ShapeFit& fit : cmdline_detail::ShapeFits()) {
        try {
          fitted += fit.Fit(static_cast<int>(argv.size()), argv.data(), nullptr) ? '1' : '0';
        } catch (const po::error&) {
          fitted += 'e';
        }
      }
    }
    return fitted;
  };
  std::vector<std::string> seen(4);
  std::vector<std::thread> threads;
  for (std::string& fitted : seen) threads.emplace_back([&] { fitted = verdicts(); });
  for (std::thread& thread : threads) thread.join();
  for (const std::string& fitted : seen) EXPECT_EQ(fitted, seen.front());
  EXPECT_EQ(seen.front(), verdicts());
  EXPECT_NE(seen.front().find('1'), std::string::npos);
}

}  // namespace
}  // namespace shape_fit_test
