// The desktop client's road to the product's services (the road itself:
// admin_tools/service_road/), in the desktop client's own words. Nothing is
// cached here: every discovery reads the application information file and the
// supervisor's configuration and asks the supervisor again (the admin facade
// keeps what it found while it works). Failures are
// std::runtime_error with the texts below, Net::Error from a connection that
// cannot be made, DeadlineError from a request past its deadline (on every
// synchronous transport made here), and the request protocol's errors from
// the exchange with the supervisor.
#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>

#include "common_files/ini_parser.h"
#include "common_files/transport/async_transport.h"
#include "common_files/transport/sync_transport.h"
#include "libnet/poll_interfaces.h"
#include "libnet/request_deadline.h"

namespace Vigil {
namespace TranspUtils {

// A request of the desktop client that a service did not answer within the
// request deadline (the GUI thread waits with it): "The service at <path>
// did not answer within <30 s>". The connection it came from is out of step:
// drop it.
class DeadlineError : public std::runtime_error {
 public:
  DeadlineError(const std::string& path, int deadline_ms);
};

// A request that the caller gave up (its cancel flag was raised) before the
// answer came: "The request to <path> was cancelled". Its connection is out
// of step like a late one's.
class CancelledError : public std::runtime_error {
 public:
  explicit CancelledError(const std::string& path);
};

// How long the calling thread waits for each answer, whole, on the
// synchronous transports made here (Net::ScopedCallDeadline), and what may
// cut the wait short. A scope sets both
// for its thread and restores the previous ones when it ends; without one a
// thread waits the request deadline (libnet/request_deadline.h), which is
// also the longest any bound can be. The desktop client's windows give their
// refresh and status calls a short bound, so that a hung service costs a
// click at most that; the long operations a user asked for keep the request
// deadline and a cancel flag. `cancel`, when not null, must outlive the scope;
// any thread may raise it. A long request (a scan of named files) also sets
// a Net::ScopedPatience: its answer is then waited for past the bound while
// the service answers on another connection.
class CallBound {
 public:
  explicit CallBound(std::chrono::milliseconds bound,
                     const std::atomic<bool>* cancel = nullptr);
  ~CallBound();
  CallBound(const CallBound&) = delete;
  CallBound& operator=(const CallBound&) = delete;

  // The calling thread's bound now (at most the request deadline) and cancel
  // flag (null: none).
  static std::chrono::milliseconds Current();
  static const std::atomic<bool>* CurrentCancel();

 private:
  Net::ScopedCallDeadline deadline_;
  const std::atomic<bool>* previous_cancel_;
};

// Whether the product's services answered the last request sent on a
// transport made here: false from a request that went past its bound until
// an answer arrives on any transport again, or a connection is refused (a
// service that is gone does not hang). Any thread. The service API reads it
// to spare a hung service every call but one probe.
bool ServicesAnswering();

// Returns when `path` is accessible in `mode` (as for access(2)) and, when it
// exists, is a regular file; throws std::runtime_error "Could't access to the
// file <path>, reason: <the system's text>" otherwise.
void check_file_access(const std::string& path, int mode);

// Stores in `value` the text of `key` in `section` (empty: the entries before
// any section). Throws std::runtime_error "Can't find section <section>" or
// "Can't find key <key> in section <section>".
void read_ini_value(const CommonFiles::IniParser::IniFileStructure& document, std::string& value,
                    const std::string& key, const std::string& section);

// The supervisor's socket path from the application information file (key
// conf of section bvfw) and the supervisor's configuration (ListenAddress
// before any section, as the supervisor reads it, one pair of enclosing
// double quotes removed); may be
// empty. Besides the texts above: "Can't parse product config file <path>",
// "Can't parse supervisor config file <path>".
std::string get_supervisor_addr_from_config();

// The business-logic address of application 1415 as the supervisor at
// `supervisor_path` gives it (empty when it knows none).
std::string get_bl_address(const std::string& supervisor_path);

// The business-logic address of application 1415, found anew (the two
// files, then the supervisor). The two failures of get_bl_transport below.
std::string discover_bl_address();

// A new connection to the business-logic service at `address` (found by
// discover_bl_address), every answer on it bounded by CallBound.
CommonFiles::Transport::SyncTransportP connect_bl(const std::string& address);

// A new connection to the business-logic service. "Couldn't read
// configuration file or Supervisor address was not set." for an empty
// supervisor address; "Couldn't get bussiness logic address from supervisor
// (<path>) for Product ID = 1415" when the supervisor gives none.
CommonFiles::Transport::SyncTransportP get_bl_transport();

// The same road, then an asynchronous transport driven by `poller` (its
// owner sets the time-outs of its exchanges).
CommonFiles::Transport::AsyncTransportP get_async_bl_transport(std::weak_ptr<Net::IPoller> poller);

// A new connection to the supervisor; the first message of get_bl_transport
// for an empty address.
CommonFiles::Transport::SyncTransportP get_sv_transport();

}  // namespace TranspUtils

namespace ConfigParser {

// The value of `key` in `section` of the application information file, a
// folder this process may read, write and enter. std::runtime_error "can't
// read file from config <path>: <the system's text>", "Couldn't parse the
// application configuration file <path>", read_ini_value's texts, or "there
// is no neseccary permission for directory ".
std::string read_param_from_product_config(const std::string& key, const std::string& section);

}  // namespace ConfigParser
}  // namespace Vigil
