/*
 * Tests events against a subscription's filter and converts filters, receivers and queued events
 * to bytes and back. Matching an event reduces it to its task id and type number, and both must
 * pass their lists. The writers replace whatever the output vector held, and the readers build a
 * new object before assigning it to the caller's pointer. Malformed filter data and events without
 * a binary form end in std::runtime_error.
 */
#include "event_manager_iface/subscription.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>

#include "event_manager_iface/em_trace.h"
#include "event_manager_iface/event_codec.h"
#include "spoor/trace.h"

namespace EventManagerIface {

namespace {

using detail::EmTrace;

template <class T>
void Append(std::vector<unsigned char>& bytes, const T& value) {
  const auto* p = reinterpret_cast<const unsigned char*>(&value);
  bytes.insert(bytes.end(), p, p + sizeof value);
}

// Compares `at` with the size first, so the subtraction after it cannot wrap below zero. Copying
// with memcpy matters because values start at odd offsets such as 5, where a direct typed read
// would be misaligned.
template <class T>
T Take(const std::vector<unsigned char>& bytes, std::size_t at) {
  if (at > bytes.size() || bytes.size() - at < sizeof(T))
    throw std::runtime_error("filter data is cut short");
  T value;
  std::memcpy(&value, bytes.data() + at, sizeof value);
  return value;
}

}  // namespace

// A match-all filter answers before the event is touched. Otherwise the type is narrowed to int,
// the width the filter stores, so 2^32 + 3 is compared as 3.
bool Filter<Events::Event>::match(const std::shared_ptr<Events::Event>& event,
                                  const FilterP& filter) {
  if (filter->match_all_) return true;
  return match(event->TaskId(), static_cast<int>(event->EventTypeId()), filter);
}

bool Filter<Events::Event>::match(long long task_id, int event_type, const FilterP& filter) {
  return check(filter->task_ids_, task_id) && check(filter->event_types_, event_type);
}

void Filter<Events::Event>::serialize(const FilterP& filter, std::vector<unsigned char>& bytes) {
  bytes.clear();
  if (filter->match_all_) {
    bytes.push_back(1);
    return;
  }
  bytes.push_back(0);
  // The length counts bytes, not entries: two ids give 16.
  Append(bytes, static_cast<std::uint32_t>(filter->task_ids_.size() * sizeof(long long)));
  for (long long id : filter->task_ids_) Append(bytes, static_cast<std::int64_t>(id));
  Append(bytes, static_cast<std::uint32_t>(filter->event_types_.size() * sizeof(int)));
  for (int type : filter->event_types_) Append(bytes, static_cast<std::int32_t>(type));
}

void Filter<Events::Event>::deserialize(const std::vector<unsigned char>& bytes,
                                        FilterP& filter) {
  if (bytes.empty()) throw std::runtime_error("filter data is empty");
  if (bytes[0] != 0) {
    filter = std::make_shared<Filter>();
    return;
  }
  const std::uint32_t l1 = Take<std::uint32_t>(bytes, 1);
  std::vector<long long> task_ids;
  // Each Take checks its own bounds, so an oversized L1 fails at the first missing id instead of
  // reserving memory up front. With L1 = 16 the ids sit at 5 and 13, and the second length at 21.
  for (std::size_t at = 5; at + 8 <= 5 + std::size_t(l1); at += 8)
    task_ids.push_back(Take<std::int64_t>(bytes, at));
  const std::size_t second = 5 + std::size_t(l1);
  const std::uint32_t l2 = Take<std::uint32_t>(bytes, second);
  std::vector<int> event_types;
  for (std::size_t at = second + 4; at + 4 <= second + 4 + std::size_t(l2); at += 4)
    event_types.push_back(Take<std::int32_t>(bytes, at));
  // Reached only when both lists were read, so a throw above leaves the caller's filter as it was.
  // The constructor derives match-all again from the lists: a zero flag with two zero lengths
  // still yields a match-all filter.
  filter = std::make_shared<Filter>(task_ids, event_types);
}

bool Receiver<Events::Event>::messageReceived(const std::shared_ptr<Events::Event>& event) {
  SPOOR_TRACE(EmTrace, spoor::TraceLevel::Info) << "Message in receiver " << event->EventTypeId();
  return true;
}

void Receiver<Events::Event>::serialize(const ReceiverP& receiver,
                                        std::vector<unsigned char>& bytes) {
  bytes.assign(receiver->address_.begin(), receiver->address_.end());
}

void Receiver<Events::Event>::deserialize(const std::vector<unsigned char>& bytes,
                                          ReceiverP& receiver) {
  receiver = std::make_shared<Receiver>(std::string(bytes.begin(), bytes.end()));
}

}  // namespace EventManagerIface

namespace Loom::Subscribe {

std::vector<unsigned char> MessageCodec<EventManagerIface::Events::Event>::Encode(
    const std::shared_ptr<EventManagerIface::Events::Event>& event) {
  auto bytes = EventManagerIface::SerializeEvent<EventManagerIface::Events::Event,
                                                 EventManagerIface::Bytes>(event);
  // An empty event pointer converts to an empty result, so it ends here as well.
  if (!bytes) throw std::runtime_error("the event has no binary form");
  return *bytes;
}

std::shared_ptr<EventManagerIface::Events::Event>
MessageCodec<EventManagerIface::Events::Event>::Decode(const std::vector<unsigned char>& bytes) {
  auto event = EventManagerIface::DeserializeEvent<EventManagerIface::Events::Event,
                                                   EventManagerIface::Bytes>(
      std::make_shared<EventManagerIface::Bytes>(bytes));
  if (!event) throw std::runtime_error("the stored message holds no event");
  return event;
}

}  // namespace Loom::Subscribe
