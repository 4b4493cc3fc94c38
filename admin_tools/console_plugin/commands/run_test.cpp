/*
 * Calls RunControl in process with hand-made argument lists and checks the exit status and the
 * text on both standard streams. The cases are ones that end without a working product: an empty
 * line, rejected options, a bad task ID, help, and output that cannot be written. CaptureStd has
 * to be in place before each call, as it collects the text that is compared afterwards.
 */
#include "admin_tools/console_plugin/commands/run.h"

#include <cstdlib>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"

namespace run_test {
namespace {

struct RunCase {
  std::vector<const char*> args;
  int status;
  // Left empty when arguments are given, it means that just the status is checked, not that
  // nothing was printed.
  std::string err;
};

TEST(RunControlTest, ExitStatusesAndWhatIsPrinted) {
  ::unsetenv("ORB_DEBUG");
  const RunCase cases[] = {
      {{}, 0, "Empty command line. Run --help to view the command list.\n"},
      {{"--stop-app", "--stop-app"},
       1,
       "Error: option '--stop-app' cannot be specified more than once\n"},
      {{"--get-task-list", "--get-task-list"},
       1,
       "Error: option '--get-task-list' cannot be specified more than once\n"},
      {{"word"}, 1, ""},  // the parser's own message, checked by its tests
      // The task selector refuses before anything is contacted.
      {{"--stop-task", "x"}, 1, "Error: The task ID x is not a correct task ID.\n"},
  };
  console_testing::PlentyOfDisk disk;
  for (const RunCase& c : cases) {
    // argv[0] is the program's name, so even the empty command line passes one argument.
    std::vector<const char*> argv{"halvgard-control"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    SCOPED_TRACE(argv.size() > 1 ? argv[1] : "(empty)");
    console_testing::CaptureStd capture;
    EXPECT_EQ(RunControl(static_cast<int>(argv.size()), argv.data()), c.status);
    if (!c.err.empty() || c.args.empty()) {
      EXPECT_EQ(capture.err(), c.err);
    }
  }
}

TEST(RunControlTest, HelpExitsZero) {
  const char* argv[] = {"halvgard-control", "--help"};
  console_testing::CaptureStd capture;
  EXPECT_EQ(RunControl(2, argv), 0);
  EXPECT_NE(capture.out(), "");
}

TEST(RunControlTest, OutputThatCannotBeWrittenFailsTheCommand) {
  std::ofstream full("/dev/full");
  ASSERT_TRUE(full.is_open());
  const char* argv[] = {"halvgard-control", "--help"};
  console_testing::CaptureStd capture;
  // Writes to /dev/full fail with "no space left", at the latest when RunControl flushes. The old
  // buffer is put back before `full` goes out of scope, since std::cout would otherwise point to a
  // destroyed one.
  std::streambuf* captured = std::cout.rdbuf(full.rdbuf());
  const int status = RunControl(2, argv);
  std::cout.rdbuf(captured);
  std::cout.clear();
  EXPECT_EQ(status, 1);
  EXPECT_EQ(capture.err(), "Error: Couldn't write to the standard output.\n");
}

}  // namespace
}  // namespace run_test
