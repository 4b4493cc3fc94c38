// The binary event codec: typed events to bytes and back (the byte form is
// described in typed_events.h). The decoder is the only place in the system
// that creates typed events from data; it picks the class by the envelope's
// event identifier, compared in all 64 bits.
//
// Failures: an empty or short input, bytes that are no container and an
// identifier outside the event table give an empty pointer, never an
// exception. A version other than major 1 in the envelope or the payload
// raises fabric::Serialization::IncompatibleVersionError; a missing or
// mistyped entry raises the container's access error (both fabric::Error);
// an enumeration number outside its table (a TaskStateChanged state of 7424,
// say) raises CommonFiles::Util::ItemToStringEnumError with the enumeration's
// name and the number (Loom/settings/enum_value.h). Nothing else is thrown
// for any input but exhausted memory, and nothing half built is returned. An
// event that decodes holds only listed enumeration values, so it can always
// be written and printed. No state is shared but the measured envelope
// length.
#pragma once

#include <memory>

#include "event_manager_iface/typed_events.h"

namespace EventManagerIface {

// Byte conversion of single containers.
struct BinSerializer {
  // Replaces `out` by the container's byte form; false (and `out` untouched)
  // for an empty pointer or a container that has none.
  static bool ToBinary(fabric::Serialization::ConstContainerPtr container, Bytes& out);
  // The container in `bytes` (trailing bytes ignored), or empty.
  static fabric::Serialization::ContainerPtr ToContainer(const Bytes& bytes);
};

// Typed event to binary event.
template <>
BytesPtr SerializeEvent<Events::Event, Bytes>(std::shared_ptr<Events::Event> event);
// Byte form to container form.
template <>
std::shared_ptr<EventContainer> DeserializeEvent<EventContainer, EventBinContainer>(
    std::shared_ptr<EventBinContainer> event);
// Envelope from its container; the reader's exceptions pass through.
template <>
std::shared_ptr<ProtocolEventBase> DeserializeEvent<ProtocolEventBase, fabric::Serialization::Container>(
    std::shared_ptr<fabric::Serialization::Container> container);
// The decoder: binary event to typed event.
template <>
Events::EventPtr DeserializeEvent<Events::Event, Bytes>(BytesPtr bytes);

// One builder per row, Deserialize<enumerator without "et">: reads the
// payload from its container and builds the row's typed event with the
// envelope's three fields.
#define HALVGARD_EVENT_BUILDER_DECL_(id, name, suffix, payload)                        \
  std::shared_ptr<EventOf<EventTypeEnum::et##suffix>::type> Deserialize##suffix(       \
      std::shared_ptr<ProtocolEventBase> envelope,                                     \
      std::shared_ptr<fabric::Serialization::Container> data);
HALVGARD_EVENT_TABLE(HALVGARD_EVENT_BUILDER_DECL_)
#undef HALVGARD_EVENT_BUILDER_DECL_

}  // namespace EventManagerIface
