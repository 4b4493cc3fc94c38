/*
 * Checks the codec against bytes assembled without the typed event classes: the helpers fill
 * containers directly, stamp a chosen version on them and join envelope and payload, so that one
 * property at a time can be made wrong. The tests cover the fixed envelope length on which the
 * split rests, the round trip of each row of the event table, and the line between input that
 * gives an empty pointer and input that throws.
 */
#include "event_manager_iface/event_codec.h"

#include <climits>
#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "common_files/exception.h"
#include "common_files/testing/hex.h"
#include "fabric/serialization/errors.h"

namespace EventManagerIface {
namespace {

namespace fs = fabric::Serialization;
using CommonFiles::testing::ToHex;

// The three rows hold 24, 32 and 28 bytes, together the 84 at which the codec cuts. A change here
// means that bytes written earlier no longer split or read the same way.
constexpr const char* kDefaultEnvelope =
    "0000000000000004" "00000002" "00000007" "0000000000000000"
    "00000003" "00000007" "0000000000000000" "00000004" "00000007" "0000000000000000"
    "0000ff00" "0000000d" "0000000000000002" "00000004" "0001" "00000004" "0001";

Bytes Envelope(long long task, long long runtime, long long type, unsigned short major_number = 1,
               unsigned short minor_number = 1) {
  auto c = Loom::protocol::create_container();
  ProtocolEventBase envelope;
  envelope.TaskId = task;
  envelope.RuntimeTaskId = runtime;
  envelope.EventTypeId = type;
  Loom::protocol::def_serialize(envelope, c);
  // Set after def_serialize, so that the requested version replaces the one written there. The
  // default of 1.1 has to match what the codec itself writes, since ExpectRoundTrip compares the
  // two byte for byte.
  c->Set(fs::kVersionTag, fs::version_t(major_number, minor_number));
  Bytes bytes;
  EXPECT_TRUE(BinSerializer::ToBinary(c, bytes));
  return bytes;
}

template <class Payload>
Bytes PayloadBytes(const Payload& payload, unsigned short major_number = 1) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(payload, c);
  c->Set(fs::kVersionTag, fs::version_t(major_number, 0));
  Bytes bytes;
  EXPECT_TRUE(BinSerializer::ToBinary(c, bytes));
  return bytes;
}

BytesPtr Join(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return std::make_shared<Bytes>(std::move(a));
}

Events::EventPtr Decode(const BytesPtr& bytes) {
  return DeserializeEvent<Events::Event, Bytes>(bytes);
}

TEST(EventCodecTest, EnvelopeIsAlways84Bytes) {
  EXPECT_EQ(ToHex(Envelope(0, 0, 0)), kDefaultEnvelope);
  EXPECT_EQ(EventBinContainer::BaseContainerSize(), 84);
  // Extreme and negative values must not lengthen the envelope, because the codec measures a
  // default one and cuts every input at that length.
  EXPECT_EQ(Envelope(LLONG_MIN, LLONG_MAX, -1).size(), 84u);
}

// Encodes an event with a default payload, compares each half with bytes built separately, then
// decodes it. Comparing the bytes as well catches an error that writer and reader share, which a
// round trip alone would hide. A failed ASSERT leaves only this function, so the remaining rows of
// the table are still tried.
template <EventTypeEnum::Type id>
void ExpectRoundTrip(const char* name) {
  SCOPED_TRACE(name);
  using Event = typename EventOf<id>::type;
  using Data = typename EventOf<id>::Data;
  auto event = std::make_shared<Event>(-7, LLONG_MAX, static_cast<std::uint64_t>(id), Data());
  BytesPtr bytes = SerializeEvent<Events::Event, Bytes>(event);
  ASSERT_TRUE(bytes);
  EXPECT_EQ(Bytes(bytes->begin(), bytes->begin() + 84), Envelope(-7, LLONG_MAX, id));
  EXPECT_EQ(Bytes(bytes->begin() + 84, bytes->end()), PayloadBytes(Data()));

  auto decoded = Decode(bytes);
  // The cast checks the class the decoder chose; the getters alone could agree on an event of
  // another class.
  auto typed = std::dynamic_pointer_cast<Event>(decoded);
  ASSERT_TRUE(typed) << "decoded into another class";
  EXPECT_EQ(typed->TaskId(), -7);
  EXPECT_EQ(typed->RuntimeTaskId(), LLONG_MAX);
  EXPECT_EQ(typed->EventTypeId(), static_cast<std::uint64_t>(id));
  EXPECT_EQ(typed->GetType(), id);
  EXPECT_EQ(typed->GetData(), Data());
}

TEST(EventCodecTest, EveryEventRoundTripsIntoItsOwnClass) {
#define ROUND_TRIP_(id, name, suffix, payload) ExpectRoundTrip<EventTypeEnum::et##suffix>(name);
  HALVGARD_EVENT_TABLE(ROUND_TRIP_)
#undef ROUND_TRIP_
}

TEST(EventCodecTest, SharedPayloadsStillBuildTheirOwnClasses) {
  const Bytes payload = PayloadBytes(Vigil::QS::Events::QSObject(5, L"f"));
  auto as_5224 = Decode(Join(Envelope(1, 2, 5224), payload));
  auto as_5223 = Decode(Join(Envelope(1, 2, 5223), payload));
  EXPECT_TRUE(std::dynamic_pointer_cast<EventOf<EventTypeEnum::etFalseDetect>::type>(as_5224));
  EXPECT_TRUE(std::dynamic_pointer_cast<EventOf<EventTypeEnum::etObjectCurable>::type>(as_5223));
  // Shows that the two classes really differ: were they one type, the two checks above would pass
  // whichever builder ran.
  EXPECT_FALSE(std::dynamic_pointer_cast<EventOf<EventTypeEnum::etObjectCurable>::type>(as_5224));
}

TEST(EventCodecTest, InputsThatAreNoEventGiveNothing) {
  const Bytes payload = PayloadBytes(Loom::Events::Settings::NothingToUpdateEventData());
  struct Case {
    const char* name;
    BytesPtr bytes;
  };
  // The 84-byte envelope alone stops at the split. One byte more passes the split and fails later,
  // when that single byte is parsed as a container.
  std::vector<Case> cases = {
      {"no vector", nullptr},
      {"empty", std::make_shared<Bytes>()},
      {"one byte", std::make_shared<Bytes>(1, 0)},
      {"an envelope alone", std::make_shared<Bytes>(Envelope(1, 2, 2054))},
      {"an envelope and one byte", Join(Envelope(1, 2, 2054), Bytes(1, 0))},
      {"an envelope of version 1.0", Join(Envelope(1, 2, 2054, 1, 0), payload)},
      {"a payload that is no container", Join(Envelope(1, 2, 2054), Bytes(40, 0xff))},
      {"an envelope that is no container", Join(Bytes(84, 0xff), payload)},
  };
  // The payload is valid here, so only the identifier can cause the refusal. (1LL << 32) + 2 is
  // 4294967298, which would turn into 2 if the decoder compared just 32 bits.
  for (long long id : {0LL, 1LL, 12LL, 2048LL, 2066LL, 5120LL, 5131LL, 5220LL, 5227LL, 6144LL,
                       6149LL, 7168LL, 7172LL, 7268LL, 7271LL, (1LL << 32) + 2, -1LL, -2054LL}) {
    cases.push_back({"identifier outside the table", Join(Envelope(1, 2, id), payload)});
  }
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    Events::EventPtr event;
    // If Decode threw, event would stay empty and the check below would still pass; this line is
    // the one that tells an exception from an empty result.
    EXPECT_NO_THROW(event = Decode(k.bytes));
    EXPECT_FALSE(event);
  }
}

