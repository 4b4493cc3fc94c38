// The road from the control tool to the product's services: the application
// information file names the supervisor's configuration, which holds the
// supervisor's address; the supervisor gives the business-logic service's
// address; the business-logic service knows the tasks.
//
// Every connection made here checks who listens on the other end: only root
// or the tool's own effective user may play the supervisor or the
// business-logic service, so nobody else can feed the tool answers (or
// collect its settings) by binding the configured socket path first.
#pragma once

#include <functional>
#include <string>

#include "Loom/supervisor_protocol/sv_enums.h"
#include "Loom/task/task.h"
#include "admin_tools/service_road/service_road.h"
#include "bl_iface/settings_manager_proxy.h"
#include "bl_iface/task_manager_proxy.h"
#include "common_files/ipc/interruption.h"
#include "common_files/transport/sync_transport.h"
#include "libnet/request_deadline.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

// The application information file of the product.
inline constexpr const char* kAppInfoFile = Vigil::Road::kAppInfoFile;

// The supervisor's listening address: key "conf" of section "bvfw" of the
// application information file names the supervisor's configuration file,
// whose key "ListenAddress" before any section holds it, read as
// the supervisor reads it (ReadListenAddressText). May be empty. Both files must be
// readable regular files (TryAccess). Throws application_error
// "Couldn't parse the application configuration file %1%.", "Couldn't parse
// the supervisor configuration file %1%." or ParseValue's messages.
std::string get_supervisor_addr_from_config();

// A connected transport to the supervisor. Besides the address's errors:
// "Couldn't read the configuration file, or Supervisor address is not set."
// for an empty address; a failed connection (nobody listens, the path does
// not fit a socket address, the peer is neither root nor this user) gives
// "Couldn't connect to halvgard-supervisor service. Reason: Insufficient
// permissions." when the tool does not run as root, otherwise "Network error:
// Couldn't connect to halvgard-supervisor service".
CommonFiles::Transport::SyncTransportP get_sv_transport();

// The user's text of a supervisor outcome. A value outside the known ones
// gives "Unknown code(<value>)" in a buffer of the calling thread, which its
// next such call overwrites.
const char* sv_error_type_to_str(Loom::Supervisor::Protocol::ErrorType::Type type);

// A connected transport to the business-logic service of application 1415,
// at the address the supervisor gives. A refusal by the supervisor gives
// "Couldn't connect to the application. Reason: %1%."; a failed connection
// the supervisor's message for a user other than root, otherwise "Network
// error: Couldn't connect to the application"; a supervisor that does not
// answer within the request deadline "Network error: halvgard-supervisor
// service did not answer". Protocol errors of the exchange with the
// supervisor pass unchanged. Every request on either connection has the
// request deadline (libnet/request_deadline.h).
CommonFiles::Transport::SyncTransportP get_bl_transport();

// The two steps of get_bl_transport, with its errors: the business-logic
// address the supervisor gives, and a connection to it.
std::string get_bl_address();
CommonFiles::Transport::SyncTransportP connect_bl(const std::string& address);

// What a command says when Ctrl-C ends its wait on a service: for one that
// only asks, and for one that changes something, which the service may
// have begun.
inline constexpr char kInterruptedText[] = "The command was interrupted";
inline constexpr char kInterruptedChangeText[] =
    "The command was interrupted; the application may still carry it out";
// Whether the run's command changes something (kInterruptedChangeText);
// set once, before its work, by the command factory. Not at first.
void interrupted_command_changes(bool changes);

// While the object lives, a wait of the calling thread on a service ends at
// once on SIGINT, SIGTERM, SIGHUP or SIGQUIT with an application_error of
// the interrupted text above (status 1), which no layer between the
// transport and the command turns into a network error; the signals do
// nothing else meanwhile (CommonFiles::Ipc::ScopedInterruption, one at a
// time in the process). Every connection that get_sv_transport and
// connect_bl make holds one around each of its calls, unless the thread's
// waits already have a patience (Net::ScopedPatience: a long request's, the
// event processor's, which handle the signals their own way); a command
// that waits on a service between its calls (following a task's progress)
// holds one for the whole wait and asks ThrowIfInterrupted after each pause.
class InterruptibleWaits {
 public:
  InterruptibleWaits();
  ~InterruptibleWaits();
  InterruptibleWaits(const InterruptibleWaits&) = delete;
  InterruptibleWaits& operator=(const InterruptibleWaits&) = delete;
  // Throws the interruption's error once one of the signals came.
  void ThrowIfInterrupted() const;

 private:
  CommonFiles::Ipc::ScopedInterruption interruption_;
  Net::ScopedPatience patience_;
  const InterruptibleWaits* previous_;
};

// A request to the business-logic service that may honestly take longer
// than any short deadline (a scan of named files): `request` runs over a
// new connection to the service, whose answer is waited for as long as the
// service answers a short request on another connection, once per request
// deadline (Net::ScopedPatience, Vigil::Road::BusinessLogicAnswers); so a service that hangs (stopped, stuck)
// or dies still ends the wait within about two deadlines. SIGINT, SIGTERM,
// SIGHUP and SIGQUIT end it at once. The road's own errors as
// get_bl_transport's; the wait's, as application_error (status 1), `what`
// naming the request ("the scan"):
//   "Network error: the application stopped answering during <what>"
//   "Network error: the application closed the connection during <what>"
//   "<What> was interrupted; the application may finish it all the same"
void run_long_bl_request(const std::string& what,
                         const std::function<void(CommonFiles::Transport::SyncTransportP)>& request);

// The same for a request to the supervisor that may honestly take long (a
// registration, which starts the program and is answered once it has
// reported its start; the start, stop and removal of the application): the
// connection is get_sv_transport's, the short question the supervisor's
// application list (Vigil::Road::SupervisorAnswers), and the words name
// "halvgard-supervisor service" ("Network error: halvgard-supervisor
// service stopped answering during <what>", ...; "<What> was interrupted;
// halvgard-supervisor service may finish it all the same").
void run_long_sv_request(const std::string& what,
                         const std::function<void(CommonFiles::Transport::SyncTransportP)>& request);

// The first configured task, in the service's order, whose name is `name`
// byte for byte; empty when there is none.
BLIface::Proxy::TaskP get_task_by_name(BLIface::Proxy::SettingsManagerSync& settings_manager,
                                       const std::string& name);

// The first running task of `task_class`: true with both identifiers set;
// false, leaving them untouched, when none runs. `transport` must not be
// empty.
bool get_task_id_by_class(CommonFiles::Transport::SyncTransportP transport,
                          BLIface::Task::TaskClass::Type task_class,
                          Loom::Task::IdType& persistent_id, Loom::Task::IdType& runtime_id);
