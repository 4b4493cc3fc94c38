// The stand-in program started as a process on a socket in a temporary
// folder, and the serving loop's answers to requests no service takes.
#include <signal.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/task/env_names.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "standins/bl_service.h"
#include "standins/standin_server.h"
#include "statistics_iface/src/statistics_protocol.h"

namespace Standins {
namespace {

using CommonFiles::testing::StartProgram;

// The exit status, or -1 when the process has not ended within 30 seconds.
int WaitExit(pid_t pid) {
  int status = 0;
  if (CommonFiles::testing::ReapWithin(pid, status, std::chrono::seconds(30)))
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
  ::kill(pid, SIGKILL);
  ::waitpid(pid, nullptr, 0);
  return -1;
}

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The socket file appears when it is bound, a moment before the program
// listens on it; a connection is refused until it does.
bool Accepting(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return false;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return false;
  const bool connected =
      ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

void AwaitListening(const std::string& path) {
  CommonFiles::testing::PollUntil([&] { return Accepting(path); }, "the program listening on " + path,
                                  CommonFiles::testing::kTestWaitLimit,
                                  std::chrono::milliseconds(10));
}

// The program of a test, terminated and reaped by Stop() or, when the test
// ends early, killed: a program left running keeps the test's output open
// and the test run waits for it.
class Program {
 public:
  explicit Program(const std::vector<std::string>& args) : pid_(StartProgram(args)) {}
  ~Program() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  pid_t pid() const { return pid_; }
  // SIGTERM, then the exit status as WaitExit gives it.
  int Stop() {
    ::kill(pid_, SIGTERM);
    const int status = WaitExit(pid_);
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_;
};

TEST(StandinProgramTest, ServesUntilTerminated) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "bl";
  Program program({STANDIN_PRODUCT, path});
  ASSERT_GT(program.pid(), 0);
  AwaitListening(path);
  ASSERT_TRUE(Accepting(path)) << "the program did not listen within 30 s";

  {
    BLIface::Proxy::SettingsManagerSync settings(BLIface::Proxy::CreateBLSyncClient(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1)));
    std::vector<BLIface::Proxy::TaskP> tasks;
    settings.GetTaskList(tasks);
    EXPECT_EQ(tasks.size(), 12u);
  }
  EXPECT_EQ(program.Stop(), 0);
  EXPECT_FALSE(Exists(path));
}

// The program's tasks run in time: an update started at the pace 0 ends by
// itself, without a single progress read, and the statistics task reports
// how it ended.
TEST(StandinProgramTest, TasksRunInTime) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "bl";
  Program program({STANDIN_PRODUCT, path, "--pace", "0"});
  ASSERT_GT(program.pid(), 0);
  AwaitListening(path);
  ASSERT_TRUE(Accepting(path)) << "the program did not listen within 30 s";
  {
    auto client = BLIface::Proxy::CreateBLSyncClient(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
    BLIface::Proxy::SettingsManagerSync settings(client);
    BLIface::Proxy::TaskManagerSync tasks(client);
    std::vector<BLIface::Proxy::TaskP> all;
    settings.GetTaskList(all);
    BLIface::Proxy::TaskP update, statistics;
    for (const auto& task : all) {
      if (task->GetTaskClass() == BLIface::Task::TaskClass::Update) update = task;
      if (task->GetTaskClass() == BLIface::Task::TaskClass::Statistics) statistics = task;
    }
    ASSERT_TRUE(update && statistics);
    tasks.StartTask(update);
    CommonFiles::testing::PollUntil(
        [&] { return update->GetCurrentTaskState() == Loom::Settings::TaskState::Stopped; },
        "the update's end");
    ASSERT_EQ(update->GetCurrentTaskState(), Loom::Settings::TaskState::Stopped)
        << "the update did not end within 30 s";

    namespace St = Vigil::Statistics;
    St::StatisticsProtocol<Loom::protocol::SyncClient> reports(
        statistics->GetPersistentTaskId().Id(), 0,
        Net::CreateSyncClientTransport(Net::Net_addr<1>(path), -1));
    St::AVTasksStatisticsByTaskId ended;
    reports->GetTasksStatisticsByRuntimeTaskId(St::RuntimeTaskId(update->GetRuntimeTaskId().Id()),
                                               ended);
    EXPECT_EQ(static_cast<Loom::Settings::TaskStateReason::Type>(ended.TaskStateReason),
              Loom::Settings::TaskStateReason::Completion);
  }
  EXPECT_EQ(program.Stop(), 0);
}

TEST(StandinProgramTest, RefusesABadCommandLine) {
  EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT})), 2);
  EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT, "--help"})), 2);
  for (const char* pace : {"", "-1", "12x", "1000001", "99999999999999999999"}) {
    SCOPED_TRACE(pace);
    EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT, "bl", "--pace", pace})), 2);
  }
  EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT, "bl", "--pace"})), 2);
  for (const std::vector<std::string>& args :
       {std::vector<std::string>{"--data", ""}, {"--data"}, {"--events", "x"}, {"--events", "-1"}}) {
    std::vector<std::string> line{STANDIN_PRODUCT, "bl"};
    line.insert(line.end(), args.begin(), args.end());
    EXPECT_EQ(WaitExit(StartProgram(line)), 2) << args.front();
  }
  CommonFiles::testing::TempFolder folder;
  EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT, folder / "no/such/dir/bl"})), 1);
  // A data folder that cannot be made, or settings there that are not the
  // product's: it does not start.
  EXPECT_EQ(
      WaitExit(StartProgram({STANDIN_PRODUCT, folder / "bl", "--data", folder / "no/such/data"})),
      1);
  ::mkdir((folder / "data").c_str(), 0700);
  std::ofstream(folder / "data/settings.xml") << "not the product's";
  EXPECT_EQ(WaitExit(StartProgram({STANDIN_PRODUCT, folder / "bl", "--data", folder / "data"})), 1);
  EXPECT_FALSE(Exists(folder / "bl"));
}

