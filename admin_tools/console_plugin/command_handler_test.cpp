/*
 * Drives Execute with a fake command whose work is a function supplied by each test. RunHandler
 * performs one run with both output streams captured and returns the result and the error text,
 * which the tests compare with the outcomes of normal return, reported failure and debug output.
 * An exception that must escape is tested without RunHandler.
 */
#include "admin_tools/console_plugin/command_handler.h"

#include <cstdlib>
#include <functional>
#include <stdexcept>
#include <string>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"

namespace command_handler_test {
namespace {

namespace po = boost::program_options;

class FakeHandler : public CommandHandler {
 public:
  FakeHandler(std::shared_ptr<CommandContext> context, std::function<int()> work)
      : CommandHandler(std::move(context)), work_(std::move(work)) {}
  const char* GetName() const override { return "fake"; }

 protected:
  int doExecute() override { return work_(); }

 private:
  std::function<int()> work_;
};

struct Outcome {
  std::optional<int> result;
  std::string err;
};

// A fresh context is made for each call, so no result or added catcher carries over between runs.
Outcome RunHandler(std::function<int()> work, const po::variables_map& options = {}) {
  console_testing::PlentyOfDisk disk;
  console_testing::CaptureStd capture;
  FakeHandler handler(std::make_shared<CommandContext>(options), std::move(work));
  EXPECT_FALSE(handler.GetResult());
  handler.Execute();
  // Reports belong on standard error; standard output must stay free for a command's own data.
  EXPECT_EQ(capture.out(), "");
  return {handler.GetResult(), capture.err()};
}

class CommandHandlerTest : public ::testing::Test {
 protected:
  // A value inherited from the caller's environment would add debug lines to every expected text,
  // and one set by a test would leak into the next.
  void SetUp() override { ::unsetenv("ORB_DEBUG"); }
  void TearDown() override { ::unsetenv("ORB_DEBUG"); }
};

TEST_F(CommandHandlerTest, TheWorkValueBecomesTheResultAndFailuresAreReportedOnce) {
  struct Case {
    const char* name;
    std::function<int()> work;
    std::optional<int> result;
    std::string err;
  };
  // In the last row the default catchers replace the exception: its own text, "disk on fire", must
  // not appear in the report.
  const Case cases[] = {
      {"zero", [] { return 0; }, 0, ""},
      {"two", [] { return 2; }, 2, ""},
      {"application error",
       []() -> int { throw application_error("Task not found.", APP_ERROR_CONTEXT()); },
       std::nullopt, "Error: Task not found.\n"},
      {"converted by the catchers", []() -> int { throw std::runtime_error("disk on fire"); },
       std::nullopt, "Error: An internal error occurred.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Outcome outcome = RunHandler(c.work);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.err, c.err);
  }
}

TEST_F(CommandHandlerTest, DebugLinesWithTheSwitchOrAnEmptyOrbDebug) {
  const auto fail = []() -> int { throw application_error("Broken.", APP_ERROR_CONTEXT()); };
  EXPECT_EQ(RunHandler(fail).err.find("\tFile: "), std::string::npos);

  po::variables_map with_debug;
  with_debug.emplace("debug", po::variable_value(true, false));
  EXPECT_NE(RunHandler(fail, with_debug).err.find("\tFile: "), std::string::npos);

  ::setenv("ORB_DEBUG", "", 1);
  // Being set is enough; the empty value still turns the debug lines on.
  EXPECT_NE(RunHandler(fail).err.find("\tFile: "), std::string::npos);
}

TEST_F(CommandHandlerTest, UnrecognisedExceptionLeavesExecuteUnreported) {
  console_testing::CaptureStd capture;
  // An int is no std::exception and no default catcher takes it, so it reaches the caller with the
  // result still empty.
  FakeHandler handler(std::make_shared<CommandContext>(po::variables_map()),
                      []() -> int { throw 42; });
  EXPECT_THROW(handler.Execute(), int);
  EXPECT_FALSE(handler.GetResult());
  EXPECT_EQ(capture.err(), "");
  EXPECT_EQ(handler.GetEventListener(), nullptr);
}

}  // namespace
}  // namespace command_handler_test
