/*
 * Feeds command lines to the argument parser, some picked by hand for being awkward and some mixed
 * pseudo-randomly from option words. Both kinds are single strings with one argument per line. Two
 * tests pass them whole to the fuzz entry point and expect 0. The third splits them into an argv
 * itself and checks the filter MayFit against Fit: a shape that MayFit turns away must also be
 * refused by Fit, without an exception.
 */
#include "admin_tools/console_plugin/testing/arg_parser_fuzz.h"

#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/cmdline/detail/shape_fit.h"

namespace arg_parser_fuzz_test {
namespace {

// The size goes along with the pointer, so a zero byte inside the input reaches the fuzz entry
// point instead of ending the text.
int Replay(const std::string& input) {
  return console_testing::FuzzArgParser(reinterpret_cast<const std::uint8_t*>(input.data()),
                                        input.size());
}

// Tricky command lines, one argument per line.
std::vector<std::string> TrickyLines() {
  // The entry with an embedded zero byte gives its length: 15 characters of option, the newline,
  // the zero and 'x' make 18. Built from the bare literal, the string would stop at the zero.
  return {
      "",
      "\n",
      "-",
      "--",
      "---",
      "--=",
      "--help=x",
      "-H\n-Q\n-S",
      "--help\n-QSTE",
      "--scan-file",
      "--scan-file\n-T",
      "--scan-file\n--scan-file\n--scan-file",
      "--action\n--scan-file\nx",
      "--scan-file=x\ny",
      "--set-settings\n5\n=\n==\n a = \n\t=\t",
      "--get-settings\n\n\n",
      "--query\n--query",
      "-Q\n-E\n--query",
      "--use-params\n--use-params",
      "--st",
      "--s",
      "-\xff\xfe",
      std::string("--get-task-list\n\0x", 18),
      "--create-task=a=b\n--use-task-type=",
      "-CCC",
      "-W\n-W",
      "--fi",
      "--get-settings\n5\n--fi\nx",
      "---W",
      "-xW",
      "-NW",
      "--=x",
      "--get-task-list\n--",
      "--scan-file\n--action\n--get-task-list",
  };
}

// Lines made of the tool's own words, in a fixed pseudo-random order.
std::vector<std::string> RandomLines() {
  const std::vector<std::string> words = {"--help",
                                          "-H",
                                          "--admin-help",
                                          "-T",
                                          "-Q",
                                          "-S",
                                          "-E",
                                          "--debug",
                                          "--scan-file",
                                          "--action",
                                          "--query",
                                          "--remove",
                                          "--get-stat",
                                          "--start-task",
                                          "--progress",
                                          "--wait-events",
                                          "-W",
                                          "--file",
                                          "--set-settings",
                                          "--get-settings",
                                          "a.b=c",
                                          "a.b",
                                          "=",
                                          "x",
                                          "5",
                                          "--st",
                                          "-",
                                          "--",
                                          "--count",
                                          "--limit",
                                          "--use-name",
                                          "-N",
                                          "--add-object"};
  // The standard fixes the output of mt19937 for a given seed, and plain % is applied to it, so
  // each run gets the same lines and a failure can be repeated.
  std::mt19937 random(20261216);
  std::vector<std::string> lines;
  for (int run = 0; run < 150; ++run) {
    std::string input;
    // 0 to 5 words; a length of 0 gives the empty line, which stands for a call without arguments.
    const int length = static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) {
      if (i != 0) input += '\n';
      input += words[random() % words.size()];
    }
    lines.push_back(input);
  }
  return lines;
}

TEST(ArgParserFuzzTest, ReplaysTrickyLines) {
  for (const std::string& input : TrickyLines()) EXPECT_EQ(Replay(input), 0) << input;
}

TEST(ArgParserFuzzTest, RandomLinesOfKnownWords) {
  for (const std::string& input : RandomLines()) EXPECT_EQ(Replay(input), 0) << input;
}

// The parser tries only the shapes that MayFit: every other shape must say
// no to the line, and raise nothing, when it is tried after all.
TEST(ArgParserFuzzTest, ShapesLeftOutWouldNotHaveFitted) {
  std::vector<std::string> lines = TrickyLines();
  for (std::string& line : RandomLines()) lines.push_back(std::move(line));
  // Counts pairs of a shape and a line, not shapes. With 34 tricky and 150 random lines the last
  // check asks for more than 184 * 30 = 5520 of them.
  int left_out = 0;
  for (const std::string& line : lines) {
    std::vector<std::string> arguments = {"halvgard-control"};
    // Splits at each newline and keeps empty pieces: "\n" gives two empty arguments. The empty
    // line has to give none, which is why the last piece is added only when the line is not empty.
    std::string::size_type from = 0;
    for (std::string::size_type at; (at = line.find('\n', from)) != std::string::npos;
         from = at + 1) {
      arguments.push_back(line.substr(from, at - from));
    }
    if (!line.empty()) arguments.push_back(line.substr(from));
    // Pointers are taken only once `arguments` is complete, since a later push_back could move the
    // strings and leave the pointers dangling. An argument with a zero byte in it ends there for
    // the shapes.
    std::vector<const char*> argv;
    for (const std::string& argument : arguments) argv.push_back(argument.c_str());
    const int argc = static_cast<int>(argv.size());
    for (const cmdline_detail::ShapeFit& shape : cmdline_detail::ShapeFits()) {
      if (shape.MayFit(argc, argv.data())) continue;
      ++left_out;
      // Starts as true so that a Fit that throws fails the second check too, as nothing was
      // assigned then.
      bool fits = true;
      EXPECT_NO_THROW(fits = shape.Fit(argc, argv.data(), nullptr))
          << shape.Desc() << " on " << testing::PrintToString(arguments);
      EXPECT_FALSE(fits) << shape.Desc() << " on " << testing::PrintToString(arguments);
    }
  }
  // Most shapes are left out of most lines, or the test shows nothing.
  EXPECT_GT(left_out, static_cast<int>(lines.size()) * 30);
}

}  // namespace
}  // namespace arg_parser_fuzz_test
