// Fuzz target: the XML record of a received event, written straight by the
// indented writer, against the record libxml2 and libxslt laid out before
// (admin_tools/console_plugin/events/testing/xml_record_reference.h).
//
// Input: one byte that picks the row of the event table (modulo its 52
// rows), then the payload's binary form as the event protocol receives it.
// A payload that reads must give the same record bytes both ways, or make
// both ways fail with the same error.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <string>

#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "admin_tools/console_plugin/events/testing/xml_record_reference.h"
#include "event_manager_iface/event_type.h"
#include "fuzz/received_payload.h"

namespace fuzz::xml_event_record {

namespace {

// The record, or "threw: " and the error's text.
template <class Make>
std::string Outcome(Make make) {
  try {
    return make();
  } catch (const std::exception& e) {
    return std::string("threw: ") + e.what();
  }
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  UseUtf8Locale();
  const std::size_t row = data[0] % EventManagerIface::kEventCount;
  WithReceivedPayload(row, data + 1, data + size, [&](auto id, const auto& payload) {
    const std::string straight = Outcome([&] {
      std::string record;
      console_events::AppendEvent(record, Loom::SerializeUtil::DataFormat::Xml, id, payload, 7,
                                  3, 1305191107);
      return record;
    });
    const std::string reference = Outcome([&] {
      return console_events::testing::ReferenceXmlRecord(id, payload, 7, 3, 1305191107);
    });
    Check(straight == reference, "the straight record differs from the reference:\n" +
                                     straight + "\nagainst\n" + reference);
  });
  return 0;
}

}  // namespace fuzz::xml_event_record
