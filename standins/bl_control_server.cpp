#include "standins/bl_control_server.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <exception>
#include <optional>
#include <stdexcept>
#include <string>

#include "Loom/protocol/async_server.h"
#include "Loom/supervisor/env.h"
#include "Loom/task/env_names.h"
#include "common_files/exception.h"
#include "common_files/folder.h"
#include "fabric/serialization/binary_container.h"
#include "standins/bl_service.h"
#include "standins/product_model.h"
#include "standins/standin_server.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace Standins {

namespace {
constexpr Loom::protocol::id_t kStop = 0xFFFFFFFFu;

// The descriptor SV_COMM_FD names: a decimal number, nothing around it, of
// a descriptor this process has open; -1 for none.
std::optional<int> CommDescriptor(const char* text) {
  if (!text) return -1;
  const char* end = text + std::strlen(text);
  int fd = -1;
  const auto [stop, error] = std::from_chars(text, end, fd);
  if (error != std::errc() || stop != end || stop == text || fd < 0 || ::fcntl(fd, F_GETFD) < 0)
    return std::nullopt;
  return fd;
}

// Who may connect to the business-logic socket, as the supervisor's own
// socket: its owner and group, not the rest.
constexpr mode_t kBusinessLogicSocketMode = 0660;

// The business-logic socket is the product's door for its administrators:
// like the supervisor's socket it is given to the user and group the
// installation names ([credentials] of the application information file),
// so that they reach the product without root's rights. The file is the
// one just bound, changed by its name in the run folder opened once (only
// root writes there). The control socket stays root's, the supervisor's
// alone. When the file cannot be read the socket stays root's, and the
// reason goes to standard error.
void AdmitTheInstallationsOwners(const CommonFiles::FolderEntry& socket,
                                 const std::string& app_info) {
  try {
    const Loom::Supervisor::AppInfoConfiguration info(app_info);
    const CommonFiles::Folder& folder = *socket.folder;
    // Only the socket bind made: whatever took its name since keeps its
    // owner and mode.
    struct stat made {};
    if (!folder.Stat(socket.name, made) || !S_ISSOCK(made.st_mode) ||
        !folder.ChangeOwner(socket.name, static_cast<uid_t>(info.GetUser()),
                            static_cast<gid_t>(info.GetGroup()), &made) ||
        !folder.ChangeMode(socket.name, kBusinessLogicSocketMode, &made))
      throw std::runtime_error("cannot give " + folder.PathOf(socket.name) +
                               " to the installation's user and group: " +
                               CommonFiles::Util::GetErrnoMsg(errno));
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const CommonFiles::Exception*>(&e);
    std::fprintf(stderr, "halvgard-standin-product: %s; the business-logic socket takes root alone\n",
                 own ? own->Description() : e.what());
  }
}
}  // namespace

class BLControlServer::Connection : public Loom::protocol::IAsyncServerHandlers {
 public:
  Connection(BLControlServer& owner, const std::weak_ptr<Loom::protocol::AsyncServer>& server)
      : owner_(owner), server_(server) {}

  void OnCommand(id_t, id_t id, id_t, id_t, id_t unique_id,
                 const fabric::Serialization::ConstContainerPtr&) override {
    auto server = server_.lock();
    if (!server) return;
    if (id != kStop)
      return server->SendStatusCommand(id, unique_id, Loom::protocol::Error::BadMessage);
    server->SendCommandRes(id, unique_id, nullptr);
    if (owner_.on_stop_) owner_.on_stop_();
  }
  void OnEvent(id_t, id_t id, id_t, id_t, id_t unique_id,
               const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock()) server->SendStatusEvent(id, unique_id, Loom::protocol::Error::NoError);
  }
  void OnIPCCommand(id_t id, id_t unique_id, const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock())
      server->SendStatusIPCCommand(id, unique_id, Loom::protocol::Error::BadMessage);
  }
  void OnIPCEvent(id_t id, id_t unique_id, const fabric::Serialization::ConstContainerPtr&) override {
    if (auto server = server_.lock())
      server->SendStatusIPCEvent(id, unique_id, Loom::protocol::Error::BadMessage);
  }
  void OnError(const Loom::protocol::Error&) override {}

 private:
  BLControlServer& owner_;
  std::weak_ptr<Loom::protocol::AsyncServer> server_;
};

