// Fuzz target: stored event records, as the event log's readers decode them.
// The first byte picks the stored type (of the 52); the rest are the record
// bytes. Bytes that hold no record end in the reader's documented errors
// (stored_events.h); a record that decodes must encode to bytes that decode
// to an equal box, and must print as the event-log query prints records
// (text and XML) without any error.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/eventlog/stored_event_printer.h"
#include "common_files/exception.h"
#include "event_storage/src/stored_events.h"
#include "fabric/error/error.h"

namespace fuzz::stored_record {
namespace {

namespace ES = Vigil::EventStorage;
using Bytes = std::vector<unsigned char>;

template <class Stored>
void Decode(const Bytes& bytes) {
  Stored stored(bytes);
  try {
    stored.GetObject();
  } catch (const fabric::Error&) {
    return;
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
    return;
  }
  const auto& box = stored.GetObject();
  fuzz::Check(&box == &stored.GetObject(), "a second GetObject decoded again");
  const Bytes again = ES::GetBinaryBuffer(box);
  fuzz::Check(ES::GetObject<typename Stored::BoxType>(again) == box,
              "a decoded record does not survive encoding");
  for (auto format : {Loom::SerializeUtil::DataFormat::Ini, Loom::SerializeUtil::DataFormat::Xml}) {
    std::ostringstream out;
    try {
      print_event(out, format, static_cast<Vigil::Events::EventType::Type>(Stored::kObjectId),
                  box.EventData, static_cast<unsigned int>(box.Header.TaskId),
                  static_cast<unsigned int>(box.Header.RuntimeTaskId), box.Header.TaskType,
                  box.Header.TaskName, 1, static_cast<long>(box.Header.Date));
    } catch (const CommonFiles::Exception& e) {
      // The one documented failure of a decoded record's printing.
      fuzz::Check(std::string(e.Description()) == "Couldn't get local time" && out.str().empty(),
                  std::string("printing a decoded record failed: ") + e.Description());
    }
  }
}

const std::vector<std::function<void(const Bytes&)>>& Decoders() {
  static const std::vector<std::function<void(const Bytes&)>> decoders = {
#define HALVGARD_FUZZ_STORED_(id, name, suffix, payload) &Decode<ES::suffix>,
      HALVGARD_EVENT_TABLE(HALVGARD_FUZZ_STORED_)
#undef HALVGARD_FUZZ_STORED_
  };
  return decoders;
}

}  // namespace
}  // namespace fuzz::stored_record

namespace fuzz::stored_record {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decoders()[data[0] % Decoders().size()](Bytes(data + 1, data + size));
  return 0;
}

}  // namespace fuzz::stored_record
