// halvgard-svctl as a program against halvgard-supervisor itself, started
// and stopped by the tool from files in a temporary folder, with the
// stand-in product as the registered application.
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <utility>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/processes.h"
#include "libnet/testing/request_deadline.h"
#include "supervisor/src/supervisor/storage/storage.h"
#include "supervisor/src/supervisor/svctl/svctl_commands.h"
#include "supervisor/src/supervisor/svctl/svctl_main.h"
#include "supervisor/src/supervisor/svctl/testing/scripted_supervisor.h"

namespace Loom {
namespace Supervisor {
namespace testing {
namespace {

std::string Slurp(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

class SvctlWithTheSupervisor : public ::testing::Test {
 protected:
  // The daemonized supervisor becomes this process's child, so its end is
  // seen (and reaped) here.
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

  SvctlWithTheSupervisor() {
    // The installation's supervisor program is the real one.
    std::string app_info = Slurp(install.app_info);
    app_info.replace(app_info.find(install.program), install.program.size(), HALVGARD_SUPERVISOR);
    // A run folder the service makes itself.
    const std::string run = "run=" + install.folder.path() + "\n";
    app_info.replace(app_info.find(run), run.size(), "run=" + run_folder + "\n");
    Installation::Write(install.app_info, app_info);
  }
  ~SvctlWithTheSupervisor() override {
    const std::string pid = Slurp(install.pid_file);
    if (!pid.empty() && pid.find_first_not_of("0123456789") == std::string::npos)
      ::kill(std::stoi(pid), SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  struct Outcome {
    int status;
    std::string out, err;
  };

  // Runs halvgard-svctl with the installation's files; reaps whatever else
  // ends meanwhile (the supervisor's processes once it stops).
  // `mask` is the umask the tool (and what it starts) runs with.
  Outcome Svctl(std::vector<std::string> args, mode_t mask = 022) {
    args.insert(args.begin(), {HALVGARD_SVCTL, "--use-app-info", install.app_info});
    const std::string out = install.folder / "out", err = install.folder / "err";
    const pid_t pid =
        CommonFiles::testing::StartProgram(args, {.out = out, .err = err, .umask = mask});
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    int status = 0;
    for (;;) {
      int s = 0;
      const pid_t done = ::waitpid(-1, &s, WNOHANG);
      if (done == pid) {
        status = s;
        break;
      }
      if (std::chrono::steady_clock::now() > deadline) {
        ::kill(pid, SIGKILL);
        ADD_FAILURE() << "waited 60 s for halvgard-svctl " << ::testing::PrintToString(args);
        return {-1, "", ""};
      }
      if (done <= 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(out), Slurp(err)};
  }

  Installation install;
  const std::string run_folder = install.folder / "run";
};

TEST_F(SvctlWithTheSupervisor, StartRegisterControlAndStop) {
  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 153);
  // Nothing runs: the stop has nothing to do and makes no pid file.
  Outcome outcome = Svctl({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(std::filesystem::exists(install.pid_file));

  // Three probes, then the tool becomes halvgard-supervisor, whose launcher
  // returns once the service reported its start.
  // Started under a umask that would make both the run folder and the
  // control socket 0750: their modes are set, not inherited.
  outcome = Svctl({"--start-supervisor"}, 027);
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  struct stat info {};
  ASSERT_EQ(::stat(run_folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat(install.socket.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0660u);
  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 0);
  EXPECT_EQ(Svctl({"--start-supervisor"}).status, 0);  // already running: nothing started

  // A program that cannot be run is named with the reason.
  const std::string missing = install.folder / "no-such-program";
  outcome = Svctl({"--register-app", "--use-app-id", "1415", "--use-path", missing});
  EXPECT_EQ(outcome.status, 155);
  EXPECT_EQ(outcome.err, "Registering application error : 2 (cannot run " + missing +
                             ": No such file or directory; the registration is taken back)\n");

  outcome = Svctl({"--register-app", "--use-app-id", "1415", "--use-path", STANDIN_PRODUCT});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  outcome = Svctl({"--register-app", "--use-app-id", "1415", "--use-path", STANDIN_PRODUCT});
  EXPECT_EQ(outcome.status, 162);
  EXPECT_EQ(outcome.err, "Registering application error : 6\n");

  outcome = Svctl({"--get-app-info", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "product_id:1415 active:no autostart:1 state:Started\n");

  EXPECT_EQ(Svctl({"--stop-app", "--use-app-id", "1415"}).status, 0);
  outcome = Svctl({"--get-app-list"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.out, "product_id:1415 active:no autostart:1 state:Stopped\n");
  EXPECT_EQ(Svctl({"--start-app", "--use-app-id", "1415"}).status, 0);
  outcome = Svctl({"--start-app", "--use-app-id", "7"});
  EXPECT_EQ(outcome.status, 159);
  EXPECT_EQ(outcome.err, "start application error : 7\n");

  outcome = Svctl({"--unregister-app", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  outcome = Svctl({"--unregister-app", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.status, 161);
  EXPECT_EQ(outcome.err, "Unregistering application error : 7\n");

  // Left registered for the offline removal below.
  ASSERT_EQ(Svctl({"--register-app", "--use-app-id", "5", "--use-path", STANDIN_PRODUCT}).status, 0);

  EXPECT_EQ(Svctl({"--stop-supervisor"}).status, 0);
  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 153);
  // The stopped service leaves neither its pid file nor its control socket.
  CommonFiles::testing::PollUntil(
      [&] {
        return !std::filesystem::exists(install.socket) &&
               !std::filesystem::exists(install.pid_file);
      },
      "the pid file and the control socket to go");

  outcome = Svctl({"--unregister-app", "--use-app-id", "5"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  Storage registry(install.storage);
  std::vector<IStorage::ProductType> products;
  registry.GetProducts(products);
  EXPECT_TRUE(products.empty());
}

// A main supervisor that stops answering (SIGSTOP): every command fails
// once the request deadline has passed and says so; none waits for ever.
TEST_F(SvctlWithTheSupervisor, ASupervisorThatDoesNotAnswerFailsTheCommands) {
  ASSERT_EQ(Svctl({"--start-supervisor"}).status, 0);
  const pid_t small = std::stoi(Slurp(install.pid_file));
  std::vector<pid_t> big = CommonFiles::testing::ChildrenOf(small);
  ASSERT_EQ(big.size(), 1u);
  // The main supervisor alone (no product is registered): the big
  // watchdog's one living child. One that the watchdog has replaced stays its
  // child, as a zombie, until it is reaped; stopping that one would leave its
  // successor answering.
  const auto living_children = [&] {
    std::vector<pid_t> living;
    for (pid_t child : CommonFiles::testing::ChildrenOf(big[0]))
      if (CommonFiles::testing::ProcessState(child) != 'Z') living.push_back(child);
    return living;
  };
  std::vector<pid_t> main;
  CommonFiles::testing::PollUntil(
      [&] {
        main = living_children();
        return main.size() == 1;
      },
      "the big watchdog's one living child");
  ASSERT_EQ(main.size(), 1u) << "the main supervisor alone: no product is registered";
  ASSERT_EQ(::kill(main[0], SIGSTOP), 0);
  CommonFiles::testing::PollUntil(
      [&] { return CommonFiles::testing::ProcessState(main[0]) == 'T'; },
      "the main supervisor stopped");
  ASSERT_EQ(CommonFiles::testing::ProcessState(main[0]), 'T');
  // Shown when a command is answered after all: what the tree was then.
  const auto tree = [&] {
    std::string text;
    for (pid_t p : CommonFiles::testing::TreeOf(small))
      text += std::to_string(p) + " " + CommonFiles::testing::ProcessState(p) + "\n";
    return "stopped " + std::to_string(main[0]) + ", the tree from the small watchdog:\n" + text;
  };

  std::optional<Net::testing::ScopedRequestDeadline> deadline;
  deadline.emplace(std::chrono::milliseconds(300));
  const auto run = [&](std::vector<std::string> args) {
    args.insert(args.begin(), {"halvgard-svctl", "--use-app-info", install.app_info});
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    ::testing::internal::CaptureStderr();
    const int status = svctl_main(static_cast<int>(argv.size()), argv.data());
    return std::make_pair(status, ::testing::internal::GetCapturedStderr());
  };
  EXPECT_EQ(run({"--supervisor-status"}).first, 153) << tree();
  auto outcome = run({"--get-app-list"});
  EXPECT_EQ(outcome.first, 158);
  EXPECT_EQ(outcome.second, "recieving application list error : Supervisor does not answer\n");
  outcome = run({"--start-app", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.first, 159);
  EXPECT_EQ(outcome.second, "start application error : Supervisor does not answer\n");

  // The answers of the running supervisor come under the usual deadline.
  deadline.reset();
  ::kill(main[0], SIGCONT);
  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 0);
  EXPECT_EQ(Svctl({"--stop-supervisor"}).status, 0);
}

// Runs halvgard-svctl in this process (so that the test's shorter request
// deadline is its deadline); returns its status and standard error.
std::pair<int, std::string> SvctlHere(const Installation& install,
                                      std::vector<std::string> args) {
  args.insert(args.begin(), {"halvgard-svctl", "--use-app-info", install.app_info});
  std::vector<const char*> argv;
  for (const auto& a : args) argv.push_back(a.c_str());
  ::testing::internal::CaptureStderr();
  const int status = svctl_main(static_cast<int>(argv.size()), argv.data());
  return {status, ::testing::internal::GetCapturedStderr()};
}

// A registration starts the program and is answered once the program has
// reported its start: one slower than the request deadline is waited for
// (the supervisor answers on another connection meanwhile), and succeeds.
TEST_F(SvctlWithTheSupervisor, ARegistrationSlowerThanTheDeadlineSucceeds) {
  ASSERT_EQ(Svctl({"--start-supervisor"}).status, 0);
  {
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(200));
    const auto outcome = SvctlHere(install, {"--register-app", "--use-app-id", "1415",
                                             "--use-path", STANDIN_PRODUCT,
                                             "--use-params=--start-delay",
                                             "--use-params=1000"});
    EXPECT_EQ(outcome.first, 0) << outcome.second;
  }
  const Outcome info = Svctl({"--get-app-info", "--use-app-id", "1415"});
  EXPECT_EQ(info.out, "product_id:1415 active:no autostart:1 state:Started\n") << info.err;
  EXPECT_EQ(Svctl({"--stop-supervisor"}).status, 0);
}

// A stop while a registration waits for a program that never reports its
// start: the stop waits while the supervisor works (it first lets the start
// run out its time-out), and returns only once every process of the tree
// has ended; the supervisor is then not running, and starts again at once.
TEST_F(SvctlWithTheSupervisor, AStopDuringAStartLeavesNothingRunning) {
  // A start ends after 2 s without the program's report.
  std::string config = Slurp(install.config);
  config += "StartProcessTimeout=2\n";
  Installation::Write(install.config, config);
  ASSERT_EQ(Svctl({"--start-supervisor"}).status, 0);
  const pid_t small = std::stoi(Slurp(install.pid_file));

  const std::string out = install.folder / "register.out", err = install.folder / "register.err";
  const pid_t registering = CommonFiles::testing::StartProgram(
      {HALVGARD_SVCTL, "--use-app-info", install.app_info, "--register-app", "--use-app-id",
       "1415", "--use-path", STANDIN_PRODUCT, "--use-params=--start-delay", "--use-params=never"},
      {.out = out, .err = err});
  // The tree while the start waits: the watchdogs, the main supervisor and
  // the program.
  std::vector<pid_t> tree;
  CommonFiles::testing::PollUntil(
      [&] {
        tree = CommonFiles::testing::TreeOf(small);
        return tree.size() >= 4;
      },
      "the program's start");
  ASSERT_GE(tree.size(), 4u);
  // While it starts, the application is neither stopped nor removed, and the
  // answer says why.
  const std::string starting =
      " error : 11 (the application is starting: try again once it has started, or its start "
      "has failed (within StartProcessTimeout))\n";
  Outcome outcome = Svctl({"--stop-app", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.status, 160);
  EXPECT_EQ(outcome.err, "stop application" + starting);
  outcome = Svctl({"--unregister-app", "--use-app-id", "1415"});
  EXPECT_EQ(outcome.status, 156);
  EXPECT_EQ(outcome.err, "Unregistering application" + starting);

  svctl_pauses().before_forced_stop = std::chrono::milliseconds(500);
  svctl_pauses().stop_grace = std::chrono::seconds(1);
  {
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(200));
    const auto outcome = SvctlHere(install, {"--stop-supervisor"});
    EXPECT_EQ(outcome.first, 0) << outcome.second;
  }
  svctl_pauses() = SvctlPauses();
  for (pid_t pid : tree)
    EXPECT_TRUE(CommonFiles::testing::EndsWithin(pid, std::chrono::milliseconds(0)))
        << "process " << pid << " outlived the stop";
  int status = 0;
  EXPECT_TRUE(CommonFiles::testing::ReapWithin(registering, status, std::chrono::seconds(30)));
  EXPECT_EQ(WEXITSTATUS(status), 155) << Slurp(err);
  EXPECT_EQ(Slurp(err),
            "Registering application error : 2 (the program did not report a successful start "
            "within StartProcessTimeout; the registration is taken back)\n");

  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 153);
  EXPECT_EQ(Svctl({"--start-supervisor"}).status, 0);
  EXPECT_EQ(Svctl({"--supervisor-status"}).status, 0);
  EXPECT_EQ(Svctl({"--stop-supervisor"}).status, 0);
}

// After a boot that laid out no run folder (no systemd), the start makes it
// as the service does, and the stop behaves alike with it there or gone.
TEST_F(SvctlWithTheSupervisor, AStartAfterABootWithoutARunFolder) {
  const std::string pid_file = run_folder + "/sv.pid";
  std::string config = Slurp(install.config);
  config.replace(config.find("PidFile=" + install.pid_file),
                 ("PidFile=" + install.pid_file).size(), "PidFile=" + pid_file);
  Installation::Write(install.config, config);
  ASSERT_FALSE(std::filesystem::exists(run_folder));

  EXPECT_EQ(Svctl({"--stop-supervisor"}).status, 0);  // nothing runs
  Outcome outcome = Svctl({"--start-supervisor"});
  ASSERT_EQ(outcome.status, 0) << outcome.err;
  struct stat info {};
  ASSERT_EQ(::stat(run_folder.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  const pid_t small = std::stoi(Slurp(pid_file));
  outcome = Svctl({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_TRUE(CommonFiles::testing::EndsWithin(small, std::chrono::milliseconds(0)));
  std::filesystem::remove_all(run_folder);
  outcome = Svctl({"--stop-supervisor"});
  EXPECT_EQ(outcome.status, 0) << outcome.err;
  EXPECT_EQ(outcome.err, "");
  EXPECT_FALSE(std::filesystem::exists(run_folder));
}

}  // namespace
}  // namespace testing
}  // namespace Supervisor
}  // namespace Loom