BLControlServer::BLControlServer(const std::string& path, std::function<void()> on_stop)
    : on_stop_(std::move(on_stop)),
      loop_(path, [this](const std::weak_ptr<Loom::protocol::AsyncServer>& server) {
        return std::make_shared<Connection>(*this, server);
      }) {}

int RunAsBusinessLogicProcess(const ServiceFactory& services, const std::string& app_info,
                              StartReport report) {
  const char* bl_address = ::getenv(Loom::Task::BL_ADDRESS);
  std::string control_address;
  bool control_address_set = true;
  try {
    control_address = Loom::Supervisor::GetBLControlAddress();
  } catch (const CommonFiles::Exception&) {
    control_address_set = false;
  }
  const char* comm = ::getenv(Loom::Task::SV_COMM_FD);
  if (!bl_address || !control_address_set) {
    std::fprintf(stderr, "halvgard-standin-product: BL_ADDRESS and BL_CONTROL_ADDRESS are needed\n");
    return 1;
  }
  const std::optional<int> comm_descriptor = CommDescriptor(comm);
  if (!comm_descriptor) {
    std::fprintf(stderr, "halvgard-standin-product: SV_COMM_FD=%s is not an open descriptor\n",
                 comm);
    return 1;
  }
  const int comm_fd = *comm_descriptor;
  // The sockets lie in the supervisor's run folder, which is opened once:
  // they are removed, bound and served through that descriptor, so that a
  // folder swapped for a link afterwards redirects nothing. The folders
  // stay open to the process's end, for the data folder made in them.
  static CommonFiles::FolderEntry bl, control;
  const auto remove = [](const CommonFiles::FolderEntry& socket) {
    if (socket.folder) (void)socket.folder->Unlink(socket.name);
  };
  const pid_t self = ::getpid();
  int status = 0;
  try {
    bl = CommonFiles::OpenFolderOf(bl_address);
    control = CommonFiles::OpenFolderOf(control_address);
    // Sockets left by a predecessor that was killed.
    remove(bl);
    remove(control);
    const std::string bl_path = bl.folder->Through(bl.name);
    StandinServer service(bl_path, services(bl_path));
    AdmitTheInstallationsOwners(bl, app_info);
    // The stop command ends the wait below as SIGTERM would.
    BLControlServer control_server(control.folder->Through(control.name),
                                   [self] { ::kill(self, SIGTERM); });
    sigset_t stop;
    sigemptyset(&stop);
    sigaddset(&stop, SIGINT);
    sigaddset(&stop, SIGTERM);
    bool stopped = false;
    if (report.delay.count() > 0 && !report.never) {
      const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(report.delay);
      const timespec delay{static_cast<time_t>(seconds.count()),
                           static_cast<long>((report.delay - seconds).count() * 1000000)};
      int taken;
      do {
        taken = ::sigtimedwait(&stop, nullptr, &delay);
      } while (taken < 0 && errno == EINTR);
      stopped = taken > 0;
    }
    if (comm_fd >= 0 && !report.never) {
      const char started = Loom::Task::kInitSucceeded;
      (void)!::write(comm_fd, &started, 1);
      ::close(comm_fd);
    }
    int signal_number = 0;
    if (!stopped) sigwait(&stop, &signal_number);
  } catch (const std::exception& e) {
    const auto* own = dynamic_cast<const CommonFiles::Exception*>(&e);
    std::fprintf(stderr, "halvgard-standin-product: %s\n",
                 own ? own->Description() : e.what());
    if (comm_fd >= 0) {
      const char failed = Loom::Task::kInitFailed;
      (void)!::write(comm_fd, &failed, 1);
    }
    status = 1;
  }
  remove(bl);
  remove(control);
  return status;
}

void ReportStart() {
  const char* fifo = ::getenv("HALVGARD_STANDIN_STARTED");
  if (!fifo) return;
  struct timespec now {};
  ::clock_gettime(CLOCK_MONOTONIC, &now);
  const int fd = ::open(fifo, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return;
  char line[64];
  const int n = std::snprintf(line, sizeof line, "%d %lld\n", static_cast<int>(::getpid()),
                              static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec);
  (void)!::write(fd, line, static_cast<std::size_t>(n));
  ::close(fd);
}

}  // namespace Standins
