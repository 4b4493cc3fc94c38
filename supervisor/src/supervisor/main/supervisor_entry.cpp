#include "supervisor/src/supervisor/main/supervisor_entry.h"

#include <errno.h>
#include <fcntl.h>
#include <getopt.h>
#include <locale.h>
#include <signal.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <stdexcept>

#include "common_files/conv.h"
#include "common_files/crash_backtrace.h"
#include "common_files/exception.h"
#include "common_files/ipc/pipe.h"
#include "common_files/ipc/process.h"
#include "supervisor/src/supervisor/config/app_info_config.h"
#include "supervisor/src/supervisor/process/pid_file.h"
#include "supervisor/src/supervisor/process/service_folder.h"
#include "supervisor/src/supervisor/process/unix_utils.h"
#include "supervisor/src/supervisor/service/main_supervisor.h"
#include "supervisor/src/supervisor/service/start_failure.h"

namespace Loom {
namespace Supervisor {

namespace {

// The service's own files: root's, readable by all unless made private.
constexpr mode_t kServiceUmask = 022;
constexpr mode_t kRegistryFolderMode = 0700;
// Crash backtraces, under the run folder.
constexpr char kCrashFolder[] = "crash";

void do_nothing(int) {}

// The service starts clean, whatever its launcher left: no inherited
// descriptor (a file, a lock, a socket) lives on in every process of the
// tree, files get the service's own mask, and no signal stays blocked.
void StartClean() {
  ::umask(kServiceUmask);
  CommonFiles::Ipc::CloseDescriptorsAbove(STDERR_FILENO);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
}

std::string Narrow(const std::wstring& text) { return CommonFiles::conv::ConvertWString()(text); }

std::string Describe(const std::exception& e) {
  // An unreadable application information file says what was wrong with it.
  if (auto* file = dynamic_cast<const AppInfoUnreadable*>(&e))
    return std::string(file->Description()) + " (" + file->Why() + ")";
  if (auto* own = dynamic_cast<const CommonFiles::Exception*>(&e)) return own->Description();
  return e.what();
}

// Runs `step` on the folder of the configuration's `key` (its value
// `value`); a folder on the way that cannot be opened, or is refused, is
// told with the key it came from: "<key>=<value>: Cannot open <folder>:
// <system's text>".
template <class Step>
void ForKey(const char* key, const std::string& value, Step&& step) {
  try {
    step();
  } catch (const CommonFiles::FolderError& e) {
    CF_THROW(CommonFiles::Exception, std::string(key) + "=" + value + ": " + e.Description());
  }
}

// The registry's folder holds what runs as root: root's alone. A missing one
// is made (mode 0700) in a folder that only root may change; anywhere else
// someone else could have made it first, or could swap it for a link, and
// the start is refused. An existing one is left to the registry's own
// checks. The folder above it is opened once (never through a link another
// user can change) and the folder looked for and made through it.
void PrepareRegistryFolder(const std::string& registry) {
  std::string folder, file;
  CommonFiles::SplitPath(registry, folder, file);
  if (folder == "." || folder == "/") return;  // always there
  std::string parent, name;
  CommonFiles::SplitPath(folder, parent, name);
  if (name.empty()) name = ".";  // "<parent>/" is <parent> itself
  const std::string cannot_use = "Cannot use the registry's folder " + folder + ": ";
  const std::string cannot_create = "Cannot create the registry's folder " + folder + ": ";
  CommonFiles::Folder above;
  CommonFiles::NodeKind kind = CommonFiles::NodeKind::Absent;
  try {
    above = CommonFiles::Folder::Open(parent);
    kind = above.Kind(name);
  } catch (const CommonFiles::FolderError& e) {
    // A parent that is not there, or that lies behind a link another user
    // can change, in the toolkit's words ("Cannot open <parent>: <system's
    // text>", "<link> is a link that <who> can change").
    if (!above && (e.Refused() || e.Error() == ENOENT)) throw;
    CF_THROW(CommonFiles::Exception, cannot_use + CommonFiles::Util::GetErrnoMsg(e.Error()));
  }
  if (kind != CommonFiles::NodeKind::Absent) return;
  struct stat info {};
  if (!above.StatSelf(info))
    CF_THROW(CommonFiles::Exception,
             cannot_create + parent + ": " + CommonFiles::Util::GetErrnoMsg(errno));
  switch (CommonFiles::ChangersOf(info, std::nullopt).kind) {
    case CommonFiles::Changers::Nobody:
      break;
    case CommonFiles::Changers::User:
      CF_THROW(CommonFiles::Exception,
               cannot_create + parent + " belongs to " + OwnerName(info.st_uid));
    case CommonFiles::Changers::Group:
    case CommonFiles::Changers::Everyone:
      CF_THROW(CommonFiles::Exception, cannot_create + "other users can write in " + parent);
  }
  if (!above.MakeFolder(name, kRegistryFolderMode))
    CF_THROW(CommonFiles::Exception, cannot_create + CommonFiles::Util::GetErrnoMsg(errno));
}

// A service already runs on this pid file when the pid it holds is a live
// process of this very program. A stale file (a pid since reused by another
// program, or gone) does not count. Opening it here, before the detach, also
// reports a pid file that cannot be ours (a planted link) on the launcher's
// output.
bool AlreadyStarted(const FolderEntry& pid_file) {
  const int pid = PidFile(pid_file).GetPid();
  if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) != 0) return false;
  const std::string theirs = ExecutableOf(pid);
  return !theirs.empty() && theirs == ExecutableOf(::getpid());
}

}  // namespace

