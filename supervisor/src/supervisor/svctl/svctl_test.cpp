// halvgard-svctl against a scripted supervisor on a local socket in a
// temporary folder: command line, exit statuses and messages, the offline
// removal, and the start and stop of the supervisor process.
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <thread>

#include "common_files/testing/bounded_wait.h"
#include "libnet/local_socket.h"
#include "libnet/testing/request_deadline.h"
#include "supervisor/src/supervisor/process/pid_file.h"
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
    svctl_pauses() = SvctlPauses{std::chrono::milliseconds(0), std::chrono::milliseconds(0),
                                 std::chrono::seconds(5), std::chrono::seconds(5)};
  }

  // Runs the tool in this process with `args` after the program name.
  Outcome Run(std::vector<std::string> args, bool with_app_info = true) {
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const int status = RunUncaptured(std::move(args), with_app_info);
    std::string out = ::testing::internal::GetCapturedStdout();
    return {status, out, ::testing::internal::GetCapturedStderr()};
  }
  // The same, its output left where it goes: for a run that may replace the
  // process, which would leave the capture's files behind.
  int RunUncaptured(std::vector<std::string> args, bool with_app_info = true) {
    if (with_app_info) args.insert(args.begin(), {"--use-app-info", install.app_info});
    std::vector<const char*> argv{"halvgard-svctl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    return svctl_main(static_cast<int>(argv.size()), argv.data());
  }

  // Runs the tool with its standard output on a full device (/dev/full).
  Outcome RunIntoAFullDisk(std::vector<std::string> args) {
    args.insert(args.begin(), {"--use-app-info", install.app_info});
    std::vector<const char*> argv{"halvgard-svctl"};
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int full = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    EXPECT_GE(full, 0);
    ::dup2(full, 1);
    ::close(full);
    ::testing::internal::CaptureStderr();
    const int status = svctl_main(static_cast<int>(argv.size()), argv.data());
    std::string err = ::testing::internal::GetCapturedStderr();
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    std::clearerr(stdout);
    std::cout.clear();
    return {status, "", err};
  }

  std::shared_ptr<ScriptedSupervisor> StartSupervisor() {
    if (ender_.joinable()) ender_.join();
    service_.reset();
    ::unlink(install.socket.c_str());  // left by the one before
    service_ = std::make_unique<ControlService>(install.socket, supervisor);
    return supervisor;
  }
  // The scripted supervisor ends (stops listening) once it has answered one
  // more Stop, as the real one does; it is started again for the next.
  void EndOnNextStop() {
    if (ender_.joinable()) ender_.join();
    const int stops = supervisor->Count(Commands::Stop);
    ender_ = std::thread([this, stops] {
      CommonFiles::testing::PollUntil([&] { return supervisor->Count(Commands::Stop) > stops; },
                                      "a Stop");
      service_.reset();
    });
  }
  void TearDown() override {
    if (ender_.joinable()) ender_.join();
    svctl_pauses() = SvctlPauses();
  }

  Installation install;
  std::shared_ptr<ScriptedSupervisor> supervisor = std::make_shared<ScriptedSupervisor>();

 private:
  std::unique_ptr<ControlService> service_;
  std::thread ender_;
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
      // A word that is neither an option nor an option's value.
      {{"--get-app-list", "extra-word"}, 150,
       "unexpected word 'extra-word'. Run --help to view the command list.\n"},
      {{"stray", "--supervisor-status"}, 150,
       "unexpected word 'stray'. Run --help to view the command list.\n"},
      {{"--register-app", "--use-app-id", "5", "--use-path", "/bin/x", "--use-params", "x", "b"},
       150, "unexpected word 'b'. Run --help to view the command list.\n"},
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
  EXPECT_EQ(outcome.err, missing + " parsing error : Cannot read appinfo file " + missing + "\n" +
                             missing + ": there is no such file\n");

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
// What standard output does not take fails the command with its own failure
// status; help keeps its status.
TEST_F(SvctlTest, AFullStandardOutputFailsTheCommand) {
  StartSupervisor();
  supervisor->Add(5);
  const struct {
    std::vector<std::string> args;
    int status;
  } cases[] = {
      {{"--get-app-info", "--use-app-id", "5"}, 157},
      {{"--get-app-list"}, 158},
      {{"--help"}, 150},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.front());
    const Outcome outcome = RunIntoAFullDisk(c.args);
    EXPECT_EQ(outcome.status, c.status);
    EXPECT_EQ(outcome.err, "Couldn't write to the standard output.\n");
  }
}

