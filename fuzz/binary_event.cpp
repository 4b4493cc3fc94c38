// Fuzz target: binary events as the event protocol's receivers decode them.
// Bytes that hold no event end in the decoder's documented errors
// (event_codec.h); an event that decodes must encode to bytes that decode and
// encode to the same bytes again, and must print as the control tool prints
// events (text and XML records) without any error.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <sstream>

#include "admin_tools/console_plugin/events/event_serializer.h"
#include "common_files/exception.h"
#include "event_manager_iface/event_codec.h"
#include "fabric/error/error.h"

namespace fuzz::binary_event {
namespace {

using namespace EventManagerIface;

template <EventTypeEnum::Type kType>
void PrintAs(IEventBase& event, int id) {
  const auto& typed = dynamic_cast<const typename EventOf<kType>::type&>(event);
  for (auto format : {Loom::SerializeUtil::DataFormat::Ini, Loom::SerializeUtil::DataFormat::Xml}) {
    std::ostringstream out;
    console_events::SaveEvent(out, format, static_cast<Vigil::Events::EventType::Type>(id),
                              typed.GetData(), static_cast<unsigned int>(event.TaskId()), 0, 0);
  }
}

void Print(IEventBase& event) {
  switch (event.GetType()) {
#define HALVGARD_FUZZ_PRINT_(id, name, suffix, payload) \
  case EventTypeEnum::et##suffix:                       \
    return PrintAs<EventTypeEnum::et##suffix>(event, id);
    HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_PRINT_)
#undef HALVGARD_FUZZ_PRINT_
  }
  fuzz::Check(false, "a decoded event has a type outside the table");
}

}  // namespace
}  // namespace fuzz::binary_event

namespace fuzz::binary_event {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  UseUtf8Locale();
  Events::EventPtr event;
  try {
    event = DeserializeEvent<Events::Event, Bytes>(std::make_shared<Bytes>(data, data + size));
  } catch (const fabric::Error&) {
    return 0;
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    return 0;
  }
  if (!event) return 0;
  BytesPtr first = SerializeEvent<Events::Event, Bytes>(event);
  Check(first != nullptr, "a decoded event does not encode");
  auto again = DeserializeEvent<Events::Event, Bytes>(first);
  Check(again != nullptr, "an encoded event does not decode");
  BytesPtr second = SerializeEvent<Events::Event, Bytes>(again);
  Check(second && *second == *first, "an event changes on a second round trip");
  Print(dynamic_cast<IEventBase&>(*event));
  return 0;
}

}  // namespace fuzz::binary_event
