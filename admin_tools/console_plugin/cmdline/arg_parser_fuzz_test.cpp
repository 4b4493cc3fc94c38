#include "admin_tools/console_plugin/testing/arg_parser_fuzz.h"

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

int Replay(const std::string& input) {
  return console_testing::FuzzArgParser(reinterpret_cast<const std::uint8_t*>(input.data()),
                                        input.size());
}

// Tricky command lines, one argument per line.
TEST(ArgParserFuzzTest, ReplaysTrickyLines) {
  const std::vector<std::string> corpus = {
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
  };
  for (const std::string& input : corpus) EXPECT_EQ(Replay(input), 0) << input;
}

// Lines made of the tool's own words, in a fixed pseudo-random order.
TEST(ArgParserFuzzTest, RandomLinesOfKnownWords) {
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
  std::mt19937 random(20261216);
  for (int run = 0; run < 150; ++run) {
    std::string input;
    const int length = static_cast<int>(random() % 6);
    for (int i = 0; i < length; ++i) {
      if (i != 0) input += '\n';
      input += words[random() % words.size()];
    }
    EXPECT_EQ(Replay(input), 0) << input;
  }
}

}  // namespace
