// Fuzz target: the stored bytes of a subscription's filter and receiver, as
// the subscription store reads them back. The first byte picks which; what
// reads must write bytes that read back equal.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <vector>

#include "event_manager_iface/subscription.h"

namespace fuzz::subscription_filter {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  using namespace EventManagerIface;
  if (size == 0) return 0;
  const std::vector<unsigned char> bytes(data + 1, data + size);
  try {
    if (data[0] % 2 == 0) {
      EventFilter::FilterP filter;
      EventFilter::deserialize(bytes, filter);
      if (!filter) return 0;
      std::vector<unsigned char> written;
      EventFilter::serialize(filter, written);
      EventFilter::FilterP again;
      EventFilter::deserialize(written, again);
      Check(again && again->task_ids() == filter->task_ids() &&
                again->event_types() == filter->event_types() &&
                again->match_all() == filter->match_all(),
            "a filter changes on a round trip");
    } else {
      EventReceiver::ReceiverP receiver;
      EventReceiver::deserialize(bytes, receiver);
      if (!receiver) return 0;
      std::vector<unsigned char> written;
      EventReceiver::serialize(receiver, written);
      EventReceiver::ReceiverP again;
      EventReceiver::deserialize(written, again);
      Check(again && again->address() == receiver->address(),
            "a receiver changes on a round trip");
    }
  } catch (const std::runtime_error&) {
  }
  return 0;
}

}  // namespace fuzz::subscription_filter
