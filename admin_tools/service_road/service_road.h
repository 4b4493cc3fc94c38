// The road from a management tool (halvgard-control, halvgard-gui) to the
// product's services: the application information file names the
// supervisor's configuration, which holds the supervisor's address; the
// supervisor gives the business-logic service's address; the business-logic
// service knows the tasks. One road for every tool; each tool words its
// failures its own way (Wording).
//
// Every connection made here checks who listens on the other end: only root
// or the process's effective user may play the supervisor or the
// business-logic service, so nobody else can feed a tool answers (or collect
// its settings) by binding the configured socket path first.
#pragma once

#include <memory>
#include <stdexcept>
#include <string>

#include "common_files/ini_parser.h"
#include "common_files/transport/sync_transport.h"
#include "libnet/fd_io.h"
#include "Loom/supervisor_protocol/sv_types.h"
#include "supervisor/src/supervisor/config/app_info_config.h"

namespace Vigil::Road {

// The product's application information file.
inline constexpr const char* kAppInfoFile = Loom::Supervisor::kDefaultAppInfoPath;

// The application information file the road reads: kAppInfoFile, unless a
// test has pointed it elsewhere through service_road_testing (testing/),
// which no shipped program links.
const std::string& AppInfoFilePath();

// What a look-up of an INI value did not find.
enum class Missing { Section, Key };

// The value text, verbatim (quotes included), of the first entry called `key`
// (any letter case) in the first section called `section` (any letter case;
// empty: the entries before the first section header). Null when either is
// missing; `missing` then says which.
const std::string* FindIniValue(const CommonFiles::IniParser::IniFileStructure& document,
                                const std::string& key, const std::string& section,
                                Missing& missing);

// Which of the road's two files failed.
enum class ConfigFile { AppInfo, SupervisorConfig };

// A tool's failures on the road to the supervisor's address. CheckReadable
// returns when the tool may read `path`; every method otherwise throws the
// tool's own error.
class Wording {
 public:
  virtual ~Wording() = default;
  virtual void CheckReadable(const std::string& path) const = 0;
  [[noreturn]] virtual void Unparsable(ConfigFile file, const std::string& path) const = 0;
  [[noreturn]] virtual void NotFound(Missing what, const std::string& key,
                                     const std::string& section) const = 0;
  // A refusal whose text every program gives alike (the supervisor's too).
  [[noreturn]] virtual void Refused(const std::string& message) const {
    throw std::runtime_error(message);
  }
};

// The supervisor's listening address: key "conf" of section "bvfw" of the
// application information file names the supervisor's configuration file,
// whose key "ListenAddress" before any section holds it, read as the
// supervisor reads it (ReadListenAddressText: the key exactly so written,
// once); one pair of enclosing double quotes is removed (a lone quote
// stays). May be empty. An address holding a NUL or another control character passes the reader's
// ListenAddressHoldsControl, which every program reports alike.
std::string ReadSupervisorAddress(const Wording& wording);

// A connected local socket at `path` (non-blocking) on which root or this
// process's effective user listens. Net::Error for every failure; a path too
// long for a socket address is refused, never cut to another socket's. The
// connection never waits: a listener whose queue is full refuses at once.
std::shared_ptr<Net::Fd_IO> ConnectTrustedSocket(const std::string& path);

// A blocking transport over ConnectTrustedSocket(path). Every request on it
// has the request deadline (libnet/request_deadline.h): a service that stops
// answering fails the request with Net::Error (ETIMEDOUT).
CommonFiles::Transport::SyncTransportP ConnectTrusted(const std::string& path);

// Whether the business-logic service at `address` answers a short request
// (its runtime task list) on a new connection within the request deadline,
// whatever the answer says: the sign that a service still works on a long
// request of another connection (Net::ScopedPatience's probe). False for a
// connection that fails, a service that does not answer in time, and one
// that closes.
bool BusinessLogicAnswers(const std::string& address);

// The same for the supervisor at `address`: its application list.
bool SupervisorAnswers(const std::string& address);

// The supervisor's answer to GetBLAddress for the product, through a
// connected transport to the supervisor. Its outcome is not judged here.
Loom::Supervisor::Settings::BLAddress AskBLAddress(
    const CommonFiles::Transport::SyncTransportP& supervisor);

}  // namespace Vigil::Road
