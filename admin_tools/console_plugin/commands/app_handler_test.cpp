// The application commands from the command line, in process, against the
// stand-in supervisor on a local socket in a temporary folder.
#include "admin_tools/console_plugin/commands/app_handler.h"

#include <sys/stat.h>

#include <clocale>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/testing/standin_product.h"
#include "common_files/conv.h"

namespace app_handler_test {
namespace {

namespace SV = Loom::Supervisor;
using E = SV::Protocol::ErrorType;
using SV::Commands::Id;
using console_testing::RunResult;

class AppCommandsTest : public ::testing::Test {
 protected:
  AppCommandsTest() {
    std::setlocale(LC_ALL, "C.UTF-8");
    ::unsetenv("ORB_DEBUG");
    std::ofstream(program_) << "#!/bin/sh\n";
    std::filesystem::permissions(program_, std::filesystem::perms::owner_all);
  }

  RunResult Run(const std::vector<std::string>& args) { return product_.Run(args); }
  Standins::SupervisorStandin& Supervisor() { return product_.supervisor; }
  std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

  console_testing::StandinProduct product_;
  const std::string program_ = product_.folder / "product";
};

// A relative path is stored absolute; parameters and environment entries in
// the order given, converted from the locale's text.
TEST_F(AppCommandsTest, RegisterStoresTheAbsolutePathParametersAndEnvironment) {
  const std::string relative =
      std::filesystem::relative(program_, std::filesystem::current_path()).string();
  ASSERT_NE(relative.front(), '/');
  const RunResult r = Run({"--register-app", "--use-path", relative, "--use-params", "-x",
                           "--use-params", "\xc3\xa9t\xc3\xa9", "--use-env", "B=2",
                           "--use-env", "A=1", "--use-env", "not an assignment"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out + r.err, "");
  const auto product = Supervisor().Product();
  ASSERT_TRUE(product);
  EXPECT_EQ(product->productId, 1415);
  const std::string stored = Narrow(product->path);
  EXPECT_EQ(stored.front(), '/');
  EXPECT_TRUE(std::filesystem::equivalent(stored, program_)) << stored;
  EXPECT_EQ(product->parameters, (std::vector<std::wstring>{L"-x", L"\u00e9t\u00e9"}));
  EXPECT_EQ(product->environment,
            (std::vector<std::wstring>{L"B=2", L"A=1", L"not an assignment"}));
  EXPECT_TRUE(product->autostart);

  // Twice: the second is told so, with status 3.
  const RunResult again = Run({"--register-app", "--use-path", program_});
  EXPECT_EQ(again.status, 3);
  EXPECT_EQ(again.err, "The application was already registered.\n");
}

// The options are checked before the supervisor is asked anything.
TEST_F(AppCommandsTest, RegisterChecksItsPathBeforeConnecting) {
  const std::string plain = product_.folder / "plain";
  std::ofstream(plain) << "data";
  ::chmod(plain.c_str(), 0644);
  const std::string missing = product_.folder / "missing";
  const struct {
    std::vector<std::string> args;
    std::string err;
  } cases[] = {
      {{"--register-app"},
       "Error: Couldn't register the application without the --use-path setting specified.\n"},
      {{"--register-app", "--use-path", product_.folder.path()},
       "Error: '" + product_.folder.path() + "' is not a regular file.\n"},
      {{"--register-app", "--use-path", missing},
       "Error: Couldn't access '" + missing + "': No such file or directory.\n"},
      // Not executable by anybody, so refused to root as well.
      {{"--register-app", "--use-path", plain},
       "Error: Couldn't access '" + plain + "': Permission denied.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const RunResult r = Run(c.args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_TRUE(Supervisor().ProductCommands().empty());
}

// The registry as the commands see it, one run after another.
TEST_F(AppCommandsTest, CommandsFollowTheRegistry) {
  const struct {
    const char* command;
    int status;
    std::string err;
  } steps[] = {
      {"--unregister-app", 3, "The application was not found or was already unregistered.\n"},
      {"--start-app", 1,
       "Error: Couldn't start the application. Reason: The application wasn't found.\n"},
      {"--stop-app", 1,
       "Error: Couldn't close the application. Reason: The application wasn't found.\n"},
      {"--register-app", 0, ""},  // started at once: the autostart flag is set
      {"--start-app", 1,
       "Error: Couldn't start the application. Reason: The application already started.\n"},
      {"--stop-app", 0, ""},
      {"--stop-app", 0, ""},
      {"--start-app", 0, ""},
      {"--unregister-app", 0, ""},
      {"--unregister-app", 3, "The application was not found or was already unregistered.\n"},
  };
  int n = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(n++) + " " + s.command);
    std::vector<std::string> args{s.command};
    if (std::string(s.command) == "--register-app") args = {s.command, "--use-path", program_};
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, s.status);
    EXPECT_EQ(r.err, s.err);
    EXPECT_EQ(r.out, "");
  }
}

// Any other outcome is a failure naming the supervisor's reason; a number
// outside the known ones is shown as such.
TEST_F(AppCommandsTest, OtherOutcomesAreFailuresWithTheirReason) {
  const auto unknown = static_cast<E::Type>(42);
  const struct {
    Id command;
    E::Type outcome;
    const char* option;
    std::string err;
  } cases[] = {
      {Id::RegisterProduct, E::AccessDenied, "--register-app",
       "Error: Couldn't register the application. Reason: Access denied.\n"},
      {Id::UnregisterProduct, E::OperationInProgress, "--unregister-app",
       "Error: Couldn't unregister the application. Reason: The operation is in progress.\n"},
      {Id::StartProduct, unknown, "--start-app",
       "Error: Couldn't start the application. Reason: Unknown code(42).\n"},
      {Id::StopProduct, E::CommunicationError, "--stop-app",
       "Error: Couldn't close the application. Reason: A communication error occurred.\n"},
      {Id::StopProduct, E::ProductNotStarted, "--stop-app",
       "Error: Couldn't close the application. Reason: The application isn't started.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.option);
    Supervisor().SetProductOutcome(c.command, c.outcome);
    std::vector<std::string> args{c.option};
    if (c.command == Id::RegisterProduct) args = {c.option, "--use-path", program_};
    const RunResult r = Run(args);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, c.err);
  }
}

// Each step of restart-app reports its own error; the start step alone
// decides the status, whatever the stop step did.
TEST_F(AppCommandsTest, RestartIsJudgedByItsStartStep) {
  ASSERT_EQ(Run({"--register-app", "--use-path", program_}).status, 0);
  const std::string not_started =
      "Error: Couldn't close the application. Reason: The application isn't started.\n";
  const std::string start_failed =
      "Error: Couldn't start the application. Reason: An execution error occurred.\n";

  // Running: stopped and started again without a word.
  RunResult r = Run({"--restart-app"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(Supervisor().ProductStarted());

  // Not running, and the supervisor says so: the stop step's error, then the
  // start step starts it.
  ASSERT_EQ(Run({"--stop-app"}).status, 0);
  Supervisor().SetProductOutcome(Id::StopProduct, E::ProductNotStarted);
  r = Run({"--restart-app"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, not_started);
  EXPECT_TRUE(Supervisor().ProductStarted());

  // The stop succeeds and the start fails: a failure.
  Supervisor().SetProductOutcome(Id::StopProduct, E::Ok);
  Supervisor().SetProductOutcome(Id::StartProduct, E::ExecutionError);
  r = Run({"--restart-app"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, start_failed);
  EXPECT_FALSE(Supervisor().ProductStarted());

  // Both fail: both errors, status 1.
  Supervisor().SetProductOutcome(Id::StopProduct, E::ProductNotStarted);
  r = Run({"--restart-app"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, not_started + start_failed);

  // Every restart asked for both steps, stop first.
  EXPECT_EQ(Supervisor().ProductCommands(),
            (std::vector<Id>{Id::RegisterProduct, Id::StopProduct, Id::StartProduct,
                             Id::StopProduct, Id::StopProduct, Id::StartProduct, Id::StopProduct,
                             Id::StartProduct, Id::StopProduct, Id::StartProduct}));
}

}  // namespace
}  // namespace app_handler_test