TEST(EventCodecTest, OtherMajorVersionsThrow) {
  const Bytes payload = PayloadBytes(Loom::Events::Settings::NothingToUpdateEventData());
  EXPECT_THROW(Decode(Join(Envelope(1, 2, 2054, 2, 1), payload)), fs::IncompatibleVersionError);
  // A lower major version is refused like a higher one. In the next check the envelope is valid,
  // so the exception has to come from reading the payload.
  EXPECT_THROW(Decode(Join(Envelope(1, 2, 2054, 0, 5), payload)), fs::IncompatibleVersionError);
  EXPECT_THROW(
      Decode(Join(Envelope(1, 2, 2054),
                  PayloadBytes(Loom::Events::Settings::NothingToUpdateEventData(), 2))),
      fs::IncompatibleVersionError);
}

// A number outside an enumeration's table is refused with the enumeration's
// own error, which names the enumeration and carries the number; the numbers
// are those a campaign fed the decoder.
TEST(EventCodecTest, UnlistedEnumerationNumbersRaiseTheEnumerationError) {
  for (int state : {7424, 3598, 1073741824, 486539264, -1, 10}) {
    SCOPED_TRACE(state);
    auto payload = Loom::protocol::create_container();
    Loom::protocol::def_serialize(Loom::Events::Settings::TaskStateEventData(), payload);
    // Overwrites one entry of an otherwise valid payload, so that the error can come only from
    // this number.
    payload->Set(fs::Tag(2, L"PrevTaskState"), state);
    Bytes bytes;
    ASSERT_TRUE(BinSerializer::ToBinary(payload, bytes));
    try {
      Decode(Join(Envelope(1, 2, 6146), bytes));
      // Reached only when nothing was thrown; without it a decoder that accepted the number would
      // pass the test.
      ADD_FAILURE() << "decoded";
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      EXPECT_EQ(e.GetEnumName(), "TaskState");
      EXPECT_EQ(e.GetItemId(), state);
    }
  }
}

