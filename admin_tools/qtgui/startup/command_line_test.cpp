/*
 * Runs the parser over a table of command lines and compares the form and the file list of each; a
 * new case needs only a new row.
 */
#include "admin_tools/qtgui/startup/command_line.h"

#include <gtest/gtest.h>

namespace startup {
namespace {

TEST(CommandLineTest, FormAndFiles) {
  using Words = std::vector<std::string>;
  struct Case {
    const char* name;
    Words words;
    CommandLine::Form form;
    Words files;
  };
  const Case cases[] = {
      {"no words", {}, CommandLine::kInteractive, {}},
      {"files", {"--scan-file", "/a", "b c"}, CommandLine::kScanFiles, {"/a", "b c"}},
      {"no files", {"--scan-file"}, CommandLine::kScanFiles, {}},
      // Every later word is a file, whatever it looks like.
      {"odd names",
       {"--scan-file", "", "-x", "--scan-file", "--help"},
       CommandLine::kScanFiles,
       {"", "-x", "--scan-file", "--help"}},
      {"unknown option", {"--scan-files", "/a"}, CommandLine::kUnrecognized, {}},
      {"a file without the option", {"/a"}, CommandLine::kUnrecognized, {}},
      {"an empty first word", {"", "--scan-file"}, CommandLine::kUnrecognized, {}},
      {"help", {"--help"}, CommandLine::kHelp, {}},
      // Help takes no other word.
      {"help and more", {"--help", "/a"}, CommandLine::kUnrecognized, {}},
  };
  for (const Case& c : cases) {
    // Adds the row's name to any failure in this pass, since the lines below are the same for
    // every row.
    SCOPED_TRACE(c.name);
    const CommandLine line = parseCommandLine(c.words);
    EXPECT_EQ(line.form, c.form);
    // Compared for the refused rows as well: "--scan-files /a" must leave the list empty, not hand
    // on "/a".
    EXPECT_EQ(line.files, c.files);
  }
}

}  // namespace
}  // namespace startup
