// The payload of one row of the event table as the event protocol receives
// it, for the targets that compare two writers of the same record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <exception>
#include <type_traits>

#include "Loom/protocol/payload.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"

namespace fuzz {

// Reads row `row`'s payload from [first, last) and calls `use(id, payload)`;
// a payload the event protocol refuses is passed over, as it refuses it.
template <class Use>
void WithReceivedPayload(std::size_t row, const std::uint8_t* first, const std::uint8_t* last,
                         Use use) {
  console_events::testing::ForEventRow(row, [&](auto id, const char*, auto* type) {
    using Payload = std::remove_pointer_t<decltype(type)>;
    Payload payload;
    try {
      const auto container = Loom::protocol::create_container(first, last);
      if (!container) return;
      Loom::protocol::def_deserialize(payload, container);
    } catch (const std::exception&) {
      return;
    }
    use(id, payload);
  });
}

}  // namespace fuzz
