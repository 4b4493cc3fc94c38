// The event-storage task's answers to the control tool's event-log
// commands, decoded through its client (event_storage/src/client) as the
// event-log commands use it: the extracted events are printed by the event-
// log query's own sink, as text or XML. The first byte picks the command
// (and for an extraction the format); its answer comes from the rest
// (fuzz/scripted_peer.h). Refusals are the client's documented errors, a
// printed record's decoding errors and the sink's "Invalid event type".
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "Loom/protocol/error.h"
#include "admin_tools/console_plugin/eventlog/stored_event_dispatch.h"
#include "common_files/exception.h"
#include "common_files/transport/error.h"
#include "event_storage/src/client/sync_client.h"
#include "fabric/error/error.h"
#include "fuzz/fuzz_target.h"
#include "fuzz/scripted_peer.h"

namespace fuzz::event_storage_replies {
namespace {

using Client = Vigil::EventStorage::Client::SyncClient;
using Loom::SerializeUtil::DataFormat;

void Extract(Client& client, DataFormat::Type format) {
  std::ostringstream out;
  ::NotifierImpl printer(out, format);
  try {
    client.Extract(L"", 0, 100, printer);
  } catch (const std::runtime_error& e) {
    // Only the sink's own refusal: every other runtime_error is a finding.
    Check(std::string(e.what()) == "Invalid event type",
          std::string("unexpected runtime_error: ") + e.what());
  }
}

using Command = std::function<void(Client&)>;

const std::vector<Command>& Commands() {
  static const std::vector<Command> all = {
      [](Client& c) { (void)c.Count(L"EventType = 1"); },
      [](Client& c) { Extract(c, DataFormat::Ini); },
      [](Client& c) { Extract(c, DataFormat::Xml); },
      [](Client& c) { (void)c.Remove(L""); },
      [](Client& c) { c.Rotate(); },
      [](Client& c) { (void)c.GetBeginDate(); },
      [](Client& c) { (void)c.GetEndDate(); },
  };
  return all;
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const Command& command = Commands()[in.Byte() % Commands().size()];
  Client client(7, 8, std::make_shared<ScriptedPeer>(in));
  try {
    command(client);
  } catch (const Vigil::EventStorage::Exception&) {
    // The reply's own error number, passed on.
  } catch (const Loom::protocol::Error&) {
  } catch (const CommonFiles::Transport::Error&) {
  } catch (const fabric::Error&) {
  } catch (const CommonFiles::Util::EnumException&) {
    // An unlisted enumeration number in a printed record.
  }
  return 0;
}

}  // namespace fuzz::event_storage_replies
