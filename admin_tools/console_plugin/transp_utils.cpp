#include "admin_tools/console_plugin/transp_utils.h"

#include <unistd.h>

#include <cassert>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <typeinfo>
#include <utility>
#include <vector>

#include <boost/format.hpp>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/command_args.h"
#include "admin_tools/console_plugin/console_seams.h"
#include "admin_tools/console_plugin/ini_helpers.h"
#include "admin_tools/service_road/detail/app_info_file.h"
#include "bl_iface/bl_commands.h"
#include "common_files/conv.h"
#include "common_files/ipc/interruption.h"
#include "libnet/error.h"
#include "libnet/request_deadline.h"

namespace {

// The control tool's texts of the road's failures.
class ConsoleWording : public Vigil::Road::Wording {
 public:
  void CheckReadable(const std::string& path) const override { TryAccess(path, R_OK, true); }
  [[noreturn]] void Unparsable(Vigil::Road::ConfigFile file,
                               const std::string& path) const override {
    const char* text = file == Vigil::Road::ConfigFile::AppInfo
                           ? "Couldn't parse the application configuration file %1%."
                           : "Couldn't parse the supervisor configuration file %1%.";
    throw application_error((boost::format(text) % path).str(), APP_ERROR_CONTEXT());
  }
  [[noreturn]] void NotFound(Vigil::Road::Missing what, const std::string& key,
                             const std::string& section) const override {
    RaiseMissingValue(what, key, section);
  }
  [[noreturn]] void Refused(const std::string& message) const override {
    throw application_error(message, APP_ERROR_CONTEXT());
  }
};

// The supervisor that does not answer within the request deadline.
constexpr char kSupervisorSilent[] = "Network error: halvgard-supervisor service did not answer";

constexpr char kApplicationUnreachable[] = "Network error: Couldn't connect to the application";

// A failure on the way to the supervisor: for a user other than root the
// supervisor's socket, which only root and the service's user and group may
// use, is the likely reason. `as_anyone`: the failure is not the
// supervisor's, and `as_root` is the message for every user.
[[noreturn]] void RaiseConnectionError(const Net::Error& error, const char* as_root,
                                       bool as_anyone = false) {
  const char* message =
      error.ErrorNumber() == ETIMEDOUT ? kSupervisorSilent
      : ::geteuid() != 0 && !as_anyone
          ? "Couldn't connect to halvgard-supervisor service. Reason: Insufficient permissions."
          : as_root;
  const char* text = error.what();
  throw application_error(message, application_error::context("Unknown", 0, &typeid(error),
                                                              text != nullptr ? text : ""));
}

bool g_command_changes = false;
thread_local const InterruptibleWaits* t_interruptible_waits = nullptr;

[[noreturn]] void RaiseInterrupted(const std::exception* cause) {
  const char* text = cause != nullptr ? cause->what() : "";
  throw application_error(g_command_changes ? kInterruptedChangeText : kInterruptedText,
                          application_error::context("Unknown", 0,
                                                     cause != nullptr ? &typeid(*cause) : nullptr,
                                                     text != nullptr ? text : ""));
}

// Every connection of the tool to a service: while a call waits on the
// service, Ctrl-C (SIGINT, SIGTERM, SIGHUP, SIGQUIT) ends it as an
// interrupted command, instead of killing the tool silently with an output
// file half replaced. Only the wait takes the signals: the local work between two calls (reading
// a file, writing an export, the event log of a named database) keeps their
// default action and ends at once. A wait that a patience already governs
// (a long request's own, the event processor's) is left to it.
class InterruptibleTransport : public CommonFiles::Transport::ISyncTransport {
 public:
  explicit InterruptibleTransport(CommonFiles::Transport::SyncTransportP inner)
      : inner_(std::move(inner)) {}

  void Send(CommonFiles::Transport::ByteRange payload) override {
    Waiting([&] { inner_->Send(payload); });
  }
  CommonFiles::Transport::ByteRange Recv() override {
    CommonFiles::Transport::ByteRange packet;
    Waiting([&] { packet = inner_->Recv(); });
    return packet;
  }
  CommonFiles::Transport::ByteRange RecvKept(std::shared_ptr<const void>& keep) override {
    CommonFiles::Transport::ByteRange packet;
    Waiting([&] { packet = inner_->RecvKept(keep); });
    return packet;
  }