TEST_F(SvctlTest, ErrorAnswers) {
  StartSupervisor();
  const struct {
    const char* name;
    std::vector<std::string> args;
    Commands::Id command;
    ErrorType::Type refusal;  // Ok: nothing scripted
    int status;
    std::string err;
    std::wstring cause = L"";  // the reply's message
  } cases[] = {
      {"register existing", {"--register-app", "--use-app-id", "5", "--use-path", "/p"},
       Commands::RegisterProduct, ErrorType::Ok, 162, "Registering application error : 6\n"},
      {"register refused", {"--register-app", "--use-app-id", "6", "--use-path", "/p"},
       Commands::RegisterProduct, ErrorType::AccessDenied, 155,
       "Registering application error : 4\n"},
      {"register registry failure", {"--register-app", "--use-app-id", "6", "--use-path", "/p"},
       Commands::RegisterProduct, ErrorType::ExecutionError, 155,
       "Registering application error : 2 (database or disk is full)\n",
       L"database or disk is full"},
      {"unregister registry failure", {"--unregister-app", "--use-app-id", "5"},
       Commands::UnregisterProduct, ErrorType::ExecutionError, 156,
       "Unregistering application error : 2 (disk I/O error)\n", L"disk I/O error"},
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
       ErrorType::ExecutionError, 153, "supervisor status error : 2\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    {
      std::lock_guard<std::mutex> lock(supervisor->mutex);
      supervisor->products.clear();
      supervisor->refuse.clear();
      supervisor->Add(5);
      supervisor->refuse_cause.clear();
      if (c.refusal != ErrorType::Ok) supervisor->refuse[c.command] = c.refusal;
      if (!c.cause.empty()) supervisor->refuse_cause[c.command] = c.cause;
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

// A registry file that cannot be opened fails the removal with the
// registry's own words, and no supervisor is asked for.
TEST_F(SvctlTest, UnregisterOfflineFromARegistryThatCannotBeOpened) {
  Installation::Write(install.config, "ListenAddress=" + install.socket + "\nPathToStorage=" +
                                          (install.folder / "no/such/registry.db") +
                                          "\nTraceFileName=/tmp/t\nTraceLevel=Error\n"
                                          "TempFolder=/tmp\nPidFile=" + install.pid_file + "\n");
  const Outcome outcome = Run({"--unregister-app", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_THAT(outcome.err, StartsWith("Unregistering application error : "));
  EXPECT_EQ(outcome.out, "");
}

// The pid file's folder is opened once and never through a link that
// another user can change: a run folder swapped for one has no pid file made
// behind it. (A link only root or this user could make, as /var/run, is
// followed.)
TEST_F(SvctlTest, APidFileFolderThatIsALinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link to another user";
  const std::string victim = install.folder / "victim", run = install.folder / "run";
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  ASSERT_EQ(::symlink(victim.c_str(), run.c_str()), 0);
  ASSERT_EQ(::lchown(run.c_str(), 65534, 65534), 0);
  Installation::Write(install.config, "ListenAddress=" + install.socket + "\nPathToStorage=" +
                                          install.storage + "\nTraceFileName=/tmp/t\n"
                                          "TraceLevel=Error\nTempFolder=/tmp\nPidFile=" +
                                          run + "/supervisor.pid\n");
  const Outcome outcome = Run({"--unregister-app", "--use-app-id", "6"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_EQ(outcome.err, run + "/supervisor.pid : " + run + " is a link that " +
                             ::getpwuid(65534)->pw_name + " can change\n");
  EXPECT_FALSE(std::filesystem::exists(victim + "/supervisor.pid"));
}

// A process of `program` (or of another one), reaped by a thread of its own
// so that it stops existing once it ends.
class Process {
 public:
  explicit Process(const std::string& program) {
    pid_ = ::fork();
    if (pid_ == 0) {
      ::execl(program.c_str(), "sleep", "60", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    reaper_ = std::thread([this] { ::waitpid(pid_, &status_, 0); });
    CommonFiles::testing::PollUntil(
        [&] { return ExecutableOf(pid_) == std::filesystem::canonical(program).string(); },
        "the exec of " + program);
  }
  ~Process() {
    ::kill(pid_, SIGKILL);
    if (reaper_.joinable()) reaper_.join();
  }
  pid_t pid() const { return pid_; }
  // The signal that ended it, once it has ended.
  int EndedBy() {
    reaper_.join();
    return WIFSIGNALED(status_) ? WTERMSIG(status_) : 0;
  }

 private:
  pid_t pid_ = -1;
  int status_ = 0;
  std::thread reaper_;
};

// A supervisor that takes the connection and closes it at once: while the
// process that listens runs, that is a refusal of this user (it does not
// serve this user, or this user holds its share of the connections), said
// so, the status included, instead of failing in silence; root is never
// refused, so for root, as for everyone once the listener has ended (a
// supervisor being replaced or stopped), the supervisor is not answering.
// A supervisor whose process runs while nobody listens (it is starting or
// restarting) is not answering either, never "not started".
TEST_F(SvctlTest, WhyTheSupervisorDidNotAnswerIsSaid) {
  const std::string refused =
      "Supervisor closed the connection without an answer (this user may not use it, or holds "
      "as many connections as it may)\n";
  const std::string not_answering =
      "Supervisor is not answering: it is starting, restarting or stopping\n";
  const auto check = [&](const std::string& why, const char* when) {
    SCOPED_TRACE(when);
    const struct {
      std::vector<std::string> args;
      int status;
      std::string err;
    } cases[] = {
        {{"--supervisor-status"}, 153, "supervisor status error : " + why},
        {{"--get-app-list"}, 158, "recieving application list error : " + why},
        {{"--start-app", "--use-app-id", "5"}, 159, "start application error : " + why},
        {{"--register-app", "--use-app-id", "5", "--use-path", "/opt/x"}, 155,
         "Registering application error: " + why},
    };
    for (const auto& c : cases) {
      const Outcome outcome = Run(c.args);
      EXPECT_EQ(outcome.status, c.status) << c.args[0];
      EXPECT_EQ(outcome.err, c.err) << c.args[0];
    }
  };
  const auto bound = [&] {
    const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, install.socket.c_str(), sizeof address.sun_path - 1);
    ::unlink(install.socket.c_str());
    EXPECT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    return listener;
  };
  const auto refuse = [](int listener) {
    pollfd ready{listener, POLLIN, 0};
    if (::poll(&ready, 1, 50) == 1) ::close(::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC));
  };

  // The listener runs (this process).
  {
    const int listener = bound();
    ASSERT_EQ(::listen(listener, 50), 0);
    std::atomic<bool> done{false};
    std::thread refuser([&] {
      while (!done) refuse(listener);
    });
    check(::geteuid() == 0 ? not_answering : refused, "the listener runs");
    done = true;
    refuser.join();
    ::close(listener);
  }
  // The process that listened has ended; a child of it holds the socket.
  {
    const int listener = bound();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t listening = ::fork();
    if (listening == 0) {
      if (::listen(listener, 50) != 0) ::_exit(1);
      if (::fork() == 0) {
        ::close(ready[0]);
        const pid_t holder = ::getpid();
        (void)!::write(ready[1], &holder, sizeof holder);
        for (;;) refuse(listener);
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    pid_t holder = -1;
    ASSERT_EQ(::read(ready[0], &holder, sizeof holder), static_cast<ssize_t>(sizeof holder));
    ::close(ready[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(listening, &status, 0), listening);
    check(not_answering, "the listener has ended");
    ::kill(holder, SIGKILL);
    ::close(listener);
    ::unlink(install.socket.c_str());
  }
  // Nobody listens, and the pid file names a live process of the supervisor
  // program.
  {
    std::filesystem::copy_file("/bin/sleep", install.program,
                               std::filesystem::copy_options::overwrite_existing);
    ::chmod(install.program.c_str(), 0755);
    Process running(install.program);
    Installation::Write(install.pid_file, std::to_string(running.pid()));
    check(not_answering, "the supervisor runs, nobody listens");
    // Without it, nobody listening is a supervisor not started.
    Installation::Write(install.pid_file, "");
    EXPECT_EQ(Run({"--supervisor-status"}).err, "");
    EXPECT_EQ(Run({"--get-app-list"}).err,
              "recieving application list error : Supervisor is not started\n");
  }
}

// Something listens at the supervisor's address and never answers (a
// stopped or hung supervisor): every command fails after the request
// deadline, saying so, instead of waiting for ever.
TEST_F(SvctlTest, ASilentSupervisorFailsEveryCommandAfterTheDeadline) {
  Net::LocalSocket silent;
  ASSERT_EQ(silent.Listen(Net::Net_addr<1>(install.socket), 50), 0);
  Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(200));
  EXPECT_EQ(Run({"--supervisor-status"}).status, 153);
  const struct {
    std::vector<std::string> args;
    int status;
    std::string err;
  } cases[] = {
      {{"--get-app-list"},
       158,
       "recieving application list error : Supervisor does not answer\n"},
      {{"--get-app-info", "--use-app-id", "5"},
       157,
       "recieving product settings error : Supervisor does not answer\n"},
      {{"--start-app", "--use-app-id", "5"},
       159,
       "start application error : Supervisor does not answer\n"},
      {{"--stop-app", "--use-app-id", "5"},
       160,
       "stop application error : Supervisor does not answer\n"},
      {{"--register-app", "--use-app-id", "5", "--use-path", "/opt/x"},
       155,
       "Registering application error: Supervisor service does not answer\n"},
  };
  for (const auto& c : cases) {
    const Outcome outcome = Run(c.args);
    EXPECT_EQ(outcome.status, c.status) << c.args[0];
    EXPECT_EQ(outcome.err, c.err) << c.args[0];
  }
}

// Ctrl-C ends a wait at once, with the command's message and failure
// status, here a registration that the supervisor is still working on.
TEST_F(SvctlTest, AnInterruptEndsAWait) {
  StartSupervisor();
  supervisor->hold_registrations = true;
  std::thread interrupt([&] {
    CommonFiles::testing::PollUntil(
        [&] { return supervisor->Count(Commands::RegisterProduct) == 1; }, "the registration");
    ::kill(::getpid(), SIGINT);
  });
  const Outcome outcome = Run({"--register-app", "--use-app-id", "5", "--use-path", "/opt/x"});
  interrupt.join();
  {
    // The kept replies hold their servers, which hold this handler: taken
    // out under its lock, destroyed after it (no server's teardown runs
    // under the handler's lock).
    decltype(supervisor->held) kept;
    {
      std::lock_guard<std::mutex> lock(supervisor->mutex);
      kept.swap(supervisor->held);
    }
  }
  EXPECT_EQ(outcome.status, 155);
  EXPECT_EQ(outcome.err,
            "Registering application error: interrupted; the supervisor may still carry the "
            "command out\n");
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
  EXPECT_EQ(InChild([&] { return RunUncaptured({"--start-supervisor"}); }), 7);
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


// A stop is done only once the supervisor is gone: its process tree when
// the pid file names it, else its control socket (nothing is waited for
// when it was not running). The pid file's folder, there or not, changes
// nothing.
TEST_F(SvctlTest, StopSupervisor) {
  StartSupervisor();
  // No pid file: Stop sent, and the supervisor gone; no file made.
  EndOnNextStop();
  Outcome outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_EQ(supervisor->Count(Commands::Stop), 1);
  EXPECT_FALSE(std::filesystem::exists(install.pid_file));
  // ...and nothing running: nothing to do.
  outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  // A supervisor that accepts the Stop and goes on answering is not stopped
  // (given the pauses and the grace to end).
  StartSupervisor();
  const SvctlPauses pauses = svctl_pauses();
  svctl_pauses().stop_grace = svctl_pauses().kill_deadline = std::chrono::milliseconds(200);
  outcome = Run({"--stop-supervisor"});
  svctl_pauses() = pauses;
  EXPECT_EQ(outcome.status, 163);
  EXPECT_EQ(outcome.err, "Cannot stop supervisor : it still answers, and no pid file names its "
                         "process\n");
  // ...and a refused Stop fails the command at once.
  supervisor->refuse[Commands::Stop] = ErrorType::AccessDenied;
  outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 163);
  EXPECT_EQ(outcome.err, "stop supervisor error : 4\n");
  EXPECT_FALSE(std::filesystem::exists(install.pid_file));
  supervisor->refuse.erase(Commands::Stop);
  // An empty pid file: the same, the file left as it is.
  Installation::Write(install.pid_file, "");
  EndOnNextStop();
  outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");

  // A stale pid file that names a live process of another program: it is
  // left alone.
  {
    StartSupervisor();
    EndOnNextStop();
    Process other("/bin/sleep");
    Installation::Write(install.pid_file, std::to_string(other.pid()) + "\n");
    outcome = Run({"--stop-supervisor"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_THAT(outcome.err, HasSubstr("names process " + std::to_string(other.pid()) +
                                       ", which does not run " + install.program));
    EXPECT_EQ(::kill(other.pid(), 0), 0) << "signalled a process of another program";
  }

  // The supervisor program's process ends on SIGTERM.
  std::filesystem::copy_file("/bin/sleep", install.program,
                             std::filesystem::copy_options::overwrite_existing);
  ::chmod(install.program.c_str(), 0755);
  StartSupervisor();
  Process supervisor_process(install.program);
  Installation::Write(install.pid_file, std::to_string(supervisor_process.pid()) + "\n");
  const int stops = supervisor->Count(Commands::Stop);
  outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(supervisor_process.EndedBy(), SIGTERM);
  EXPECT_EQ(supervisor->Count(Commands::Stop), stops + 1);

  // A refused Stop signals nothing.
  {
    Process supervisor_again(install.program);
    Installation::Write(install.pid_file, std::to_string(supervisor_again.pid()) + "\n");
    supervisor->refuse[Commands::Stop] = ErrorType::AccessDenied;
    outcome = Run({"--stop-supervisor"});
    EXPECT_EQ(outcome.status, 163);
    EXPECT_EQ(outcome.err, "stop supervisor error : 4\n");
    EXPECT_EQ(::kill(supervisor_again.pid(), 0), 0) << "signalled after a refusal";
    supervisor->refuse.erase(Commands::Stop);
  }

  // No pid file behind a folder link that only this user could make (as
  // /var/run): followed, and still none made.
  const std::string linked = install.folder / "linked";
  ASSERT_EQ(::symlink(install.folder.path().c_str(), linked.c_str()), 0);
  Installation::Write(install.config, "ListenAddress=" + install.socket + "\nPathToStorage=" +
                                          install.storage + "\nTraceFileName=/tmp/t\n"
                                          "TraceLevel=Error\nTempFolder=/tmp\nPidFile=" +
                                          linked + "/other.pid\n");
  EndOnNextStop();
  outcome = Run({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(std::filesystem::exists(install.folder / "other.pid"));

  // A pid file whose folder is missing (a boot that made no run folder) is
  // no pid file: the stop behaves as with the folder there, and makes none.
  for (const bool running : {true, false}) {
    SCOPED_TRACE(running ? "running" : "not running");
    if (running) {
      StartSupervisor();
      EndOnNextStop();
    }
    Installation::Write(install.config, "ListenAddress=" + install.socket + "\nPathToStorage=" +
                                            install.storage + "\nTraceFileName=/tmp/t\n"
                                            "TraceLevel=Error\nTempFolder=/tmp\nPidFile=" +
                                            (install.folder / "no/such/pid") + "\n");
    outcome = Run({"--stop-supervisor"});
    EXPECT_EQ(outcome.status, 0);
    EXPECT_EQ(outcome.err, "");
    EXPECT_FALSE(std::filesystem::exists(install.folder / "no"));
  }
}

}  // namespace
}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
