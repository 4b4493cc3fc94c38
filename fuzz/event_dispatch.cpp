// The control tool's event listener as the event manager's deliveries reach
// it: the event protocol's dispatch (event_manager_iface/event_protocol.h)
// called as the request server calls it, with the wait-events command's
// handler behind it writing every event it is given as that command prints
// it. The input: one byte for the output format (its low bit: text or XML),
// one for the request's kind and protocol, the event or command identifier
// (a row of the event table by one byte, or any 8-byte number), then the
// payload's bytes, read as the request server reads a payload (an empty
// pointer when they hold no container).
//
// What the dispatch may throw is the handler's failure, which the request
// server answers with status 5; a finding is a sanitizer report, or an event
// that the dispatch decoded and the record writer refused: whatever the
// protocol accepts, the command prints.
#include <cstddef>
#include <cstdint>
#include <exception>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

#include "Loom/protocol/payload.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/events/event_handler.h"
#include "event_manager_iface/event_protocol.h"
#include "event_manager_iface/event_table.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::event_dispatch {
namespace {

namespace Events = EventManagerIface::Events;
using Loom::protocol::id_t;
using Loom::SerializeUtil::DataFormat;

#define HALVGARD_FUZZ_EVENT_ID_(id, name, suffix, payload) id,
constexpr id_t kEventIds[] = {HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_EVENT_ID_)};
#undef HALVGARD_FUZZ_EVENT_ID_

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Input in(data, size);
  const DataFormat::Type format = in.Byte() % 2 ? DataFormat::Xml : DataFormat::Ini;
  const std::uint8_t kind = in.Byte();
  const id_t protocol = kind & 0x80 ? in.Number<std::uint32_t>() : Events::kEventProtocolId;
  id_t id;
  if (kind & 0x40)
    id = in.Number<std::uint64_t>();
  else if (kind & 0x20)
    id = Events::kCommandStop - in.Byte() % 4;  // the three commands and one past them
  else
    id = kEventIds[in.Byte() % std::size(kEventIds)];
  const std::string bytes = in.Rest();
  const auto* first = reinterpret_cast<const unsigned char*>(bytes.data());
  const fabric::Serialization::ConstContainerPtr payload =
      Loom::protocol::create_container(first, first + bytes.size());

  std::ostringstream out, err;
  std::string refused;
  auto handler = std::make_shared<CallbackEventHandler>(
      [] {}, [&refused](const application_error& error) { refused = error.what(); }, "", format,
      out, err);
  // No transport: the answers go nowhere, as on a connection already closed.
  const auto protocol_server = Events::event_protocol<Loom::protocol::AsyncServer>::Start(
      CommonFiles::Transport::AsyncTransportWeakP(), handler);
  try {
    if (kind & 0x20)
      protocol_server->OnCommand(protocol, id, 7, 8, 9, payload);
    else
      protocol_server->OnEvent(protocol, id, 7, 8, 9, payload);
  } catch (const std::exception&) {
    // The handler's failure: answered with status 5 by the request server.
  }
  handler->Flush();
  Check(refused.empty(), "the record writer refused a decoded event: " + refused);
  return 0;
}

}  // namespace fuzz::event_dispatch