 private:
  template <class Call>
  static void Waiting(const Call& call) {
    std::optional<InterruptibleWaits> waits;
    if (t_interruptible_waits == nullptr) {
      if (Net::PatientWait()) return call();
      waits.emplace();
    }
    try {
      call();
    } catch (const Net::Error& error) {
      if (error.ErrorNumber() == EINTR) RaiseInterrupted(&error);
      throw;
    }
    // The answer came with the signal: the user has asked to stop all the same.
    t_interruptible_waits->ThrowIfInterrupted();
  }

  CommonFiles::Transport::SyncTransportP inner_;
};

CommonFiles::Transport::SyncTransportP Interruptible(CommonFiles::Transport::SyncTransportP inner) {
  return std::make_shared<InterruptibleTransport>(std::move(inner));
}

}  // namespace

InterruptibleWaits::InterruptibleWaits()
    : patience_(nullptr, &CommonFiles::Ipc::ScopedInterruption::Flag()),
      previous_(t_interruptible_waits) {
  t_interruptible_waits = this;
}

InterruptibleWaits::~InterruptibleWaits() { t_interruptible_waits = previous_; }

void interrupted_command_changes(bool changes) { g_command_changes = changes; }

void InterruptibleWaits::ThrowIfInterrupted() const {
  if (CommonFiles::Ipc::ScopedInterruption::Raised()) RaiseInterrupted(nullptr);
}

namespace console_detail {
std::string& AppInfoFilePath() { return Vigil::Road::detail::AppInfoFileStorage(); }
}  // namespace console_detail

std::string get_supervisor_addr_from_config() {
  return Vigil::Road::ReadSupervisorAddress(ConsoleWording());
}

CommonFiles::Transport::SyncTransportP get_sv_transport() {
  try {
    const std::string address = get_supervisor_addr_from_config();
    if (address.empty())
      throw application_error(
          "Couldn't read the configuration file, or Supervisor address is not set.",
          APP_ERROR_CONTEXT());
    return Interruptible(Vigil::Road::ConnectTrusted(address));
  } catch (const Net::Error& error) {
    RaiseConnectionError(error, "Network error: Couldn't connect to halvgard-supervisor service");
  }
}

std::string get_bl_address() {
  CommonFiles::Transport::SyncTransportP sv_transport = get_sv_transport();
  try {
    const Loom::Supervisor::Settings::BLAddress reply = Vigil::Road::AskBLAddress(sv_transport);
    if (!reply.error.IsOk())
      throw application_error((boost::format("Couldn't connect to the application. Reason: %1%.") %
                               sv_error_type_to_str(reply.error.type)).str(),
                              APP_ERROR_CONTEXT());
    return CommonFiles::conv::ConvertWString()(reply.address);
  } catch (const Net::Error& error) {
    RaiseConnectionError(error, kApplicationUnreachable);
  }
}

CommonFiles::Transport::SyncTransportP connect_bl(const std::string& address) {
  try {
    return Interruptible(Vigil::Road::ConnectTrusted(address));
  } catch (const Net::Error& error) {
    // The supervisor has answered: what failed is the application's socket,
    // and the message says so, whoever runs the tool. Only a socket whose
    // mode shuts this user out is a matter of permissions.
    if (error.ErrorNumber() != EACCES) RaiseConnectionError(error, kApplicationUnreachable, true);
    const char* text = error.what();
    throw application_error(
        (boost::format("Couldn't connect to the application at %1%. Reason: Insufficient "
                       "permissions.") % address).str(),
        application_error::context("Unknown", 0, &typeid(error), text != nullptr ? text : ""));
  }
}

CommonFiles::Transport::SyncTransportP get_bl_transport() { return connect_bl(get_bl_address()); }

