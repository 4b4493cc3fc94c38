// Fuzz target: stored event records, as the event log's readers decode them.
// The first byte picks the stored type (of the 52); the rest are the record
// bytes. A record that decodes must encode to bytes that decode to an equal
// box.
#include "fuzz/fuzz_target.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

#include "event_storage/src/stored_events.h"
#include "fabric/error/error.h"

namespace {

namespace ES = Vigil::EventStorage;
using Bytes = std::vector<unsigned char>;

template <class Stored>
void Decode(const Bytes& bytes) {
  Stored stored(bytes);
  try {
    const auto& box = stored.GetObject();
    fuzz::Check(&box == &stored.GetObject(), "a second GetObject decoded again");
    const Bytes again = ES::GetBinaryBuffer(box);
    fuzz::Check(ES::GetObject<typename Stored::BoxType>(again) == box,
          "a decoded record does not survive encoding");
  } catch (const fabric::Error&) {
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

namespace fuzz::stored_record {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  Decoders()[data[0] % Decoders().size()](Bytes(data + 1, data + size));
  return 0;
}

}  // namespace fuzz::stored_record
