// The entry point in a forked launching process, with real files in a
// temporary folder: the command line, the start report's exit status, and
// the whole tree (small watchdog, big watchdog, a stand-in main supervisor)
// started, probed and ended. The test process is a child subreaper, so the
// detached service, orphaned when its launcher exits, stays its child and is
// reaped here.
#include "supervisor/src/supervisor/main/supervisor_entry.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/testing/processes.h"
#include "common_files/testing/temp_folder.h"
#include "supervisor/src/supervisor/service/start_failure.h"
#include "supervisor/src/supervisor/watchdog/testing/main_standin.h"

namespace Loom {
namespace Supervisor {
namespace {

using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::MainStandin;
using testing::ReadFile;

struct Launch {
  int status = -1;
  std::string out, err;
};

// Waits up to 30 s for `pred`.
bool WaitUntil(const std::function<bool()>& pred) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!pred()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

class SupervisorEntryTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }

  SupervisorEntryTest() {
    const std::string user = ::getpwuid(::getuid())->pw_name;
    const std::string group = ::getgrgid(::getgid())->gr_name;
    std::ofstream(tmp / "appinfo") << "[supervisor]\nconf=" << (tmp / "supervisor.conf")
                                   << "\n[paths]\nrun=" << (tmp / "run")
                                   << "\n[credentials]\nuser=" << user << "\ngroup=" << group
                                   << "\n";
    std::ofstream(tmp / "supervisor.conf")
        << "ListenAddress=" << (tmp / "sv.sock") << "\nPathToStorage=" << (tmp / "sv.db")
        << "\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
        << tmp.path() << "\nPidFile=" << pid_path << "\n";
    seams.app_info_path = tmp / "appinfo";
    seams.big_times.ping_period = 1;
    seams.big_times.main_stop_grace = 2;
    seams.big_times.task_stop_grace = 1;
    seams.small_times.stop_grace = 5;
  }

  ~SupervisorEntryTest() override {
    // Whatever is left of a service that a failing test did not end.
    const std::string pid = ReadFile(pid_path);
    if (!pid.empty()) ::kill(std::stoi(pid), SIGKILL);
    while (::waitpid(-1, nullptr, WNOHANG) > 0) {
    }
  }

  // Runs the entry point in a forked launching process with `words` after
  // the program name; its standard output and error go to files (standard
  // output to `out_path` when given). `before` runs first in the launching
  // process.
  Launch Run(const std::vector<std::string>& words, const std::function<void()>& before = {},
             const std::string& out_path = {}) {
    const std::string out = out_path.empty() ? tmp / "out" : out_path, err = tmp / "err";
    const pid_t pid = ::fork();
    if (pid == 0) {
      if (before) before();
      const int out_fd = ::open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err_fd = ::open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(out_fd, 1);
      ::dup2(err_fd, 2);
      std::vector<std::string> storage = {"halvgard-supervisor"};
      storage.insert(storage.end(), words.begin(), words.end());
      std::vector<char*> argv;
      for (auto& word : storage) argv.push_back(word.data());
      argv.push_back(nullptr);
      const int status = SupervisorEntry(static_cast<int>(storage.size()), argv.data(), seams);
      std::fflush(stdout);
      std::cout.flush();
      ::_exit(status);
    }
    Launch launch;
    int status = 0;
    EXPECT_TRUE(WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
        << "waited 30 s for the launching process";
    launch.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    if (out_path.empty()) launch.out = ReadFile(out);
    launch.err = ReadFile(err);
    return launch;
  }

  // The main supervisor of every cycle: `script`, then serve until stopped.
  void Main(std::function<void(MainStandin&)> script) {
    const std::string log = tmp / "log";
    seams.main_entry = [log, script](int out_fd, int in_fd, bool) {
      auto* main = new MainStandin(log);
      main->Log("main started");
      main->Open(out_fd, in_fd);
      script(*main);
      main->ServeUntilStopped();
    };
  }

  // Ends the service through its pid file and waits until the small
  // watchdog is gone; true when it removed the pid file.
  bool StopService() {
    const std::string text = ReadFile(pid_path);
    if (text.empty()) return true;
    const int pid = std::stoi(text);
    ::kill(pid, SIGTERM);
    int status = 0;
    EXPECT_TRUE(WaitUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }))
        << "waited 30 s for the small watchdog " << pid << " to end";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return !std::filesystem::exists(pid_path);
  }