namespace {

// Waits for `request` over `transport` while `alive` (a short question on
// another connection) vouches for `peer` once per request deadline; the
// wait's own failures in the words of run_long_bl_request.
void RunLongRequest(const std::string& what, const std::string& peer,
                    const CommonFiles::Transport::SyncTransportP& transport,
                    std::function<bool()> alive,
                    const std::function<void(CommonFiles::Transport::SyncTransportP)>& request) {
  CommonFiles::Ipc::ScopedInterruption interruption;
  const Net::ScopedPatience patience(std::move(alive),
                                     &CommonFiles::Ipc::ScopedInterruption::Flag());
  try {
    request(transport);
  } catch (const Net::Error& error) {
    const int number = error.ErrorNumber();
    std::string message;
    if (number == EINTR) {
      std::string first = what;
      if (!first.empty())
        first[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(first[0])));
      message = first + " was interrupted; " + peer + " may finish it all the same";
    } else if (number == ETIMEDOUT) {
      message = "Network error: " + peer + " stopped answering during " + what;
    } else if (number == 0 || number == ECONNRESET || number == EPIPE) {
      message = "Network error: " + peer + " closed the connection during " + what;
    } else {
      throw;
    }
    const char* text = error.what();
    throw application_error(message, application_error::context("Unknown", 0, &typeid(error),
                                                                 text != nullptr ? text : ""));
  }
}

}  // namespace

void run_long_bl_request(
    const std::string& what,
    const std::function<void(CommonFiles::Transport::SyncTransportP)>& request) {
  const std::string address = get_bl_address();
  RunLongRequest(what, "the application", connect_bl(address),
                 [address] { return Vigil::Road::BusinessLogicAnswers(address); }, request);
}

void run_long_sv_request(
    const std::string& what,
    const std::function<void(CommonFiles::Transport::SyncTransportP)>& request) {
  CommonFiles::Transport::SyncTransportP transport = get_sv_transport();
  const std::string address = get_supervisor_addr_from_config();
  RunLongRequest(what, "halvgard-supervisor service", transport,
                 [address] { return Vigil::Road::SupervisorAnswers(address); }, request);
}

const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type) {
  using E = Loom::Supervisor::Protocol::ErrorType;
  switch (type) {
    case E::Unknown: return "Unknown";
    case E::Ok: return "OK";
    case E::ExecutionError: return "An execution error occurred";
    case E::PathNotFound: return "The specified path wasn't found";
    case E::AccessDenied: return "Access denied";
    case E::TooManyProcesses: return "Too many processes";
    case E::ProductAlreadyExists: return "The application already exists";
    case E::ProductNotFound: return "The application wasn't found";
    case E::ProductAlreadyStarted: return "The application already started";
    case E::ProductNotStarted: return "The application isn't started";
    case E::CommunicationError: return "A communication error occurred";
    case E::OperationInProgress: return "The operation is in progress";
    case E::TaskProcessNotFound: return "Couldn't find the task's process";
  }
  // A peer's newer value: the buffer is per thread so two threads' texts
  // never mix.
  thread_local char unknown[32];
  std::snprintf(unknown, sizeof unknown, "Unknown code(%d)", static_cast<int>(type));
  return unknown;
}

BLIface::Proxy::TaskP get_task_by_name(BLIface::Proxy::SettingsManagerSync& settings_manager,
                                       const std::string& name) {
  std::vector<BLIface::Proxy::TaskP> tasks;
  settings_manager.GetTaskList(tasks);
  for (const auto& task : tasks)
    if (CommonFiles::conv::ConvertWString()(task->GetTaskName()) == name) return task;
  return nullptr;
}

bool get_task_id_by_class(CommonFiles::Transport::SyncTransportP transport,
                          BLIface::Task::TaskClass::Type task_class,
                          Loom::Task::IdType& persistent_id, Loom::Task::IdType& runtime_id) {
  assert(transport && "No transport to the business-logic service");
  BLIface::Proxy::TaskManagerSync task_manager(BLIface::Proxy::CreateBLSyncClient(transport));
  std::vector<BLIface::Proxy::TaskP> tasks;
  task_manager.GetTaskList(tasks);
  for (const auto& task : tasks) {
    if (task->GetTaskClass() != task_class) continue;
    persistent_id = task->GetPersistentTaskId().Id();
    runtime_id = task->GetRuntimeTaskId().Id();
    return true;
  }
  return false;
}