// As the supervisor starts it (BL_ADDRESS set), an SV_COMM_FD that names no
// open descriptor is refused with a message before anything is touched: no
// socket is made and standard input is neither written nor closed.
TEST(StandinProgramTest, RefusesABadReportDescriptor) {
  CommonFiles::testing::TempFolder folder;
  for (const char* value : {"", "x", "3x", " 3", "-1", "99999999999999999999", "977"}) {
    SCOPED_TRACE(value);
    const std::string err = folder / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(fd, 2);
      ::setenv("BL_ADDRESS", (folder / "bl").c_str(), 1);
      ::setenv("BL_CONTROL_ADDRESS", (folder / "control").c_str(), 1);
      ::setenv("SV_COMM_FD", value, 1);
      ::execl(STANDIN_PRODUCT, STANDIN_PRODUCT, static_cast<char*>(nullptr));
      ::_exit(127);
    }
    EXPECT_EQ(WaitExit(pid), 1);
    std::ifstream in(err);
    const std::string said((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(said, "halvgard-standin-product: SV_COMM_FD=" + std::string(value) +
                        " is not an open descriptor\n");
    EXPECT_FALSE(Exists(folder / "bl"));
    EXPECT_FALSE(Exists(folder / "control"));
  }
}

// The program started as the supervisor starts a product's business logic,
// its sockets in `run`, with `words` after the program's name; killed when
// it goes unless Ended() said it ended.
class BusinessLogicProcess {
 public:
  BusinessLogicProcess(const std::string& run, const std::vector<std::string>& words) {
    int comm[2];
    if (::pipe(comm) != 0) return;
    const std::string comm_fd = std::to_string(comm[1]);
    std::vector<std::string> storage = {STANDIN_PRODUCT};
    storage.insert(storage.end(), words.begin(), words.end());
    std::vector<char*> argv;
    for (auto& word : storage) argv.push_back(word.data());
    argv.push_back(nullptr);
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(comm[0]);
      ::setenv("BL_ADDRESS", (run + "/bl").c_str(), 1);
      ::setenv("BL_CONTROL_ADDRESS", (run + "/control").c_str(), 1);
      ::setenv("SV_COMM_FD", comm_fd.c_str(), 1);
      ::execv(STANDIN_PRODUCT, argv.data());
      ::_exit(127);
    }
    ::close(comm[1]);
    pollfd report{comm[0], POLLIN, 0};
    if (::poll(&report, 1, static_cast<int>(CommonFiles::testing::kTestWaitLimit.count())) == 1 &&
        ::read(comm[0], &report_, 1) != 1)
      report_ = 0;
    ::close(comm[0]);
  }
  ~BusinessLogicProcess() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  BusinessLogicProcess(const BusinessLogicProcess&) = delete;
  BusinessLogicProcess& operator=(const BusinessLogicProcess&) = delete;

  // The status byte it reported on SV_COMM_FD (0: none).
  char Report() const { return report_; }
  // SIGTERM, then its exit status.
  int Stop() {
    ::kill(pid_, SIGTERM);
    const int status = WaitExit(pid_);
    pid_ = 0;
    return status;
  }

 private:
  pid_t pid_ = -1;
  char report_ = 0;
};