  CommonFiles::testing::TempFolder tmp;
  const std::string pid_path = tmp / "supervisor.pid";
  EntrySeams seams;
};

const char kUsage[] =
    "halvgard-supervisor\nUsage: \n-h print this help\n-v print version\n"
    "-c(C) <filename> set config file\n";
const char kVersion[] = "Supervisor version 1.0\n";

struct OptionCase {
  std::vector<std::string> words;
  int status;
  std::string out;
};

TEST_F(SupervisorEntryTest, OptionsThatEndAtOnce) {
  const OptionCase cases[] = {
      {{"-h"}, 0, kUsage},
      {{"-h", "-v"}, 0, kUsage},
      {{"-v", "-h"}, 0, std::string(kVersion) + kUsage},
      {{"-x"}, 1, kUsage},
      {{"-c"}, 1, kUsage},
      // A stray word is no start, wherever it stands.
      {{"stop"}, 1, kUsage},
      {{"-c", tmp / "supervisor.conf", "stop"}, 1, kUsage},
      {{"-v", "stop"}, 1, std::string(kVersion) + kUsage},
  };
  for (const OptionCase& c : cases) {
    const Launch launch = Run(c.words);
    EXPECT_EQ(launch.status, c.status) << c.words.back();
    EXPECT_EQ(launch.out, c.out) << c.words.back();
    if (c.words.back() == "stop") {
      EXPECT_EQ(launch.err, "halvgard-supervisor: unexpected word 'stop'\n");
    }
  }
  EXPECT_FALSE(std::filesystem::exists(pid_path));
}

// The usage or version line the system does not take fails the command, and
// -v then starts nothing.
TEST_F(SupervisorEntryTest, AnOutputTheSystemRefusesFailsTheCommand) {
  for (const std::vector<std::string>& words : {std::vector<std::string>{"-h"}, {"-v"}}) {
    const Launch launch = Run(words, {}, "/dev/full");
    EXPECT_EQ(launch.status, 1) << words[0];
    EXPECT_EQ(launch.err, "Couldn't write to the standard output.\n") << words[0];
  }
  EXPECT_FALSE(std::filesystem::exists(pid_path));
}

TEST_F(SupervisorEntryTest, FileErrorsEndBeforeTheDetach) {
  std::ofstream(tmp / "bad.conf") << "ListenAddress=/tmp/x\n";
  Launch launch = Run({"-c", tmp / "bad.conf"});
  EXPECT_EQ(launch.status, 1);
  // Said once, on standard error.
  EXPECT_THAT(launch.err, StartsWith("Error reading config "));
  EXPECT_EQ(std::count(launch.err.begin(), launch.err.end(), '\n'), 1) << launch.err;
  EXPECT_EQ(launch.out, "");

  launch = Run({"-c", tmp / "nonexistent"});
  EXPECT_EQ(launch.status, 1);
  EXPECT_THAT(launch.err, StartsWith("Error reading config "));
  EXPECT_THAT(launch.err, HasSubstr(tmp / "nonexistent"));
  EXPECT_EQ(std::count(launch.err.begin(), launch.err.end(), '\n'), 1) << launch.err;
  EXPECT_EQ(launch.out, "");

  launch = Run({"-a", tmp / "missing"});
  EXPECT_EQ(launch.status, 1);
  EXPECT_EQ(launch.err,
            "Cannot read appinfo file " + (tmp / "missing") + " (there is no such file)\n");
  EXPECT_EQ(launch.out, "");
  EXPECT_FALSE(std::filesystem::exists(pid_path));
}

