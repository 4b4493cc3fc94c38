// halvgard-standin-product plays the product's services (standins/product.h).
//
//   halvgard-standin-product [--data DIR] [--pace N] [--scan-pace N] [--start-delay MS]
//                            [--desktop-tasks] [--app-info FILE]
//       with BL_ADDRESS set: the business-logic process as the supervisor
//       starts it (standins/bl_control_server.h)
//   halvgard-standin-product SOCKET [--data DIR] [--supervisor SV_SOCKET]
//                            [--events N] [--close] [--pace N] [--scan-pace N]
//                            [--desktop-tasks]
//       serves on the local socket SOCKET until SIGINT or SIGTERM; with
//       --supervisor it also plays the supervisor on SV_SOCKET, which gives
//       SOCKET as the business-logic address
//
// --data DIR     (or --data=DIR) the data folder, made when missing: what the product keeps
//                lives there and is there again at the next start. Without
//                it the product keeps its state in a fresh folder beside its
//                socket, removed when it ends.
// --pace N       objects (or update steps) a run takes a second; default 20,
//                0 flat out
// --scan-pace N  objects a scan on request (scan-file) takes a second;
//                default 0, flat out
// --start-delay MS  (BL mode) the start is reported that much later, as a
//                product that takes long to come up; "never": it is not
//                reported at all (the supervisor's start time-out ends it)
// --app-info FILE  (or --app-info=FILE; BL mode) the installation's
//                application information file, whose [credentials] user and
//                group get the business-logic socket; default
//                /var/opt/brimvault/apps/1415
// --desktop-tasks  (first start) the installed product's task layout, which
//                the desktop client knows by number, in place of the preset
//                one; on-access protection runs from every start
// --events N     tests: each new subscriber first gets N scripted events
//                (AVBasesAttached, zero values) before the real ones;
//                default 0
// --close        tests: the event manager closes a subscriber's connection
//                after the scripted events
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "Loom/events/framework_events.h"
#include "Loom/task/env_names.h"
#include "common_files/exception.h"
#include "common_files/folder.h"
#include "standins/bl_control_server.h"
#include "standins/product.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace {

// A whole decimal number up to `max`.
bool ParseNumber(const char* text, unsigned long long max, unsigned long long& value) {
  char* end = nullptr;
  errno = 0;
  value = std::strtoull(text, &end, 10);
  return text[0] >= '0' && text[0] <= '9' && *end == '\0' && errno == 0 && value <= max;
}