// As the supervisor's business logic, the program removes, binds and serves
// its sockets and makes and removes its data folder through the run folder
// opened once: the run folder swapped for a link while it runs (to a folder
// of another user's, with entries under the same names) has nothing of
// theirs removed, and what the program made goes from the folder it opened.
TEST(StandinProgramTest, ARunFolderSwappedForALinkRedirectsNothing) {
  CommonFiles::testing::TempFolder folder;
  const std::string run = folder / "run", moved = folder / "run.moved", victim = folder / "victim";
  ASSERT_EQ(::mkdir(run.c_str(), 0700), 0);
  ASSERT_EQ(::mkdir(victim.c_str(), 0700), 0);
  BusinessLogicProcess program(run, {"--app-info=" + (folder / "absent")});
  ASSERT_EQ(program.Report(), Loom::Task::kInitSucceeded);
  std::vector<std::string> made;
  for (const auto& entry : std::filesystem::directory_iterator(run))
    made.push_back(entry.path().filename());
  std::sort(made.begin(), made.end());
  ASSERT_EQ(made.size(), 3u);
  EXPECT_EQ(made[0], "bl");
  EXPECT_EQ(made[1], "control");
  EXPECT_EQ(made[2].rfind("standin-", 0), 0u) << made[2];

  ASSERT_EQ(::rename(run.c_str(), moved.c_str()), 0);
  ASSERT_EQ(::symlink(victim.c_str(), run.c_str()), 0);
  for (const std::string& name : {std::string("bl"), std::string("control")})
    std::ofstream(victim + "/" + name) << "theirs";
  ASSERT_EQ(::mkdir((victim + "/" + made[2]).c_str(), 0700), 0);
  std::ofstream(victim + "/" + made[2] + "/theirs") << "theirs";
  EXPECT_EQ(program.Stop(), 0);

  for (const std::string& name : {std::string("bl"), std::string("control"), made[2] + "/theirs"})
    EXPECT_TRUE(Exists(victim + "/" + name)) << name;
  EXPECT_TRUE(std::filesystem::is_empty(moved));
}

// The business-logic socket belongs to the installation's user and group
// (the [credentials] of the application information file), mode 0660, so
// that they reach the product as the supervisor admits them; the control
// socket, the supervisor's, stays the program's own (root's when the
// supervisor runs it). An installation file that cannot be read leaves the
// socket as it was bound, and says why.
TEST(StandinProgramTest, TheBusinessLogicSocketAdmitsTheInstallationsUserAndGroup) {
  CommonFiles::testing::TempFolder folder;
  // As root, a user and group of the system's other than root's.
  std::string user = ::getpwuid(::geteuid())->pw_name, group = ::getgrgid(::getegid())->gr_name;
  if (::geteuid() == 0 && ::getpwnam("daemon") && ::getgrnam("daemon")) user = group = "daemon";
  const std::string info = folder / "1415";
  std::ofstream(info) << "[supervisor]\nconf=/nonexistent\n[paths]\nrun=" << (folder / "run")
                      << "\n[credentials]\nuser=" << user << "\ngroup=" << group << "\n";
  for (const bool readable : {true, false}) {
    SCOPED_TRACE(readable ? "readable" : "missing");
    const std::string run = folder / (readable ? "run" : "run2");
    ASSERT_EQ(::mkdir(run.c_str(), 0755), 0);
    BusinessLogicProcess program(run, {"--app-info", readable ? info : folder / "absent"});
    ASSERT_EQ(program.Report(), Loom::Task::kInitSucceeded);
    struct stat bl {}, control {};
    ASSERT_EQ(::lstat((run + "/bl").c_str(), &bl), 0);
    ASSERT_EQ(::lstat((run + "/control").c_str(), &control), 0);
    if (readable) {
      EXPECT_EQ(bl.st_uid, ::getpwnam(user.c_str())->pw_uid);
      EXPECT_EQ(bl.st_gid, ::getgrnam(group.c_str())->gr_gid);
      EXPECT_EQ(bl.st_mode & 07777, 0660u);
    } else {
      EXPECT_EQ(bl.st_uid, ::geteuid());
      EXPECT_NE(bl.st_mode & 07777, 0660u);
    }
    EXPECT_EQ(control.st_uid, ::geteuid());
    EXPECT_EQ(control.st_gid, ::getegid());
    EXPECT_EQ(program.Stop(), 0);
  }
}

// A request no service can read or take is answered with status 5; the
// connection goes on serving.
TEST(StandinServerTest, UnreadableAndUnknownCommands) {
  CommonFiles::testing::TempFolder folder;
  StandinServer server(folder / "bl", {std::make_shared<BLService>(std::make_shared<ProductModel>())});
  Loom::protocol::SyncClient client(Net::CreateSyncClientTransport(Net::Net_addr<1>(folder / "bl"), -1));
  const auto empty = Loom::protocol::create_container();
  for (Loom::protocol::id_t command : {Loom::protocol::id_t(BLIface::Commands::Start_Task),
                                       Loom::protocol::id_t(0x12345), Loom::protocol::id_t(8)}) {
    SCOPED_TRACE(command);
    try {
      client.SendCommand(0, command, 0, 0, empty);  // Start_Task needs a task identifier
      ADD_FAILURE() << "answered";
    } catch (const Loom::protocol::Error& e) {
      EXPECT_EQ(e.Code(), Loom::protocol::Error::ProcessingError);
    }
  }
  // Another interface is not the business-logic service's.
  EXPECT_THROW(client.SendCommand(1415, BLIface::Commands::Get_Task_List, 0, 0, empty),
               Loom::protocol::Error);
  EXPECT_TRUE(client.SendCommand(0, BLIface::Commands::Get_Task_List, 0, 0, empty));
}

}  // namespace
}  // namespace Standins
