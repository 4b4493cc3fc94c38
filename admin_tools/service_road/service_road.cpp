/*
 * Walks from one configuration file to the next until it has the supervisor's address, and opens
 * checked connections to the services. ReadSupervisorAddress does the walk and leaves each failure
 * to the caller's Wording, whose throwing methods end it on the spot. ConnectTrusted puts a
 * blocking transport over the socket that ConnectTrustedSocket has checked. The two probes make
 * such a connection for each call and turn its fate into a bool, while AskBLAddress works on the
 * caller's transport and lets exceptions through.
 */
#include "admin_tools/service_road/service_road.h"

#include "admin_tools/service_road/detail/app_info_file.h"

#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include <boost/format.hpp>

#include "Loom/supervisor_client/supervisor_commands_sync.h"
#include "bl_iface/bl_commands.h"
#include "common_files/exception.h"
#include "fabric/error/error.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/request_deadline.h"
#include "libnet/sync_transport.h"
#include "supervisor/src/supervisor/config/supervisor_config.h"

namespace Vigil::Road {

namespace detail {
std::string& AppInfoFileStorage() {
  // Built on the first call, so code that runs before main in another source file still finds a
  // constructed string.
  static std::string path = kAppInfoFile;
  return path;
}
}  // namespace detail

const std::string& AppInfoFilePath() { return detail::AppInfoFileStorage(); }

const std::string* FindIniValue(const CommonFiles::IniParser::IniFileStructure& document,
                                const std::string& key, const std::string& section,
                                Missing& missing) {
  namespace ini = CommonFiles::IniParser;
  // With an empty `section` this stays as it is, and the search covers the entries ahead of the
  // first header.
  const std::vector<ini::Entry>* entries = &document.entries;
  if (!section.empty()) {
    const ini::Section* found = ini::ifindSection(document, section.c_str());
    if (found == nullptr) {
      missing = Missing::Section;
      return nullptr;
    }
    entries = &found->entries;
  }
  const ini::Entry* entry = ini::ifindEntry(*entries, key.c_str());
  if (entry == nullptr) {
    missing = Missing::Key;
    return nullptr;
  }
  // Points into `document`, so it is good only while the caller keeps that document alive and
  // unchanged.
  return &entry->value;
}

namespace {

CommonFiles::IniParser::IniFileStructure ReadConfig(const std::string& path, ConfigFile file,
                                                    const Wording& wording) {
  // Asked before parsing, so that a file the tool may not read is reported as that and not as one
  // that does not parse.
  wording.CheckReadable(path);
  CommonFiles::IniParser::IniFileStructure document;
  if (!CommonFiles::IniParser::parseIniFile(path, document)) wording.Unparsable(file, path);
  return document;
}

std::string ValueOf(const CommonFiles::IniParser::IniFileStructure& document,
                    const std::string& key, const std::string& section, const Wording& wording) {
  Missing missing = Missing::Key;
  const std::string* value = FindIniValue(document, key, section, missing);
  // NotFound never returns, which is what makes the dereference below sound; the copy made there
  // outlives the document.
  if (value == nullptr) wording.NotFound(missing, key, section);
  return *value;
}

}  // namespace

std::string ReadSupervisorAddress(const Wording& wording) {
  const std::string app_info_path = AppInfoFilePath();
  const auto app_info = ReadConfig(app_info_path, ConfigFile::AppInfo, wording);
  const std::string conf = ValueOf(app_info, "conf", "bvfw", wording);
  // The supervisor's own reader: the tools take the file as the supervisor
  // that listens there takes it.
  wording.CheckReadable(conf);
  std::optional<std::string> address;
  try {
    // The handler for control characters stands ahead of the general ones, so its own text reaches
    // the user whatever its base class.
    address = Loom::Supervisor::ReadListenAddress(conf);
  } catch (const Loom::Supervisor::ListenAddressHoldsControl& e) {
    wording.Refused(e.what());
  } catch (const fabric::Error&) {
    wording.Unparsable(ConfigFile::SupervisorConfig, conf);
  } catch (const CommonFiles::Exception&) {
    wording.Unparsable(ConfigFile::SupervisorConfig, conf);
  }
  // Tests for presence, not for content: an address that was read but is empty is returned as "".
  if (!address) wording.NotFound(Missing::Key, "listenaddress", "");
  return *address;
}

std::shared_ptr<Net::Fd_IO> ConnectTrustedSocket(const std::string& path) {
  const Net::Net_addr<1> address(path);
  auto socket = std::make_shared<Net::LocalSocket>(nullptr, -1, -1, -1, false);
  if (socket->Connect(address) != 0)
    throw Net::Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  Net::PeerCredentials peer;
  if (socket->GetPeerCredentials(peer) != 0)
    throw Net::Error("Connection error : " + socket->LastErrStr(), socket->LastErrno());
  // For a tool running as user 1000, a peer of uid 0 or 1000 passes and one of 1001 is refused
  // before any request is sent. Being a Net::Error, the refusal makes the probes below return
  // false, like a failed connection.
  if (peer.uid != 0 && peer.uid != ::geteuid())
    throw Net::Error((boost::format("The peer at %1% runs as user %2%, neither root nor this "
                                    "tool's user") % path % peer.uid).str(),
                     EPERM);
  return socket;
}

CommonFiles::Transport::SyncTransportP ConnectTrusted(const std::string& path) {
  return Net::CreateSyncServerTransport(ConnectTrustedSocket(path), Net::RequestDeadline());
}

bool BusinessLogicAnswers(const std::string& address) {
  // Connecting happens inside the try as well. Net::Error must be caught first: the general
  // handler would also take one derived from std::exception, and count a dead connection as an
  // answer.
  try {
    BLIface::Settings::Proto_RuntimeTaskDescriptions running;
    BLIface::Proxy::CreateBLSyncClient(ConnectTrusted(address))
        ->commands.Get_Runtime_Task_List(running);
    return true;
  } catch (const Net::Error&) {
    return false;
  } catch (const std::exception&) {
    // An answer, whatever it said.
    return true;
  }
}

bool SupervisorAnswers(const std::string& address) {
  try {
    Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> client(ConnectTrusted(address));
    Loom::Supervisor::Settings::ProductListResultData list;
    client.Commands().GetProductList(list);
    return true;
  } catch (const Net::Error&) {
    return false;
  } catch (const std::exception&) {
    return true;  // an answer, whatever it said
  }
}

Loom::Supervisor::Settings::BLAddress AskBLAddress(
    const CommonFiles::Transport::SyncTransportP& supervisor) {
  Loom::Supervisor::Supervisor<Loom::protocol::SyncClient> client(supervisor);
  Loom::Supervisor::Settings::BLAddress reply;
  // Nothing is caught, so a request that fails on the way leaves as an exception; only a reply
  // that arrived is returned.
  client.Commands().GetBLAddress(Loom::Supervisor::Settings::ProductIdData(Loom::Supervisor::kProductAppId), reply);
  return reply;
}

}  // namespace Vigil::Road