TEST(EventCodecTest, TrailingBytesAreIgnoredButKept) {
  Bytes whole = Envelope(3, 4, 2054);
  const Bytes payload = PayloadBytes(Loom::Events::Settings::NothingToUpdateEventData());
  whole.insert(whole.end(), payload.begin(), payload.end());
  // The envelope has a fixed length, so the three extra bytes fall into the payload half: Data()
  // must return them, while decoding must succeed in spite of them.
  whole.insert(whole.end(), {1, 2, 3});
  auto bytes = std::make_shared<Bytes>(whole);

  EventBinContainer split(bytes);
  EXPECT_EQ(split.BaseData()->size(), 84u);
  EXPECT_EQ(*split.Data(), whole);
  EXPECT_NE(split.BaseData(), bytes) << "never shares the input";

  auto event = Decode(bytes);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->TaskId(), 3);
  EXPECT_EQ(event->EventTypeId(), 2054u);

  EXPECT_FALSE(EventBinContainer(std::make_shared<Bytes>(84, 0)).Data());
}

TEST(EventCodecTest, StoredIdentifierAndClassIdentifierAreKeptApart) {
  using Applied = EventOf<EventTypeEnum::etAVBasesAppliedEvent>::type;
  // 4294967301, a value that does not fit in 32 bits. It must survive in the event and in the
  // written envelope, while GetType() goes on naming the class.
  const std::uint64_t big = (1ULL << 32) + 5;
  auto event = std::make_shared<Applied>(1, 2, big, Loom::Events::Settings::AVBasesAppliedEventData());
  EXPECT_EQ(event->EventTypeId(), big);
  EXPECT_EQ(event->GetType(), EventTypeEnum::etAVBasesAppliedEvent);
  auto containers = event->Serialize();
  ASSERT_TRUE(containers && containers->BaseData() && containers->EventData());
  ProtocolEventBase envelope;
  Loom::protocol::def_deserialize(envelope, containers->BaseData());
  EXPECT_EQ(envelope.EventTypeId, static_cast<long long>(big));
  // The extra parentheses keep the macro from taking the comma between the template arguments as
  // one between its own.
  EXPECT_FALSE((DeserializeEvent<ProtocolEventBase, fs::Container>(nullptr)));
  EXPECT_FALSE((SerializeEvent<Events::Event, Bytes>(nullptr)));
  EXPECT_FALSE((SerializeEvent<EventContainer, EventBinContainer>(nullptr)));
}

}  // namespace
}  // namespace EventManagerIface