// -v starts the service as well; -c a -C b reads b. The pid file holds the
// small watchdog's pid without a line end; SIGTERM ends the whole tree and
// removes it.
TEST_F(SupervisorEntryTest, StartsReportsAndStops) {
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  const Launch launch = Run({"-v", "-c", tmp / "missing.conf", "-C", tmp / "supervisor.conf"});
  EXPECT_EQ(launch.status, 0) << launch.out << launch.err;
  EXPECT_EQ(launch.out, kVersion);
  EXPECT_TRUE(std::filesystem::is_directory(tmp / "run"));
  const std::string pid = ReadFile(pid_path);
  ASSERT_THAT(pid, ::testing::MatchesRegex("[0-9]+"));
  EXPECT_EQ(::kill(std::stoi(pid), 0), 0);

  // A second launch finds it running and leaves it alone.
  const Launch second = Run({});
  EXPECT_EQ(second.status, 1);
  EXPECT_EQ(second.err, "Supervisor already started\n");
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(ReadFile(pid_path), pid);

  EXPECT_TRUE(StopService());
  EXPECT_THAT(ReadFile(tmp / "log"), HasSubstr("StopSupervisor"));
}

TEST_F(SupervisorEntryTest, AStalePidFileDoesNotStopTheStart) {
  std::ofstream(pid_path) << "1";  // init: alive, but another program
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  EXPECT_EQ(Run({}).status, 0);
  EXPECT_NE(ReadFile(pid_path), "1");
  EXPECT_TRUE(StopService());
}

TEST_F(SupervisorEntryTest, AFailedStartIsNotASuccess) {
  struct FailCase {
    const char* name;
    std::function<void(MainStandin&)> script;
    std::string err;
  };
  const FailCase cases[] = {
      // The big watchdog reports 123 and the service ends by itself.
      {"no init result", [](MainStandin& m) { m.Exit(3); }, "Supervisor start failed\n"},
      // ...after the main supervisor told why, as it does when it cannot
      // be built.
      {"a reason told",
       [](MainStandin& m) {
         TellStartFailure("Cannot open the registry /x/sv.db:No such file or directory:2");
         m.Exit(1);
       },
       "Supervisor start failed: Cannot open the registry /x/sv.db:No such file or directory:2\n"},
      // The failure type is reported; the service goes on trying.
      {"init failure", [](MainStandin& m) { m.Init(Protocol::ErrorType::ExecutionError); },
       "Supervisor start failed\n"},
  };
  for (const FailCase& c : cases) {
    Main(c.script);
    const Launch launch = Run({});
    EXPECT_EQ(launch.status, 1) << c.name;
    EXPECT_EQ(launch.err, c.err) << c.name;
    EXPECT_EQ(launch.out, "") << c.name;
    if (std::filesystem::exists(pid_path)) StopService();
  }
}

std::string UmaskOf(pid_t pid) {
  std::istringstream status(ReadFile("/proc/" + std::to_string(pid) + "/status"));
  for (std::string line; std::getline(status, line);)
    if (line.rfind("Umask:", 0) == 0) return line.substr(line.find_first_not_of(" \t", 6));
  return "";
}

bool HoldsOpen(pid_t pid, const std::string& path) {
  std::error_code error;
  for (const auto& fd :
       std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", error)) {
    std::error_code unreadable;
    if (std::filesystem::read_symlink(fd.path(), unreadable) == path) return true;
  }
  return false;
}

