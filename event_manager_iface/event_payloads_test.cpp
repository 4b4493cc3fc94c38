/*
 * Checks that event payloads survive serialization and that their wire bytes, version rule and
 * enumeration checks stay as they are. Most tests take one path: a payload goes through ToWire
 * into a container, the test may alter one entry there, and FromWire either gives back an equal
 * value or throws. The typed tests draw their values from the Sample specializations, while the
 * event table macro drives a plainer round trip over its rows, framework payloads included.
 * Separate tests pin exact bytes in hex and the XML output form, which shows enumerations by name
 * and carries no version.
 */
#include "event_manager_iface/event_payloads.h"

#include <string>
#include <type_traits>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/checked_file_strategy.h"
#include "common_files/exception.h"
#include "common_files/testing/hex.h"
#include "common_files/testing/locale.h"
#include "fabric/serialization/binary_container.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/xml_container.h"

namespace event_payloads_test {
namespace {

namespace fs = fabric::Serialization;
using Output = Loom::Settings::CheckedFileSerializationStrategy;
using CommonFiles::testing::ToHex;
using Loom::protocol::testing::WireBytes;
using Loom::Settings::DangerLevel;
using Loom::Settings::VerdictType;
using namespace Vigil::Events;
namespace Q = Vigil::Quarantine::Server::Events;
namespace QS = Vigil::QS::Events;
namespace ES = Vigil::EventStorage::Events;
using Vigil::Events::EventStorage::RotateReason;
using Vigil::Events::Quarantine::ObjectType;

// Starts from a default T and lets def_deserialize fill it, so T must be default constructible.
// Errors pass through to the caller, and the half-read value is lost with them; a test that has to
// look at the value after a failure calls def_deserialize itself.
template <class T>
T FromWire(const fs::ConstContainerPtr& c) {
  T value;
  Loom::protocol::def_deserialize(value, c);
  return value;
}

// The container comes back mutable and already holds the version entry, so a test can overwrite
// one tag, or the version, before reading it back. Each call builds a new container, so such edits
// do not leak into another case.
template <class T>
fs::ContainerPtr ToWire(const T& value) {
  auto c = Loom::protocol::create_container();
  Loom::protocol::def_serialize(value, c);
  return c;
}

// ---- Every payload of the table ------------------------------------------------
//
// Sample() differs from the default in every field, so a round trip that drops
// or swaps a field shows.

const ObjectProcessingData kObject(L"/home/u/\u00e9.bin", ObjectProcessedSource::RemoteNfsFile,
                                   "host", 1000, 0);
// Used as a payload of its own and as the nested record of the other QS samples. The id 42 differs
// from the default, which has all 64 bits set.
const QS::QSObject kQSObject(42, L"/var/q/42");

// Declared without a body: a type put in Payloads with no specialization below does not build,
// instead of being tested with a meaningless value.
template <class T>
T Sample();
// Sample takes no argument, so the compiler matches each specialization to its T by the return
// type alone. The specializations have to stand before the typed tests that use them.
template <>
PackedObjectDetectedEventData Sample() { return {kObject, L"inner", L"UPX"}; }
template <>
ThreatDetectedEventData Sample() {
  return {kObject, L"inner", L"EICAR", VerdictType::Virware, DangerLevel::High,
          DetectCertainty::Suspicion};
}
template <>
ObjectProcessedEventData Sample() { return {kObject, L"o", ObjectProcessedReason::ObjectClean}; }
template <>
ObjectNotProcessedEventData Sample() {
  return {kObject, L"o", ObjectNotProcessedReason::ExcludedByExcludeThreats};
}
template <>
ObjectProcessingErrorEventData Sample() {
  return {kObject, L"o", ObjectProcessingErrorReason::ObjectCantBeDeleted};
}
template <>
ObjectDisinfectedEventData Sample() { return {kObject, L"o"}; }
// Two values where its neighbours have three: this payload has no object name, so its reason sits
// at tag 2 and not 3.
template <>
ObjectNotDisinfectedEventData Sample() {
  return {kObject, ObjectNotDisinfectedReason::ObjectNotCurable};
}
// The type is spelled out here, which works whether or not the one-argument constructor is
// explicit; a braced return would need a non-explicit one.
template <>
ObjectDeletedEventData Sample() { return ObjectDeletedEventData(kObject); }
template <>
ObjectBlockedEventData Sample() { return ObjectBlockedEventData(kObject); }
template <>
ObjectActionsCompletedEventData Sample() {
  return {kObject, ObjectActionsCompletedReason::AllActionsFailed};
}
template <>
OASTaskErrorEventData Sample() { return {OASTaskErrorReason::InterceptorNotFound, L"no module"}; }
template <>
ODSTaskErrorEventData Sample() { return {ODSTaskErrorReason::IncorrectPath, L"/nope"}; }
// The plain numbers 1, 2, 3 and 5 all differ, so two numeric fields exchanged on the way would
// make the comparison fail.
template <>
Q::AddObject Sample() {
  return {1, 2, 3, L"f", ObjectType::Corrupted, DangerLevel::Info, VerdictType::Virware,
          DetectCertainty::Suspicion, 5};
}
// Both numbers need more than 32 bits. Cut to 32 bits, 1ULL << 40 would become 0 and ~0ULL would
// become 0xffffffff, so a narrowed field fails the round trip.
template <>
Q::Object Sample() { return {~0ULL, L"f", ObjectType::PasswordProtected, 1ULL << 40}; }
template <>
Q::SizeLimitReachedInfo Sample() { return {L"big", 7}; }
template <>
Q::SoftSizeLimitExceededInfo Sample() { return {3, 2, 1}; }
template <>
Q::AddFailedInfo Sample() { return {9, L"f", L"disk full"}; }
template <>
QS::ThreatDetected Sample() {
  return {kQSObject, ObjectType::Infected, "EICAR;X", VerdictType::Malware, DangerLevel::Medium,
          DetectCertainty::Sure};
}
template <>
QS::ObjectProcessingError Sample() { return {kQSObject, ObjectProcessingErrorReason::AccessDenied}; }
template <>
QS::QSObject Sample() { return kQSObject; }
// The first date is negative, so the sample also covers the sign of the date fields; the second is
// an ordinary positive one.
template <>
ES::EventsMoved Sample() { return {"/var/old.db", -5, 1700000000, RotateReason::Date}; }
template <>
ES::EventsErased Sample() { return {-1, 2, RotateReason::Size}; }

// Holds no state of its own; the type under test reaches the test bodies as TypeParam.
template <class T>
class ProductPayloadTest : public CommonFiles::testing::Utf8LocaleTest {};

// The product payloads of the event table, in its order (payloads shared by
// several rows appear once).
using Payloads = ::testing::Types<
    PackedObjectDetectedEventData, ThreatDetectedEventData, ObjectProcessedEventData,
    ObjectNotProcessedEventData, ObjectProcessingErrorEventData, ObjectDisinfectedEventData,
    ObjectNotDisinfectedEventData, ObjectDeletedEventData, ObjectBlockedEventData,
    ObjectActionsCompletedEventData, OASTaskErrorEventData, ODSTaskErrorEventData, Q::AddObject,
    Q::Object, Q::SizeLimitReachedInfo, Q::SoftSizeLimitExceededInfo, Q::AddFailedInfo,
    QS::ThreatDetected, QS::ObjectProcessingError, QS::QSObject, ES::EventsMoved,
    ES::EventsErased>;
// Has to follow the Payloads list and precede the first TYPED_TEST. GoogleTest numbers the
// instances by position, so a failure in ProductPayloadTest/1 concerns ThreatDetectedEventData,
// and inserting a type shifts the numbers after it.
TYPED_TEST_SUITE(ProductPayloadTest, Payloads);

// Every row's payload, framework ones included, goes on the wire and back.
template <class T>
void ExpectDefaultRoundTrip(const char* name) {
  // All rows run inside one test and expand on one source line, so this trace is what tells which
  // row failed.
  SCOPED_TRACE(name);
  EXPECT_EQ(FromWire<T>(ToWire(T())), T());
}

// The table itself generates the calls, so a new row is covered without touching this test,
// provided its payload can be default constructed, compared and serialized. Only default values
// are used, so a dropped field would not show here; the typed tests with Sample cover that.
TEST(EventTablePayloadTest, EveryRowsPayloadRoundTrips) {
#define ROUND_TRIP_(id, name, suffix, payload) ExpectDefaultRoundTrip<payload>(name);
  HALVGARD_EVENT_TABLE(ROUND_TRIP_)
#undef ROUND_TRIP_
}

TYPED_TEST(ProductPayloadTest, WireRoundTripCopiesAndOutput) {
  const TypeParam sample = Sample<TypeParam>();
  // Guards the checks that follow: if the sample equalled the default, a serializer that wrote
  // nothing could still pass the round trip.
  EXPECT_FALSE(sample == TypeParam());
  EXPECT_EQ(FromWire<TypeParam>(ToWire(sample)), sample);
  EXPECT_EQ(FromWire<TypeParam>(ToWire(TypeParam())), TypeParam());
  TypeParam assigned;
  // Assigns over an existing default object, so operator= is exercised and not the copy
  // constructor.
  assigned = sample;
  EXPECT_EQ(assigned, sample);

  // Output carries no version at any level; defaults can always be shown.
  auto xml = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(sample, *xml);
  EXPECT_FALSE(xml->Exists(fs::kVersionTag));
  // Payloads that wrap a record keep it under tag 1 as Object; the others skip this step. The
  // nested record writes its own version on the wire, so its absence in the output needs its own
  // check.
  if (xml->Exists(fs::Tag(1, L"Object"))) {
    EXPECT_FALSE(xml->GetContainer(fs::Tag(1, L"Object"))->Exists(fs::kVersionTag));
  }
  // The temporary pointer returned by CreateContainer lives until the end of the full expression,
  // so the dereferenced container outlasts the call.
  EXPECT_NO_THROW(Serialize<Output>(TypeParam(), *fs::ExpatXml::CreateContainer("root")));
}

TYPED_TEST(ProductPayloadTest, OnlyMajorVersionOneIsRead) {
  struct Case {
    unsigned short major_number, minor_number;
    bool accepted;
  };
  // The minor number does not matter: 1.3 is read like 1.0, while 0.9 is refused like 0.0. A major
  // number is refused on both sides of 1.
  for (const Case& k : {Case{1, 0, true}, Case{1, 3, true}, Case{0, 0, false},
                        Case{0, 9, false}, Case{2, 0, false}}) {
    SCOPED_TRACE(std::to_string(k.major_number) + "." + std::to_string(k.minor_number));
    auto c = ToWire(Sample<TypeParam>());
    // Replaces the version that ToWire wrote; the fields stay valid, so the version alone decides
    // the result.
    c->Set(fs::kVersionTag, fs::version_t(k.major_number, k.minor_number));
    TypeParam read;
    if (k.accepted) {
      EXPECT_EQ(FromWire<TypeParam>(c), Sample<TypeParam>());
    } else {
      // Deserializes straight into read rather than through FromWire, so that the object is still
      // there to compare after the exception.
      EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);
      EXPECT_EQ(read, TypeParam()) << "nothing is read before the version";
    }
  }
  auto bare = Loom::protocol::create_container();
  Serialize<Loom::protocol::ProtocolSerializationStrategy>(Sample<TypeParam>(), *bare);
  // Without its version entry a payload is not read.
  auto no_version = Loom::protocol::create_container();
  // A container with an entry but no version. The failure is an element access error, not
  // IncompatibleVersionError: a missing version and a wrong one are told apart.
  no_version->Set(fs::Tag(1, L"x"), 1);
  TypeParam read;
  EXPECT_THROW(Loom::protocol::def_deserialize(read, no_version), fs::ContainerElementAccessError);
}

// ---- Wire forms -------------------------------------------------------------------
//
// A container body is count:u64 and its entries in ascending tag order, each
// tag:u32 type:u32 value (5 int, 8 unsigned long long, 9 string n:u64 + n bytes,
// 10 wide string n:u64 + n x u32, 13 array, 14 container). The version 1.0
// always comes last.
constexpr const char* kVersion10 =
    "0000ff00" "0000000d" "0000000000000002" "00000004" "0001" "00000004" "0000";

// EXPECT_TRUE and not ASSERT_TRUE, because a fatal assertion cannot be used in a function that
// returns a value. If GetBinary fails, the byte comparison still runs after the failure is
// recorded.
std::string Hex(const fs::ContainerPtr& c) {
  std::vector<unsigned char> bytes;
  EXPECT_TRUE(c->GetBinary(bytes, false));
  return ToHex(bytes);
}

// The count is 8: seven fields and the version. Both ids default to -1, a signed int, hence
// ffffffff, while the source is 0 and the strings have length 0. The leading std::string makes the
// + signs join strings, since two literals cannot be added.
const std::string kDefaultObject = std::string("0000000000000008") +
                                   "00000001" "0000000a" "0000000000000000" +  // FileName
                                   "00000002" "00000005" "00000000" +          // ObjectSource
                                   "00000003" "00000009" "0000000000000000" +  // AccessHost
                                   "00000004" "00000009" "0000000000000000" +  // AccessUser
                                   "00000005" "00000005" "ffffffff" +          // AccessUserId
                                   "00000006" "00000009" "0000000000000000" +  // FileOwner
                                   "00000007" "00000005" "ffffffff" +          // FileOwnerId
                                   kVersion10;

// A round trip cannot notice a tag or type number changed in both reading and writing; comparing
// with fixed bytes does.
TEST(ProductPayloadWireTest, ByteExactForms) {
  struct Case {
    const char* name;
    std::string hex, expected;
  };
  // In the threat case the count 7 is the record, two strings, three enumerations and the version.
  // The nested record brings its own count and version, so kVersion10 occurs twice. In the QS case
  // Backup, Adware, Low and Warning appear as 2, 3, 3 and 2. The signed dates of EventsMoved have
  // type 7, unlike the unsigned ids with type 8, and -1 is written as sixteen f digits.
  const Case cases[] = {
      {"the default object record", Hex(ToWire(ObjectProcessingData())), kDefaultObject},
      {"a threat: the record nested with its own version, enumerations as numbers",
       Hex(ToWire(ThreatDetectedEventData())),
       std::string("0000000000000007") + "00000001" "0000000e" + kDefaultObject +
           "00000002" "0000000a" "0000000000000000" + "00000003" "0000000a" "0000000000000000" +
           "00000004" "00000005" "00000000" + "00000005" "00000005" "00000000" +
           "00000006" "00000005" "00000000" + kVersion10},
      {"not disinfected: the reason at tag 2, no object name",
       Hex(ToWire(ObjectNotDisinfectedEventData(ObjectProcessingData(),
                                                ObjectNotDisinfectedReason::ExcludedByTime))),
       std::string("0000000000000003") + "00000001" "0000000e" + kDefaultObject +
           "00000002" "00000005" "00000009" + kVersion10},
      {"deleted: the record alone", Hex(ToWire(ObjectDeletedEventData())),
       std::string("0000000000000002") + "00000001" "0000000e" + kDefaultObject + kVersion10},
      {"the quarantine scan object: all 64 bits set by default", Hex(ToWire(QS::QSObject())),
       std::string("0000000000000003") + "00000001" "00000008" "ffffffffffffffff" +
           "00000002" "0000000a" "0000000000000000" + kVersion10},
      {"threat names as a narrow string at tag 2, the original type at tag 3",
       Hex(ToWire(QS::ThreatDetected(QS::QSObject(1, L""), ObjectType::Backup, "ab",
                                     VerdictType::Adware, DangerLevel::Low,
                                     DetectCertainty::Warning))),
       std::string("0000000000000007") + "00000001" "0000000e" "0000000000000003" +
           "00000001" "00000008" "0000000000000001" + "00000002" "0000000a" "0000000000000000" +
           kVersion10 + "00000002" "00000009" "0000000000000002" "6162" +
           "00000003" "00000005" "00000002" + "00000004" "00000005" "00000003" +
           "00000005" "00000005" "00000003" + "00000006" "00000005" "00000002" + kVersion10},
      {"moved events: the path narrow, signed dates",
       Hex(ToWire(ES::EventsMoved("/a", -1, 2, RotateReason::Manual))),
       std::string("0000000000000005") + "00000001" "00000009" "0000000000000002" "2f61" +
           "00000002" "00000007" "ffffffffffffffff" + "00000003" "00000007" "0000000000000002" +
           "00000004" "00000005" "00000001" + kVersion10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    EXPECT_EQ(k.hex, k.expected);
  }
  // The five-argument record leaves both user names empty.
  const ObjectProcessingData named(L"f", ObjectProcessedSource::LocalFile, "h", 0, 0);
  EXPECT_EQ(named.AccessUser, "");
  EXPECT_EQ(named.FileOwner, "");
  ObjectProcessingData other = named;
  // AccessUser is not set by the five-argument constructor, yet equality has to see it; otherwise
  // the round-trip tests would miss its loss.
  other.AccessUser = "root";
  EXPECT_FALSE(other == named);
}

TEST(ProductPayloadWireTest, NestedRecordIsVersionCheckedOnItsOwn) {
  auto threat = ToWire(Sample<ThreatDetectedEventData>());
  // Works only because GetContainer gives access to the nested container itself: Set changes what
  // the outer one holds. The outer version stays 1.0, so the exception can come only from the
  // nested check.
  threat->GetContainer(fs::Tag(1, L"Object"))->Set(fs::kVersionTag, fs::version_t(2, 0));
  ThreatDetectedEventData read;
  EXPECT_THROW(Loom::protocol::def_deserialize(read, threat), fs::IncompatibleVersionError);

  auto qs = ToWire(Sample<QS::ThreatDetected>());
  qs->GetContainer(fs::Tag(1, L"Object"))->Set(fs::kVersionTag, fs::version_t(2, 0));
  QS::ThreatDetected qs_read;
  EXPECT_THROW(Loom::protocol::def_deserialize(qs_read, qs), fs::IncompatibleVersionError);

  // A wide string where the narrow threat names belong is refused.
  auto wide = ToWire(Sample<QS::ThreatDetected>());
  // Replaces the entry of type 9 by one of type 10 under the same tag. The reader does not convert
  // between the two, so changing the field's string type breaks compatibility with existing
  // senders.
  wide->Set(fs::Tag(2, L"ThreatNames"), std::wstring(L"x"));
  EXPECT_THROW(Loom::protocol::def_deserialize(qs_read, wide), fs::ContainerElementAccessError);
}

TEST(ProductPayloadWireTest, UnlistedNumbersNameTheirEnumeration) {
  struct Case {
    const char* enum_name;
    int number;
    fs::ContainerPtr container;
    fs::Tag tag;
    // A plain function pointer lets rows of different payload types share one table; the lambdas
    // convert to it because they capture nothing.
    void (*read)(const fs::ConstContainerPtr&);
  };
  auto object_source = ToWire(Sample<ThreatDetectedEventData>());
  const Case cases[] = {
      {"ObjectProcessedSource", 4, ToWire(Sample<ObjectDeletedEventData>()), fs::Tag(2, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<ObjectDeletedEventData>(c); }},
      {"ObjectNotProcessedReason", 3, ToWire(Sample<ObjectNotProcessedEventData>()),
       fs::Tag(3, L""), [](const fs::ConstContainerPtr& c) { FromWire<ObjectNotProcessedEventData>(c); }},
      {"ObjectActionsCompletedReason", 3, ToWire(Sample<ObjectActionsCompletedEventData>()),
       fs::Tag(2, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<ObjectActionsCompletedEventData>(c); }},
      {"ODSTaskErrorReason", 2, ToWire(Sample<ODSTaskErrorEventData>()), fs::Tag(1, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<ODSTaskErrorEventData>(c); }},
      {"OASTaskErrorReason", 5, ToWire(Sample<OASTaskErrorEventData>()), fs::Tag(1, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<OASTaskErrorEventData>(c); }},
      {"ObjectType", 0, ToWire(Sample<Q::Object>()), fs::Tag(3, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<Q::Object>(c); }},
      {"ObjectType", 9, ToWire(Sample<Q::AddObject>()), fs::Tag(5, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<Q::AddObject>(c); }},
      {"ObjectType", 9, ToWire(Sample<QS::ThreatDetected>()), fs::Tag(3, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<QS::ThreatDetected>(c); }},
      {"RotateReason", 0, ToWire(Sample<ES::EventsErased>()), fs::Tag(3, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<ES::EventsErased>(c); }},
      {"RotateReason", 4, ToWire(Sample<ES::EventsMoved>()), fs::Tag(4, L""),
       [](const fs::ConstContainerPtr& c) { FromWire<ES::EventsMoved>(c); }},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(std::string(k.enum_name) + " " + std::to_string(k.number));
    fs::ContainerPtr target = k.container;
    // The source is a field of the nested record, so the number is put there, while k.read below
    // still gets the outer container.
    if (std::string(k.enum_name) == "ObjectProcessedSource")
      target = target->GetContainer(fs::Tag(1, L"Object"));
    // The number is stored as an int, the type enumerations have on the wire, so it is the value
    // that is refused and not the entry's type.
    target->Set(k.tag, k.number);
    try {
      k.read(k.container);
      // Reached only when the read did not throw; without it a reader that accepts the number
      // would pass unnoticed.
      ADD_FAILURE() << "read an unlisted number";
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      // The error has to carry both the number and the enumeration's name. ObjectType and
      // RotateReason are tried with numbers below and above their lists: 0 and 9, 0 and 4.
      EXPECT_EQ(e.GetItemId(), k.number);
      EXPECT_EQ(e.GetEnumName(), k.enum_name);
    }
  }
  // The same number means different reasons in the two task error tables.
  auto two = ToWire(OASTaskErrorEventData(OASTaskErrorReason::IncorrectGroup, L""));
  EXPECT_EQ(FromWire<OASTaskErrorEventData>(two).Error.Get().GetValueStr(),
            std::string("IncorrectGroup"));
  // Both payloads keep Error at tag 1 and the container does not say which payload it holds, so
  // only the enumeration check stops one from being read as the other.
  EXPECT_THROW(FromWire<ODSTaskErrorEventData>(two), CommonFiles::Util::ItemToStringEnumError);
}

// A plain TEST despite the shared suite name: it runs once, not per payload type, and without the
// fixture above.
TEST(ProductPayloadTest, ConstructorsCheckEnumerationsInFieldOrder) {
  try {
    // Two cast numbers are passed at once, 0 for the object type and 7 for the verdict. The error
    // must name ObjectType, the earlier field, so reordering the checks would fail here.
    QS::ThreatDetected(kQSObject, ObjectType::Type(0), "x", VerdictType::Type(7),
                       DangerLevel::Unknown, DetectCertainty::Sure);
    ADD_FAILURE();
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    EXPECT_EQ(e.GetEnumName(), "ObjectType");
  }
  EXPECT_NO_THROW(QS::ThreatDetected(kQSObject, ObjectType::Corrupted, "x", VerdictType::Virware,
                                     DangerLevel::Info, DetectCertainty::Suspicion));
  // Together with the 10 below this marks the upper end of the list: 9 is accepted, 10 refused.
  EXPECT_NO_THROW(QS::ObjectProcessingError(kQSObject, ObjectProcessingErrorReason::Type(9)));
  try {
    QS::ObjectProcessingError(kQSObject, ObjectProcessingErrorReason::Type(10));
    ADD_FAILURE();
  } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
    EXPECT_EQ(e.GetEnumName(), "ObjectProcessingErrorReason");
  }
  // Zero dates raise no complaint elsewhere; here the reason 0 is what is refused, as it is when
  // read from the wire.
  EXPECT_THROW(ES::EventsErased(0, 0, RotateReason::Type(0)),
               CommonFiles::Util::ItemToStringEnumError);
}

class ProductPayloadOutputTest : public CommonFiles::testing::Utf8LocaleTest {};

TEST_F(ProductPayloadOutputTest, EnumerationsByName) {
  auto xml = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(ThreatDetectedEventData(), *xml);
  std::string text;
  // The same defaults that go on the wire as the int 0 are read here as text: verdict 0 is
  // Undefined, danger level 0 and certainty 0 are both Unknown.
  xml->Get(fs::Tag(4, L"VerdictType"), text);
  EXPECT_EQ(text, "Undefined");
  xml->Get(fs::Tag(5, L"DangerLevel"), text);
  EXPECT_EQ(text, "Unknown");
  xml->Get(fs::Tag(6, L"DetectCertainty"), text);
  EXPECT_EQ(text, "Unknown");

  struct Case {
    fs::ContainerPtr c;
    fs::Tag tag;
    const char* expected;
  };
  auto ods = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(ODSTaskErrorEventData(ODSTaskErrorReason::IncorrectPath, L""), *ods);
  auto oas = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(OASTaskErrorEventData(OASTaskErrorReason::IncorrectUser, L""), *oas);
  auto object = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(Q::Object(1, L"f", ObjectType::Infected, 2), *object);
  auto erased = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(ES::EventsErased(1, 2, RotateReason::Size), *erased);
  auto qs_error = fs::ExpatXml::CreateContainer("root");
  Serialize<Output>(QS::ObjectProcessingError(), *qs_error);
  // Covers one enumeration from each remaining payload group. The last container comes from a
  // default-constructed QS::ObjectProcessingError, so it also fixes that the default reason has a
  // name to show.
  for (const Case& k : {Case{ods, fs::Tag(1, L"Error"), "IncorrectPath"},
                        Case{oas, fs::Tag(1, L"Error"), "IncorrectUser"},
                        Case{object, fs::Tag(3, L"Type"), "Infected"},
                        Case{erased, fs::Tag(3, L"Reason"), "Size"},
                        Case{qs_error, fs::Tag(2, L"Reason"), "Unknown"}}) {
    SCOPED_TRACE(k.expected);
    std::string name;
    k.c->Get(k.tag, name);
    EXPECT_EQ(name, k.expected);
    EXPECT_FALSE(k.c->Exists(fs::kVersionTag));
  }
}

}  // namespace
}  // namespace event_payloads_test