void usage(std::ostream& out, const char* program) {
  out << program << "\n"
      << "Usage: \n"
      << "-h print this help\n"
      << "-v print version\n"
      << "-c(C) <filename> set config file\n";
}

void print_version(std::ostream& out) { out << "Supervisor version 1.0\n"; }

void load_config(SupervisorConfig& config, const std::string& path) {
  try {
    ReadSupervisorConfig(config, path);
  } catch (const std::exception& e) {
    throw std::runtime_error("Error reading config " + Describe(e));
  }
}

CommandLine ParseCommandLine(int argc, char** argv, const std::string& default_app_info,
                             std::ostream& out, bool quiet) {
  CommandLine line;
  line.app_info_path = default_app_info;
  ::optind = 0;  // a full restart of getopt's scan
  ::opterr = quiet ? 0 : 1;
  for (int option; (option = ::getopt(argc, argv, "vha:c:C:")) != -1;) {
    switch (option) {
      case 'c':
      case 'C':
        line.config_path = ::optarg;
        break;
      case 'a':
        line.app_info_path = ::optarg;
        break;
      case 'h':
        usage(out, argv[0]);
        line.action = CommandLine::kHelp;
        return line;
      case 'v':
        print_version(out);
        break;
      default:
        usage(out, argv[0]);
        line.action = CommandLine::kBad;
        return line;
    }
  }
  // A stray word is a mistyped command line (`halvgard-supervisor stop`),
  // not a start: getopt has moved the words that are no options to the end.
  if (::optind < argc) {
    if (!quiet) std::cerr << argv[0] << ": unexpected word '" << argv[::optind] << "'\n";
    usage(out, argv[0]);
    line.action = CommandLine::kBad;
  }
  return line;
}

const SupervisorConfig& entry_config() { return *supervisor::svr_config_; }