// A launcher with a private file open and locked, under umask 000, and a run
// folder that another account owned and everybody could write: the service
// keeps none of it.
TEST_F(SupervisorEntryTest, TheTreeStartsClean) {
  const std::string secret = tmp / "secret";
  const std::string run = tmp / "run";
  ASSERT_EQ(::mkdir(run.c_str(), 0777), 0);
  ASSERT_EQ(::chmod(run.c_str(), 0777), 0);
  if (::geteuid() == 0) {
    ASSERT_EQ(::chown(run.c_str(), 65534, 65534), 0);
  }
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  const Launch launch = Run({}, [secret] {
    ::umask(0);
    const int fd = ::open(secret.c_str(), O_RDWR | O_CREAT, 0600);  // inheritable
    if (fd < 0 || ::flock(fd, LOCK_EX) != 0) ::_exit(90);
  });
  ASSERT_EQ(launch.status, 0) << launch.out << launch.err;

  const std::vector<pid_t> tree = CommonFiles::testing::TreeOf(std::stoi(ReadFile(pid_path)));
  ASSERT_GE(tree.size(), 3u) << "small watchdog, big watchdog, main supervisor";
  for (pid_t pid : tree) {
    EXPECT_FALSE(HoldsOpen(pid, secret)) << "process " << pid << " inherited the launcher's file";
    EXPECT_EQ(UmaskOf(pid), "0022") << "process " << pid;
  }
  const int lock = ::open(secret.c_str(), O_RDONLY);
  EXPECT_EQ(::flock(lock, LOCK_EX | LOCK_NB), 0) << "the launcher's lock lives on in the tree";
  ::close(lock);

  struct stat info {};
  ASSERT_EQ(::stat(run.c_str(), &info), 0);
  EXPECT_EQ(info.st_uid, ::geteuid());
  EXPECT_EQ(info.st_gid, ::getegid());
  EXPECT_EQ(info.st_mode & 07777, 0755u);
  ASSERT_EQ(::stat((run + "/crash").c_str(), &info), 0);
  EXPECT_TRUE(S_ISDIR(info.st_mode));
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  EXPECT_TRUE(StopService());
}

// Whoever could write in the run folder once may have planted a link where
// the pid file goes: root does not write through it.
TEST_F(SupervisorEntryTest, APlantedLinkIsNoPidFile) {
  const std::string run = tmp / "run";
  ASSERT_EQ(::mkdir(run.c_str(), 0777), 0);
  const std::string victim = tmp / "victim";
  std::ofstream(victim) << "root's own";
  ASSERT_EQ(::symlink(victim.c_str(), (run + "/supervisor.pid").c_str()), 0);
  std::ofstream(tmp / "supervisor.conf", std::ios::trunc)
      << "ListenAddress=" << (tmp / "sv.sock") << "\nPathToStorage=" << (tmp / "sv.db")
      << "\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
      << tmp.path() << "\nPidFile=" << run << "/supervisor.pid\n";
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  const Launch launch = Run({});
  EXPECT_EQ(launch.status, 1);
  EXPECT_THAT(launch.err, HasSubstr(run + "/supervisor.pid : Too many levels of symbolic links"));
  EXPECT_EQ(ReadFile(victim), "root's own");
}

// A run folder inside a folder another user can write could be swapped for
// a link once the service runs: the start refuses it and says whose folder
// that is.
TEST_F(SupervisorEntryTest, ARunFolderOthersCouldSwapIsRefused) {
  const std::string shared = tmp / "shared";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  const std::string user = ::getpwuid(::getuid())->pw_name;
  const std::string group = ::getgrgid(::getgid())->gr_name;
  std::ofstream(tmp / "appinfo", std::ios::trunc)
      << "[supervisor]\nconf=" << (tmp / "supervisor.conf") << "\n[paths]\nrun=" << shared
      << "/run\n[credentials]\nuser=" << user << "\ngroup=" << group << "\n";
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  const Launch launch = Run({});
  EXPECT_EQ(launch.status, 1);
  EXPECT_EQ(launch.err, "Cannot use the run folder " + shared + "/run: " + shared +
                            " belongs to " + user + " and other users can write in it\n");
  EXPECT_FALSE(std::filesystem::exists(shared + "/run"));
}

