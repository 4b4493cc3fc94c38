// Fuzz target: binary events as the event protocol's receivers decode them.
// An event that decodes must encode to bytes that decode and encode to the
// same bytes again.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <memory>

#include "event_manager_iface/event_codec.h"
#include "fabric/error/error.h"

namespace fuzz::binary_event {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  using namespace EventManagerIface;
  try {
    auto event = DeserializeEvent<Events::Event, Bytes>(std::make_shared<Bytes>(data, data + size));
    if (!event) return 0;
    BytesPtr first = SerializeEvent<Events::Event, Bytes>(event);
    Check(first != nullptr, "a decoded event does not encode");
    auto again = DeserializeEvent<Events::Event, Bytes>(first);
    Check(again != nullptr, "an encoded event does not decode");
    BytesPtr second = SerializeEvent<Events::Event, Bytes>(again);
    Check(second && *second == *first, "an event changes on a second round trip");
  } catch (const fabric::Error&) {
  }
  return 0;
}

}  // namespace fuzz::binary_event