// The folder of a socket's path.
std::string FolderOf(const std::string& path) {
  const auto slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

int Usage() {
  std::fprintf(stderr,
               "usage: halvgard-standin-product SOCKET [--data DIR] [--supervisor SV_SOCKET] "
               "[--events N] [--close] [--pace N] [--scan-pace N] [--desktop-tasks]\n"
               "       halvgard-standin-product [--data DIR] [--pace N] [--scan-pace N] "
               "[--start-delay MS|never] [--desktop-tasks] [--app-info FILE]   (BL_ADDRESS set)\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Standins::ReportStart();
  const bool as_bl_process =
      std::getenv(Loom::Task::BL_ADDRESS) != nullptr && (argc == 1 || argv[1][0] == '-');
  if (!as_bl_process && (argc < 2 || argv[1][0] == '\0' || argv[1][0] == '-')) return Usage();
  std::string sv_path, data_path, app_info = Loom::Supervisor::kDefaultAppInfoPath;
  unsigned long long events = 0, pace = 20, scan_pace = 0;
  Standins::ProductOptions options;
  Standins::StartReport start;
  for (int i = as_bl_process ? 1 : 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const bool has_value = i + 1 < argc;
    if (arg == "--data" && has_value && argv[i + 1][0] != '\0') {
      data_path = argv[++i];
    } else if (arg.rfind("--data=", 0) == 0 && arg.size() > 7) {
      data_path = arg.substr(7);  // one word, as the supervisor passes parameters
    } else if (as_bl_process && arg == "--app-info" && has_value && argv[i + 1][0] != '\0') {
      app_info = argv[++i];
    } else if (as_bl_process && arg.rfind("--app-info=", 0) == 0 && arg.size() > 11) {
      app_info = arg.substr(11);
    } else if (arg == "--desktop-tasks") {
      options.desktop_tasks = true;
    } else if (arg == "--pace" && has_value) {
      if (!ParseNumber(argv[++i], 1000000, pace)) return Usage();
    } else if (arg == "--scan-pace" && has_value) {
      if (!ParseNumber(argv[++i], 1000000, scan_pace)) return Usage();
    } else if (as_bl_process && arg == "--start-delay" && has_value) {
      const std::string delay = argv[++i];
      unsigned long long ms = 0;
      if (delay == "never")
        start.never = true;
      else if (ParseNumber(delay.c_str(), 86400000, ms))
        start.delay = std::chrono::milliseconds(ms);
      else
        return Usage();
    } else if (!as_bl_process && arg == "--close") {
      options.delivery.close = true;
    } else if (!as_bl_process && arg == "--supervisor" && has_value) {
      sv_path = argv[++i];
    } else if (!as_bl_process && arg == "--events" && has_value) {
      if (!ParseNumber(argv[++i], 1000000000000ULL, events)) return Usage();
    } else {
      return Usage();
    }
  }
  if (events > 0) {
    options.delivery.events.push_back(Standins::ScriptedEvent::Of(
        2049, Loom::Events::Settings::AVBasesAttachedEventData()));
    options.delivery.stream = events - 1;
  }
  options.pace = Standins::Pace::PerSecond(static_cast<unsigned>(pace));
  options.scan_pace = Standins::Pace::PerSecond(static_cast<unsigned>(scan_pace));

  // Block the stop signals before any thread starts, then wait for them here.
  sigset_t stop;
  sigemptyset(&stop);
  sigaddset(&stop, SIGINT);
  sigaddset(&stop, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &stop, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<Standins::Product> product;
  // The product over its data folder, made once the socket's path is known.
  const auto services = [&](const std::string& socket) {
    options.data = data_path.empty() ? Standins::DataFolder::Temporary(FolderOf(socket))
                                     : Standins::DataFolder::Open(data_path);
    product = std::make_unique<Standins::Product>(options);
    return product->Services();
  };
  if (as_bl_process) {
    const int status = Standins::RunAsBusinessLogicProcess(services, app_info, start);
    if (product) product->Close();
    return status;
  }

  const std::string path = argv[1];
  // Each socket's folder is opened once (CommonFiles::OpenFolderOf: links
  // by the rule, private to this user): the socket is bound there, and
  // removed at the end, through that descriptor, so that a folder swapped
  // for a link meanwhile redirects neither. Only a socket this process bound
  // is removed.
  CommonFiles::FolderEntry socket, sv_socket;
  bool bound = false, sv_bound = false;
  int status = 0;
  try {
    socket = CommonFiles::OpenFolderOf(path);
    if (!sv_path.empty()) sv_socket = CommonFiles::OpenFolderOf(sv_path);
    Standins::StandinServer server(socket.folder->Through(socket.name), services(path));
    bound = true;
    std::unique_ptr<Standins::SupervisorStandin> supervisor;
    if (sv_socket.folder) {
      supervisor = std::make_unique<Standins::SupervisorStandin>(
          sv_socket.folder->Through(sv_socket.name), path);
      sv_bound = true;
    }
    std::fprintf(stdout, "serving on %s\n", path.c_str());
    std::fflush(stdout);
    int signal_number = 0;
    sigwait(&stop, &signal_number);
    product->Close();
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const CommonFiles::Exception*>(&e);
    std::fprintf(stderr, "halvgard-standin-product: %s\n", own ? own->Description() : e.what());
    if (product) product->Close();
    status = 1;
  }
  if (bound) (void)socket.folder->Unlink(socket.name);
  if (sv_bound) (void)sv_socket.folder->Unlink(sv_socket.name);
  return status;
}