// The registry's folder is made root's alone when its parent is a folder
// only root may change; otherwise the start is refused, saying why, before
// anything runs.
TEST_F(SupervisorEntryTest, TheRegistryFolderIsMadeOrRefused) {
  const std::string shared = tmp / "shared", theirs = tmp / "theirs";
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(::mkdir(theirs.c_str(), 0755), 0);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown(theirs.c_str(), 65534, 65534), 0);
  }
  const struct {
    std::string folder;  // of the registry
    std::string err;     // empty: the start goes on
  } cases[] = {
      {tmp / "data", ""},
      {shared + "/data",
       "Cannot create the registry's folder " + shared + "/data: other users can write in " +
           shared + "\n"},
      {tmp / "none/data", "PathToStorage=" + (tmp / "none/data") + "/sv.db: Cannot open " +
                              (tmp / "none") + ": No such file or directory\n"},
      {root ? theirs + "/data" : "",
       "Cannot create the registry's folder " + theirs + "/data: " + theirs + " belongs to " +
           (::getpwuid(65534) ? ::getpwuid(65534)->pw_name : "65534") + "\n"},
  };
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  for (const auto& c : cases) {
    if (c.folder.empty()) continue;
    std::ofstream(tmp / "supervisor.conf", std::ios::trunc)
        << "ListenAddress=" << (tmp / "sv.sock") << "\nPathToStorage=" << c.folder
        << "/sv.db\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
        << tmp.path() << "\nPidFile=" << pid_path << "\n";
    const Launch launch = Run({});
    EXPECT_EQ(launch.err, c.err) << c.folder;
    EXPECT_EQ(launch.out, "") << c.folder;
    struct stat info {};
    if (c.err.empty()) {
      EXPECT_EQ(launch.status, 0) << c.folder;
      ASSERT_EQ(::lstat(c.folder.c_str(), &info), 0) << c.folder;
      EXPECT_TRUE(S_ISDIR(info.st_mode));
      EXPECT_EQ(info.st_mode & 07777, 0700u);
      EXPECT_EQ(info.st_uid, ::geteuid());
      EXPECT_TRUE(StopService());
    } else {
      EXPECT_EQ(launch.status, 1) << c.folder;
      EXPECT_NE(::lstat(c.folder.c_str(), &info), 0) << c.folder << " was made";
      EXPECT_FALSE(std::filesystem::exists(pid_path));
    }
  }
}

// A configured path whose folder cannot be opened is named by its key, and
// the system's reason follows a separator.
TEST_F(SupervisorEntryTest, AMissingFolderOfAConfiguredPathIsNamedByItsKey) {
  const std::string missing = tmp / "no/such";
  const struct {
    const char* key;
    std::string pid_file, socket;
  } cases[] = {
      {"PidFile", missing + "/sv.pid", tmp / "sv.sock"},
      {"ListenAddress", pid_path, missing + "/sv.sock"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    std::ofstream(tmp / "supervisor.conf", std::ios::trunc)
        << "ListenAddress=" << c.socket << "\nPathToStorage=" << (tmp / "sv.db")
        << "\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
        << tmp.path() << "\nPidFile=" << c.pid_file << "\n";
    const Launch launch = Run({});
    EXPECT_EQ(launch.status, 1);
    EXPECT_EQ(launch.err, std::string(c.key) + "=" +
                              (std::string(c.key) == "PidFile" ? c.pid_file : c.socket) +
                              ": Cannot open " + missing + ": No such file or directory\n");
  }
}

// The registry's folder is looked for through its parent, opened once: a
// parent behind a link another user can change is refused even when a
// folder is there behind it (root would keep its registry where the link
// points).
TEST_F(SupervisorEntryTest, ARegistryFolderBehindOthersLinkIsRefused) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root to give the link to another user";
  const std::string real = tmp / "real", lent = tmp / "lent";
  ASSERT_EQ(::mkdir(real.c_str(), 0755), 0);
  ASSERT_EQ(::mkdir((real + "/data").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(real.c_str(), lent.c_str()), 0);
  ASSERT_EQ(::lchown(lent.c_str(), 65534, 65534), 0);
  std::ofstream(tmp / "supervisor.conf", std::ios::trunc)
      << "ListenAddress=" << (tmp / "sv.sock") << "\nPathToStorage=" << lent
      << "/data/sv.db\nTraceFileName=" << (tmp / "trace") << "\nTraceLevel=Debug\nTempFolder="
      << tmp.path() << "\nPidFile=" << pid_path << "\n";
  Main([](MainStandin& m) { m.Init(Protocol::ErrorType::Ok); });
  const Launch launch = Run({});
  EXPECT_EQ(launch.status, 1);
  EXPECT_EQ(launch.err, "PathToStorage=" + lent + "/data/sv.db: " + lent + " is a link that " +
                            ::getpwuid(65534)->pw_name + " can change\n");
  EXPECT_FALSE(std::filesystem::exists(real + "/data/sv.db"));
  EXPECT_FALSE(std::filesystem::exists(pid_path));
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