int SupervisorEntry(int argc, char** argv, const EntrySeams& seams) {
  StartClean();
  Args args;
  auto start_pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
  std::string config_path;
  std::string app_info_path = seams.app_info_path;

  const CommandLine line = ParseCommandLine(argc, argv, app_info_path, std::cout);
  // The usage or the version line the system did not take (a full disk, a
  // closed pipe) fails the command; -v does not go on to start the service.
  if (!std::cout.flush()) {
    std::cerr << "Couldn't write to the standard output." << std::endl;
    return 1;
  }
  if (line.action == CommandLine::kHelp) return 0;
  if (line.action == CommandLine::kBad) return 1;
  config_path = line.config_path;
  app_info_path = line.app_info_path;

  if (!::setlocale(LC_CTYPE, "")) {
    const char* in_force = ::setlocale(LC_CTYPE, nullptr);
    std::fprintf(stderr, "\ncan't set locale, using %s locale\n", in_force ? in_force : "C");
  }

  try {
    supervisor::appinfo_config_ = std::make_shared<AppInfoConfiguration>(app_info_path);
    const ServiceFolderP run =
        PrepareRunFolder(Narrow(supervisor::appinfo_config_->GetSocketsFolder()));
    // Opened now: a crash handler cannot look for it. Through the run
    // folder's descriptor, not its name.
    const std::string crashes = run->Through(kCrashFolder);
    if (!CommonFiles::bt::OpenCrashFolder(crashes.c_str()))
      std::cerr << "Cannot open " << run->path() << "/" << kCrashFolder << ": "
                << CommonFiles::Util::GetErrnoMsg(errno) << std::endl;
    if (config_path.empty())
      config_path = Narrow(supervisor::appinfo_config_->GetSupervisorConfig());
    supervisor::svr_config_ = std::make_shared<SupervisorConfig>();
    load_config(*supervisor::svr_config_, config_path);
    const SupervisorConfig& config = *supervisor::svr_config_;
    ForKey("PathToStorage", config.PathToStorage,
           [&] { PrepareRegistryFolder(config.PathToStorage); });
    // The run folder and the folders of the pid file and of the control
    // socket, opened once for the life of the tree.
    ServiceFiles files;
    files.run = run;
    ForKey("PidFile", config.PidFile, [&] { files.pid_file = OpenFolderOf(config.PidFile); });
    ForKey("ListenAddress", config.ListenAddress,
           [&] { files.listen_socket = OpenFolderOf(config.ListenAddress); });
    set_service_files(std::move(files));
    if (AlreadyStarted(service_files().pid_file)) {
      std::cerr << "Supervisor already started" << std::endl;
      return 1;
    }
  } catch (const std::exception& e) {
    std::cerr << Describe(e) << std::endl;
    return 1;
  }
  // Without it the start goes on; a failure then says only that it failed.
  (void)OpenStartFailureNote();

  const int quiet[] = {SIGTERM, SIGQUIT, SIGHUP, SIGINT};
  set_sigaction(quiet, 4, &do_nothing);

  bool detached = false;
  try {
    CommonFiles::Ipc::unix_daemonize();
    detached = true;
    KeepStartFailureTeller();
    const SupervisorConfig& config = *supervisor::svr_config_;
    const EntrySeams daemon_seams = seams;
    WatchdogSmall small(
        args,
        [&config, &daemon_seams](const Args& big_args,
                                 std::shared_ptr<CommonFiles::Ipc::Pipe> pipe,
                                 WatchdogSmallClient& client, bool restarted) {
          start_big_watchdog(big_args, std::move(pipe), client, restarted, config,
                             daemon_seams.main_entry, daemon_seams.big_times);
        },
        config, seams.small_times);
    small.Run(start_pipe);
  } catch (int) {
    // The launching process: wait for the service's report.
  } catch (const std::exception& e) {
    // In the detached process the launcher hears of it; before, it is the
    // launcher.
    if (detached)
      TellStartFailure(Describe(e));
    else
      std::cerr << Describe(e) << std::endl;
    return 1;
  }

  int report = 0;
  bool reported = true;
  try {
    CommonFiles::Ipc::Pipe::PipeServer* server = start_pipe->GetServer();
    if (server->Read(&report, sizeof report) != sizeof report)
      throw std::runtime_error("short start report");
  } catch (const std::exception&) {
    reported = false;
  }
  if (reported && report == Protocol::ErrorType::Ok) return 0;
  // The process that failed told why before it ended, and so before the
  // report (or the pipe's end) came.
  const std::string reason = TakeStartFailure();
  std::cerr << "Supervisor start failed" << (reason.empty() ? "" : ": " + reason) << std::endl;
  return reported ? 1 : 2;
}

}  // namespace Supervisor
}  // namespace Loom
