// halvgard-svctl against a scripted supervisor on a local socket in a
// temporary folder: command line, exit statuses and messages, the offline
// removal, and the start and stop of the supervisor process.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "supervisor/src/supervisor/storage/storage.h"
#include "supervisor/src/supervisor/svctl/svctl_commands.h"
#include "supervisor/src/supervisor/svctl/svctl_main.h"
#include "supervisor/src/supervisor/svctl/testing/scripted_supervisor.h"

namespace Loom {
namespace Supervisor {
namespace testing {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;

struct Outcome {
  int status;
  std::string out;
  std::string err;
};

class SvctlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    svctl_pauses() = SvctlPauses{std::chrono::milliseconds(0), std::chrono::milliseconds(0), 5};
  }
  void TearDown() override { svctl_pauses() = SvctlPauses(); }

  // Runs the tool in this process with `args` after the program name.
  Outcome Run(std::vector<std::string> args, bool with_app_info = true) {
    if (with_app_info) args.insert(args.begin(), {"--use-app-info", install.app_info});
    std::vector<const char*> argv{"halvgard-svctl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = svctl_main(static_cast<int>(argv.size()), argv.data());
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
  }

  std::shared_ptr<ScriptedSupervisor> StartSupervisor() {
    service_ = std::make_unique<ControlService>(install.socket, supervisor);
    return supervisor;
  }

  Installation install;
  std::shared_ptr<ScriptedSupervisor> supervisor = std::make_shared<ScriptedSupervisor>();

 private:
  std::unique_ptr<ControlService> service_;
};

TEST_F(SvctlTest, CommandLineWithoutTheSupervisor) {
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--register-app", "--use-app-id", "5"}, 150, "invalid option usage register-app\n"},
      {{"--register-app", "--use-path", "/bin/x"}, 150, "invalid option usage register-app\n"},
      {{"--unregister-app"}, 150, "invalid option usage unregister-app\n"},
      {{"--get-app-info"}, 150, "invalid option usage get-app-info\n"},
      {{"--start-app"}, 150, "invalid option usage start-app\n"},
      {{"--stop-app"}, 150, "invalid option usage stop-app\n"},
      // No command: both files read, nothing done.
      {{"--use-app-id", "5"}, 0, ""},
      // An unambiguous prefix names the option.
      {{"--start-a", "--use-app-id=5"}, 159, "start application error : Supervisor is not started\n"},
      {{"--supervisor-status"}, 153, ""},
      {{"--supervisor-status", "--stop-supervisor"}, 153, ""},
      {{"--get-app-info", "--use-app-id", "5"}, 157,
       "recieving product settings error : Supervisor is not started\n"},
      {{"--get-app-list"}, 158, "recieving application list error : Supervisor is not started\n"},
      {{"--stop-app", "--use-app-id", "5"}, 160,
       "stop application error : Supervisor is not started\n"},
      {{"--register-app", "--use-app-id", "5", "--use-path", "/bin/x"}, 155,
       "Registering application error: Supervisor service is not started\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.args));
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

TEST_F(SvctlTest, EmptyLineHelpAndBrokenFiles) {
  Outcome outcome = Run({}, false);
  EXPECT_EQ(outcome.status, 150);
  EXPECT_EQ(outcome.err, "Empty command line. Run --help to view the command list.\n");

  outcome = Run({"--help", "--supervisor-status"});
  EXPECT_EQ(outcome.status, 150);
  EXPECT_EQ(outcome.out, SvctlHelpText() + "\n");
  EXPECT_THAT(outcome.out, HasSubstr("Options:"));
  EXPECT_THAT(outcome.out, HasSubstr("Supervisor options:"));
  EXPECT_THAT(outcome.out, HasSubstr("--use-params arg"));
  EXPECT_THAT(outcome.out, HasSubstr("use this environment variables"));
  EXPECT_EQ(outcome.err, "");

  // What the option library refuses is a usage error.
  for (const std::vector<std::string>& bad : std::vector<std::vector<std::string>>{
           {"--no-such-option"}, {"--use-app-id", "five"}, {"--use-app-id"},
           {"--use-app-id", "99999999999"}, {"--use-path", "a", "--use-path", "b"}}) {
    outcome = Run(bad);
    EXPECT_EQ(outcome.status, 150) << ::testing::PrintToString(bad);
    EXPECT_THAT(outcome.err, HasSubstr("Run --help")) << ::testing::PrintToString(bad);
  }

  const std::string missing = install.folder / "absent";
  outcome = Run({"--use-app-info", missing, "--get-app-list"}, false);
  EXPECT_EQ(outcome.status, 151);
  EXPECT_EQ(outcome.err, missing + " parsing error : Cannot read appinfo file " + missing + "\n");

  Installation::Write(install.app_info, "[supervisor]\nconf=" + install.config + "\n");
  outcome = Run({"--get-app-list"});
  EXPECT_EQ(outcome.status, 151);
  EXPECT_EQ(outcome.err, install.app_info + " parsing error : Can't find section paths\n");

  Installation fresh;
  Installation::Write(fresh.config, "ListenAddress=/x\n");
  outcome = Run({"--use-app-info", fresh.app_info, "--get-app-list"}, false);
  EXPECT_EQ(outcome.status, 152);
  EXPECT_THAT(outcome.err, StartsWith("Error reading config "));
}

TEST_F(SvctlTest, ApplicationCommands) {
  StartSupervisor();
  supervisor->Add(5);
  supervisor->Add(9, false);
  supervisor->states[9] = Loom::Settings::TaskProcessState::Started;
  supervisor->task_counts[9] = 2;

  Outcome outcome = Run({"--get-app-info", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out, "product_id:5 active:no autostart:1 state:Stopped\n");
  EXPECT_EQ(outcome.err, "");

  outcome = Run({"--get-app-list"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.out,
            "product_id:5 active:no autostart:1 state:Stopped\n"
            "product_id:9 active:yes autostart:0 state:Started\n");

  outcome = Run({"--register-app", "--use-app-id", "7", "--use-path", "/opt/p", "--use-params",
                 "a", "--use-env", "X=1", "--use-params", "b"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  outcome = Run({"--register-app", "--use-app-id", "8", "--use-path", "/opt/q"});
  EXPECT_EQ(outcome.status, 0);
  {
    std::lock_guard<std::mutex> lock(supervisor->mutex);
    ASSERT_EQ(supervisor->register_requests.size(), 2u);
    S::ProductData expected;
    expected.productId = 7;
    expected.path = L"/opt/p";
    expected.parameters = {L"a", L"b"};
    expected.environment = {L"X=1"};
    expected.autostart = true;
    EXPECT_EQ(supervisor->register_requests[0], expected);
    expected.productId = 8;
    expected.path = L"/opt/q";
    expected.parameters.clear();
    expected.environment.clear();
    EXPECT_EQ(supervisor->register_requests[1], expected);
  }

  EXPECT_EQ(Run({"--start-app", "--use-app-id", "5"}).status, 0);
  EXPECT_EQ(Run({"--stop-app", "--use-app-id", "5"}).status, 0);
  EXPECT_EQ(Run({"--unregister-app", "--use-app-id", "8"}).status, 0);
  EXPECT_EQ(supervisor->products.count(8), 0u);
  EXPECT_EQ(Run({"--supervisor-status"}).status, 0);
}

// Every refusal and failed exchange of the supervisor, with its status and
// message. Each row scripts one command's answer.
TEST_F(SvctlTest, ErrorAnswers) {
  StartSupervisor();
  const struct {
    const char* name;
    std::vector<std::string> args;
    Commands::Id command;
    ErrorType::Type refusal;  // Ok: nothing scripted
    int status;
    std::string err;
  } cases[] = {
      {"register existing", {"--register-app", "--use-app-id", "5", "--use-path", "/p"},
       Commands::RegisterProduct, ErrorType::Ok, 162, "Registering application error : 6\n"},
      {"register refused", {"--register-app", "--use-app-id", "6", "--use-path", "/p"},
       Commands::RegisterProduct, ErrorType::AccessDenied, 155,
       "Registering application error : 4\n"},
      {"unregister unknown", {"--unregister-app", "--use-app-id", "6"}, Commands::Stop,
       ErrorType::Ok, 161, "Unregistering application error : 7\n"},
      {"unregister refused", {"--unregister-app", "--use-app-id", "5"},
       Commands::UnregisterProduct, ErrorType::OperationInProgress, 156,
       "Unregistering application error : 11\n"},
      {"info unknown", {"--get-app-info", "--use-app-id", "6"}, Commands::Stop, ErrorType::Ok,
       157, "recieving product settings error : 7\n"},
      {"info process list", {"--get-app-info", "--use-app-id", "5"},
       Commands::GetTaskProcessList, ErrorType::CommunicationError, 157,
       "recieving process list error : 10\n"},
      {"list refused", {"--get-app-list"}, Commands::GetProductList, ErrorType::ExecutionError,
       158, "recieving application list error : 2\n"},
      {"start started", {"--start-app", "--use-app-id", "5"}, Commands::StartProduct,
       ErrorType::ProductAlreadyStarted, 159, "start application error : 8\n"},
      {"start unknown", {"--start-app", "--use-app-id", "6"}, Commands::Stop, ErrorType::Ok, 159,
       "start application error : 7\n"},
      {"stop stopped", {"--stop-app", "--use-app-id", "5"}, Commands::StopProduct,
       ErrorType::ProductNotStarted, 160, "stop application error : 9\n"},
      {"status refused", {"--supervisor-status"}, Commands::GetProductList,
       ErrorType::ExecutionError, 153, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(supervisor->mutex);
      supervisor->products.clear();
      supervisor->refuse.clear();
      supervisor->Add(5);
      if (c.refusal != ErrorType::Ok) supervisor->refuse[c.command] = c.refusal;
    }
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, c.err);
    EXPECT_EQ(outcome.out, "");
  }
}

// Exchanges that fail (the handler throws: a protocol status instead of a
// reply) and replies that cannot be printed.
TEST_F(SvctlTest, FailedExchanges) {
  StartSupervisor();
  supervisor->Add(5);
  supervisor->Add(6);
  supervisor->states[6] = Loom::Settings::TaskProcessState::None;  // a state without a name

  Outcome outcome = Run({"--get-app-info", "--use-app-id", "6"});
  EXPECT_EQ(outcome.status, 157);
  EXPECT_EQ(outcome.out, "");
  EXPECT_EQ(outcome.err, "recieving product settings error : Supervisor is not started\n");

  // The list stops at the first product that cannot be printed; the lines
  // before it stay.
  outcome = Run({"--get-app-list"});
  EXPECT_EQ(outcome.status, 158);
  EXPECT_EQ(outcome.out, "product_id:5 active:no autostart:1 state:Stopped\n");
  EXPECT_EQ(outcome.err, "recieving product settings error : Supervisor is not started\n");

  supervisor->fail[Commands::StartProduct] = true;
  outcome = Run({"--start-app", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 159);
  EXPECT_EQ(outcome.err, "start application error : Supervisor is not started\n");

  supervisor->fail[Commands::GetProductList] = true;
  EXPECT_EQ(Run({"--supervisor-status"}).status, 153);

  supervisor->fail[Commands::RegisterProduct] = true;
  outcome = Run({"--register-app", "--use-app-id", "7", "--use-path", "/p"});
  EXPECT_EQ(outcome.status, 155);
  EXPECT_EQ(outcome.err, "Registering application error: Supervisor service is not started\n");
}

// With no supervisor listening, unregister edits the registry file itself;
// with one that answers, never.
TEST_F(SvctlTest, UnregisterOfflineOnlyWhenNobodyAnswers) {
  {
    Storage storage(install.storage);
    for (long long id : {5LL, 6LL}) {
      IStorage::ProductType product;
      product.product_id = id;
      product.bl_path = L"/opt/app";
      storage.CreateProduct(product);
    }
  }
  auto products = [&] {
    Storage storage(install.storage);
    std::vector<IStorage::ProductType> list;
    storage.GetProducts(list);
    std::vector<long long> ids;
    for (const auto& p : list) ids.push_back(p.product_id);
    return ids;
  };

  Outcome outcome = Run({"--unregister-app", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(products(), std::vector<long long>{6});

  outcome = Run({"--unregister-app", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 161);
  EXPECT_THAT(outcome.err, StartsWith("Unregistering application error : "));
  EXPECT_THAT(outcome.err, HasSubstr("delete_product failed, object not found"));

  // A live supervisor that refuses, or fails the exchange: the file stays.
  StartSupervisor();
  supervisor->refuse[Commands::UnregisterProduct] = ErrorType::AccessDenied;
  outcome = Run({"--unregister-app", "--use-app-id", "6"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_EQ(outcome.err, "Unregistering application error : 4\n");
  supervisor->fail[Commands::UnregisterProduct] = true;
  outcome = Run({"--unregister-app", "--use-app-id", "6"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_THAT(outcome.err, StartsWith("Unregistering application error : "));
  EXPECT_EQ(products(), std::vector<long long>{6});

  // A pid file that cannot be made.
  Installation::Write(install.config, "ListenAddress=" + install.socket + "\nPathToStorage=" +
                                          install.storage + "\nTraceFileName=/tmp/t\n"
                                          "TraceLevel=Error\nTempFolder=/tmp\nPidFile=" +
                                          (install.folder / "no/such/pid") + "\n");
  outcome = Run({"--unregister-app", "--use-app-id", "6"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_EQ(outcome.err, install.folder / "no/such/pid" + " : No such file or directory\n");
}

// Runs `body` in a forked child and returns its exit status (the child ends
// with what `body` returns, unless it replaces itself).
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}

TEST_F(SvctlTest, StartSupervisor) {
  // The program records its arguments and exits with 7.
  const std::string recorded = install.folder / "args";
  Installation::Write(install.program,
                      "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$@\" > " + recorded + "\nexit 7\n");
  ::chmod(install.program.c_str(), 0755);

  // Nobody answers: three probes, then the program in place of the tool.
  EXPECT_EQ(InChild([&] { return Run({"--start-supervisor"}).status; }), 7);
  std::ifstream in(recorded);
  std::stringstream args;
  args << in.rdbuf();
  EXPECT_EQ(args.str(), "2\n-c" + install.config + "\n-a" + install.app_info + "\n");

  // A supervisor that answers, even with a refusal: nothing is started.
  ::unlink(recorded.c_str());
  StartSupervisor();
  supervisor->refuse[Commands::GetTaskProcessList] = ErrorType::AccessDenied;
  const Outcome outcome = Run({"--start-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(supervisor->Count(Commands::GetTaskProcessList), 1);
  EXPECT_NE(::access(recorded.c_str(), F_OK), 0);
}

TEST_F(SvctlTest, StartSupervisorThatCannotBeExecuted) {
  // In a child: a failed exec has already reset the signal dispositions.
  const std::string expected = "Cannot start supervisor : " + install.program + "\n";
  EXPECT_EQ(InChild([&] {
              const Outcome outcome = Run({"--start-supervisor"});  // no program file
              return outcome.status == 154 && outcome.err == expected ? 0 : 1;
            }),
            0);
}

TEST_F(SvctlTest, StopSupervisor) {
  StartSupervisor();
  // Empty pid file: Stop sent, nothing waited for.
  Outcome outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(supervisor->Count(Commands::Stop), 1);

  // The process named in the pid file ends on SIGTERM; a thread reaps it so
  // that it stops existing.
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl("/bin/sleep", "sleep", "60", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  int status = 0;
  std::thread reaper([&] { ::waitpid(child, &status, 0); });
  Installation::Write(install.pid_file, std::to_string(child) + "\n");
  outcome = Run({"--stop-supervisor"});
  reaper.join();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_TRUE(WIFSIGNALED(status));
  EXPECT_EQ(WTERMSIG(status), SIGTERM);
  EXPECT_EQ(supervisor->Count(Commands::Stop), 2);
}

}  // namespace
}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
