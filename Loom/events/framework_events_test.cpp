/*
 * Checks that the event payloads keep their exact wire bytes, their readable output and their
 * behaviour as values. The typed suite takes a filled value from Sample(), writes it with
 * WireBytes, reads it back with FromWire and compares, which shows only that writer and reader
 * agree with each other. The wire tests therefore pin bytes spelled out in hex, and alter
 * containers to see which versions, tags and enumeration numbers the reader turns down. The output
 * tests compare whole XML and INI texts. A changed field, tag or default has to be followed up
 * both in Sample() and in the expected texts.
 */
#include "Loom/events/framework_events.h"

#include <string>
#include <tuple>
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
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/xml_container.h"

namespace Loom::Events::Settings {
namespace {

namespace fs = fabric::Serialization;
using Wire = Loom::protocol::ProtocolSerializationStrategy;
using Output = Loom::Settings::CheckedFileSerializationStrategy;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;
namespace Update = Loom::Update;
using CommonFiles::testing::ToHex;
using Loom::protocol::testing::WireBytes;

// Reads a payload from wire bytes, as the event protocol does.
template <class T>
T FromWire(const std::vector<unsigned char>& bytes) {
  // Parsing starts from the raw bytes, so nothing held by the container that wrote them can help
  // the reader.
  auto c = fs::StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
  EXPECT_TRUE(c);
  // Starts from the defaults: a field the reader skipped would keep its default and then differ
  // from a sample holding another value there.
  T value;
  Loom::protocol::def_deserialize(value, c);
  return value;
}

// Output texts pass through LC_CTYPE; cases that write them run under a UTF-8
// locale and put the previous one back.
using CommonFiles::testing::Utf8LocaleTest;

// ---- Every payload ----------------------------------------------------------
//
// Sample() gives a value whose every field differs from the default, so a
// round trip that dropped or swapped a field would show.

template <class T>
T Sample();
// The compiler deduces which Sample is specialized from the return type. The primary template has
// no body, so a type added to Payloads without a specialization in this block does not build.
template <>
AVBasesAttachedEventData Sample() { return {1700000000, 42}; }
template <>
AVBasesAreOutOfDateEventData Sample() { return AVBasesAreOutOfDateEventData(8); }
// No constructor taking the day count is declared for this payload, unlike the out-of-date one
// above, so the field is set after default construction.
template <>
AVBasesAreTotallyOutOfDateEventData Sample() {
  AVBasesAreTotallyOutOfDateEventData v;
  v.DaysPassed = 400;
  return v;
}
template <>
AVBasesIntegrityCheckOKEventData Sample() { return {}; }
template <>
AVBasesIntegrityCheckFailedEventData Sample() {
  // The reason's table holds one value: the default is all there is.
  return {};
}
template <>
AVBasesRollbackCompletedEventData Sample() { return {}; }
// The default reason has number 0, so a reason with another number is needed for the sample to
// differ from a fresh value.
template <>
AVBasesRollbackErrorEventData Sample() {
  AVBasesRollbackErrorEventData v;
  v.RollbackReason = Update::AVBasesRollbackErrorReason::IOError;
  return v;
}
template <>
AVBasesAppliedEventData Sample() { return {}; }
// The last character of the address lies outside ASCII. It checks that wide characters survive the
// wire, and it is why writing this sample as XML depends on the locale.
template <>
UpdateSourceData Sample() { return {L"http://upd.example/\u00e9", Update::UpdateSource::Zerhold}; }
template <>
UpdateSourceSelectedEventData Sample() {
  return UpdateSourceSelectedEventData(Sample<UpdateSourceData>());
}
// Both parts differ from their defaults, the nested source by reusing its own sample, so losing
// either level shows up.
template <>
UpdateSourceNotSelectedEventData Sample() {
  return {Sample<UpdateSourceData>(), Update::UpdateSourceNotSelectedReason::ZRServerError};
}
template <>
NothingToUpdateEventData Sample() { return {}; }
template <>
ModuleDownloadedEventData Sample() { return ModuleDownloadedEventData(L"bases/av.kdc"); }
template <>
ModuleRetranslatedEventData Sample() { return ModuleRetranslatedEventData(L"bases/r.kdc"); }
template <>
ModuleNotDownloadedEventData Sample() {
  return {L"m1", Update::ModuleNotDownloadedReason::IOError};
}
template <>
ModuleNotRetranslatedEventData Sample() {
  return {L"m2", Update::ModuleNotRetranslatedReason::FileOperError};
}
template <>
UpdateErrorEventData Sample() { return {L"m3", Update::UpdateErrorReason::IOError}; }
template <>
RetranslationErrorEventData Sample() { return {L"m4", Update::UpdateErrorReason::ServerBusy}; }
// Negative and too large for 32 bits: cut to 32 bits it would come back as -705032704, so the
// round trip checks both the width and the sign of the identifier.
template <>
TaskSettingsChangedEventData Sample() { return TaskSettingsChangedEventData(-5000000000LL); }
// The arguments are reason, previous state, new state, so TaskState becomes Started and
// PrevTaskState Starting. They differ from each other as well as from Stopped, so a reader that
// mixed up tags 1 and 2 would be noticed.
template <>
TaskStateEventData Sample() {
  return {TaskStateReason::Scheduler, TaskState::Starting, TaskState::Started};
}
// A negative value checks that the signed field keeps its sign; -1 travels as ffffffff.
template <>
ApplicationStartedEventData Sample() {
  ApplicationStartedEventData v;
  v.Unused = -1;
  return v;
}
template <>
ApplicationShutdownEventData Sample() {
  ApplicationShutdownEventData v;
  v.Unused = 7;
  return v;
}
template <>
ApplicationSettingsChangedEventData Sample() { return {}; }

// Takes the UTF-8 locale from its base because the typed test also writes XML, and the samples
// holding an UpdateSourceData contain a non-ASCII character.
template <class T>
class EveryPayloadTest : public Utf8LocaleTest {};

using Payloads = ::testing::Types<
    AVBasesAttachedEventData, AVBasesAreOutOfDateEventData, AVBasesAreTotallyOutOfDateEventData,
    AVBasesIntegrityCheckOKEventData, AVBasesIntegrityCheckFailedEventData,
    AVBasesRollbackCompletedEventData, AVBasesRollbackErrorEventData, AVBasesAppliedEventData,
    UpdateSourceData, UpdateSourceSelectedEventData, UpdateSourceNotSelectedEventData,
    NothingToUpdateEventData, ModuleDownloadedEventData, ModuleRetranslatedEventData,
    ModuleNotDownloadedEventData, ModuleNotRetranslatedEventData, UpdateErrorEventData,
    RetranslationErrorEventData, TaskSettingsChangedEventData, TaskStateEventData,
    ApplicationStartedEventData, ApplicationShutdownEventData,
    ApplicationSettingsChangedEventData>;
// AVBasesCorruptedEventData stays out of the list because it has no serialized form.
// UpdateSourceData is in it although it is no event, since it has a declaration and a version of
// its own.
TYPED_TEST_SUITE(EveryPayloadTest, Payloads);

// Runs once per listed type. It first makes sure the sample can reveal a lost field, then checks
// the wire, copying, assignment and output.
TYPED_TEST(EveryPayloadTest, WireRoundTripAndCopies) {
  const TypeParam sample = Sample<TypeParam>();
  // The field count comes from the payload's own declaration, at compile time, so a payload that
  // gains its first field is checked from then on without a change here.
  constexpr bool kHasFields = std::tuple_size_v<decltype(fs::DeclOf<TypeParam>().items)> > 0;
  // Without fields a sample always equals a fresh value, and the integrity reason has a single
  // listed value, so for these the inequality could not hold.
  if constexpr (kHasFields && !std::is_same_v<TypeParam, AVBasesIntegrityCheckFailedEventData>) {
    EXPECT_FALSE(sample == TypeParam());
  }

  // This is the comparison that catches a dropped field, because the reader begins with defaults
  // and the sample has other values.
  EXPECT_EQ(FromWire<TypeParam>(WireBytes(sample)), sample);
  // Defaults must be readable too: an enumeration whose default number was not in its table would
  // throw here.
  EXPECT_EQ(FromWire<TypeParam>(WireBytes(TypeParam())), TypeParam());

  TypeParam copy(sample);
  EXPECT_EQ(copy, sample);
  // Built with defaults first, so that equality afterwards can only come from the assignment.
  TypeParam assigned;
  assigned = sample;
  EXPECT_EQ(assigned, sample);

  // Every payload can be shown, defaults included.
  auto xml = fs::ExpatXml::CreateContainer("root");
  // Only the absence of an exception is checked; the texts themselves are compared in
  // FrameworkEventsOutputTest.
  EXPECT_NO_THROW(Serialize<Output>(sample, *xml));
  EXPECT_NO_THROW(Serialize<Output>(TypeParam(), *xml));
}

// ---- Wire form, byte for byte --------------------------------------------------
//
// A container body is count:u64 and its entries in ascending tag order, each
// tag:u32 type:u32 value (5 int, 6 unsigned int, 7 long long, 10 wide string
// n:u64 + n x u32, 13 array, 14 container). The version 1.0 is an array of
// two unsigned shorts (type 4) under 0xff00, so it always comes last.
constexpr const char* kVersion10 =
    "0000ff00" "0000000d" "0000000000000002" "00000004" "0001" "00000004" "0000";

// A round trip would still pass if writer and reader changed together, for instance to another
// tag. These fixed texts would not, so they guard the form that other readers depend on.
TEST(FrameworkEventsWireTest, ByteExactForms) {
  struct Case {
    const char* name;
    std::vector<unsigned char> bytes;
    std::string hex;
  };
  // Each expected text begins with a std::string because two plain literals cannot be added with
  // +. The leading count includes the version entry: three for date, records and version. In the
  // nested case the source counts three entries of its own and the outer body two, so the version
  // text appears twice in a row.
  const Case cases[] = {
      {"no fields: the version entry alone", WireBytes(NothingToUpdateEventData()),
       std::string("0000000000000001") + kVersion10},
      {"date as signed 64-bit, count as unsigned 32-bit",
       WireBytes(AVBasesAttachedEventData(1700000000, 42)),
       std::string("0000000000000003") +
           "00000001" "00000007" "000000006553f100" +
           "00000002" "00000006" "0000002a" + kVersion10},
      {"the integrity reason under tag 2", WireBytes(AVBasesIntegrityCheckFailedEventData()),
       std::string("0000000000000002") + "00000002" "00000005" "00000000" + kVersion10},
      {"enumerations as signed 32-bit numbers",
       WireBytes(TaskStateEventData(TaskStateReason::Completion, TaskState::Started,
                                    TaskState::Failed)),
       std::string("0000000000000004") +
           "00000001" "00000005" "00000009" +
           "00000002" "00000005" "00000003" +
           "00000003" "00000005" "00000006" + kVersion10},
      {"a wide string and its reason",
       WireBytes(ModuleNotDownloadedEventData(L"ab", Update::ModuleNotDownloadedReason::TimeOut)),
       std::string("0000000000000003") +
           "00000001" "0000000a" "0000000000000002" "00000061" "00000062" +
           "00000002" "00000005" "00000009" + kVersion10},
      {"the source nested with its own version",
       WireBytes(UpdateSourceSelectedEventData(
           UpdateSourceData(L"u", Update::UpdateSource::NetworkOrLocal))),
       std::string("0000000000000002") +
           "00000001" "0000000e" "0000000000000003" +
               "00000001" "0000000a" "0000000000000001" "00000075" +
               "00000002" "00000005" "00000001" + kVersion10 +
           kVersion10},
      {"the placeholder as signed 32-bit", WireBytes(ApplicationShutdownEventData()),
       std::string("0000000000000002") + "00000001" "00000005" "00000000" + kVersion10},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // Two hex digits stand for one byte, so a 64-bit count takes 16 digits and a 32-bit tag, type
    // or number takes 8.
    EXPECT_EQ(ToHex(k.bytes), k.hex);
  }
}

// Covers three ways a container can disagree with the declaration: its version, an absent field,
// and a field stored under another tag.
TEST(FrameworkEventsWireTest, ReadingRefusesOtherMajorVersionsAndMissingFields) {
  struct Case {
    unsigned short major_number, minor_number;
    bool accepted;
  };
  // The major number alone decides: 1.7 is read like 1.0, while 0.1 and 2.0 are refused although
  // the fields beside them are complete.
  const Case cases[] = {{1, 0, true}, {1, 7, true}, {0, 1, false}, {2, 0, false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(std::to_string(k.major_number) + "." + std::to_string(k.minor_number));
    auto c = Loom::protocol::create_container();
    Loom::protocol::def_serialize(Sample<TaskStateEventData>(), c);
    // Replaces the 1.0 that def_serialize has just stored, so the version is the only difference
    // between the cases.
    c->Set(fs::kVersionTag, fs::version_t(k.major_number, k.minor_number));
    TaskStateEventData read;
    if (k.accepted) {
      Loom::protocol::def_deserialize(read, c);
      EXPECT_EQ(read, Sample<TaskStateEventData>());
    } else {
      EXPECT_THROW(Loom::protocol::def_deserialize(read, c), fs::IncompatibleVersionError);
    }
  }

  // A payload without fields reads from the version entry alone.
  auto bare = Loom::protocol::create_container();
  // Minor version 3 shows that the rule for minor versions holds for a payload without fields as
  // well.
  bare->Set(fs::kVersionTag, fs::version_t(1, 3));
  ApplicationSettingsChangedEventData nothing;
  EXPECT_NO_THROW(Loom::protocol::def_deserialize(nothing, bare));
  // ...and a payload with fields does not.
  AVBasesAttachedEventData attached;
  // The version is acceptable here, so the exception comes from looking up a field, not from the
  // version check.
  EXPECT_THROW(Loom::protocol::def_deserialize(attached, bare),
               fs::ContainerElementAccessError);

  // The integrity reason is looked for under tag 2 only.
  auto tag1 = Loom::protocol::create_container();
  tag1->Set(fs::kVersionTag, fs::version_t(1, 0));
  // The number 0 is a listed reason and the name is the right one, so only the tag can make the
  // reader fail.
  tag1->Set(fs::Tag(1, L"IntegrityReason"), 0);
  AVBasesIntegrityCheckFailedEventData failed;
  try {
    Loom::protocol::def_deserialize(failed, tag1);
    ADD_FAILURE() << "read a reason stored under tag 1";
  } catch (const fs::ContainerElementAccessError& e) {
    // The exception names the tag that was looked for, which proves the reader asked for 2 and did
    // not stumble over the entry under 1.
    EXPECT_EQ(e.TagId(), 2u);
  }
}

// Takes valid bytes, overwrites just the enumeration's number and expects the reader to throw
// instead of keeping a value outside the table.
TEST(FrameworkEventsWireTest, UnlistedEnumerationNumbersAreRefused) {
  struct Case {
    const char* enum_name;
    int number;
    // A lambda without captures converts to this plain function pointer, so one loop can read
    // payloads of different types.
    void (*read)(const fs::ConstContainerPtr&);
    std::vector<unsigned char> bytes;
  };
  // The numbers miss their tables in different ways: 0 lies below a table that starts at 1, 4 is a
  // gap in TaskStateReason, which also lists 6, and 1 follows the only integrity reason, 0.
  const Case cases[] = {
      {"ModuleNotDownloadedReason", 0,
       [](const fs::ConstContainerPtr& c) {
         ModuleNotDownloadedEventData v;
         Loom::protocol::def_deserialize(v, c);
       },
       WireBytes(Sample<ModuleNotDownloadedEventData>())},
      {"UpdateErrorReason", 16,
       [](const fs::ConstContainerPtr& c) {
         UpdateErrorEventData v;
         Loom::protocol::def_deserialize(v, c);
       },
       WireBytes(Sample<UpdateErrorEventData>())},
      {"TaskStateReason", 4,
       [](const fs::ConstContainerPtr& c) {
         TaskStateEventData v;
         Loom::protocol::def_deserialize(v, c);
       },
       WireBytes(Sample<TaskStateEventData>())},
      {"AVBasesIntegrityCheckFailedReason", 1,
       [](const fs::ConstContainerPtr& c) {
         AVBasesIntegrityCheckFailedEventData v;
         Loom::protocol::def_deserialize(v, c);
       },
       WireBytes(Sample<AVBasesIntegrityCheckFailedEventData>())},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.enum_name);
    // The enumeration is the last entry before the version (28 bytes): its
    // 4-byte value ends right before it.
    std::vector<unsigned char> bytes = k.bytes;
    // Checked on the integrity payload: 8 bytes of count, 12 of reason entry and 28 of version
    // make 48, so the offset is 16, just past the count, tag and type. A field declared with a
    // higher tag than the enumeration would move the value and break this.
    const std::size_t at = bytes.size() - 28 - 4;
    // Numbers are stored with the high byte first, so 16 becomes 00 00 00 10.
    bytes[at] = static_cast<unsigned char>(k.number >> 24);
    bytes[at + 1] = static_cast<unsigned char>(k.number >> 16);
    bytes[at + 2] = static_cast<unsigned char>(k.number >> 8);
    bytes[at + 3] = static_cast<unsigned char>(k.number);
    auto spoiled = fs::StlDTree::CreateContainer(bytes.data(), static_cast<unsigned>(bytes.size()));
    // The altered bytes must still parse as a container; otherwise the failure would not be about
    // the enumeration.
    ASSERT_TRUE(spoiled);
    try {
      k.read(spoiled);
      ADD_FAILURE() << "read an unlisted number";
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      // Number and enumeration name together show that the intended field was refused, not another
      // one in the same payload.
      EXPECT_EQ(e.GetItemId(), k.number);
      EXPECT_EQ(e.GetEnumName(), k.enum_name);
    }
  }
}

// ---- Values ------------------------------------------------------------------------

TEST(FrameworkEventsTest, DefaultsAndConstructors) {
  // Both states start as Stopped through initializers in the struct, while the reason gets the
  // default of its wrapper.
  const TaskStateEventData fresh;
  EXPECT_EQ(fresh.TaskState, TaskState::Stopped);
  EXPECT_EQ(fresh.PrevTaskState, TaskState::Stopped);
  EXPECT_EQ(fresh.TaskStateReason, TaskStateReason::Unknown);

  // The form with two arguments leaves the previous state at its initializer, so it stays Stopped
  // whatever the new state is.
  const TaskStateEventData two(TaskStateReason::User, TaskState::Suspended);
  EXPECT_EQ(two.TaskState, TaskState::Suspended);
  EXPECT_EQ(two.PrevTaskState, TaskState::Stopped);
  EXPECT_EQ(two.TaskStateReason, TaskStateReason::User);

  // The two states have the same type, so the compiler accepts them in either order; these checks
  // pin the second argument as the previous state.
  const TaskStateEventData three(TaskStateReason::Product, TaskState::Started,
                                 TaskState::Stopping);
  EXPECT_EQ(three.TaskState, TaskState::Stopping);
  EXPECT_EQ(three.PrevTaskState, TaskState::Started);
  EXPECT_EQ(three.TaskStateReason, TaskStateReason::Product);

  // The one reason that starts at 1.
  EXPECT_EQ(ModuleNotDownloadedEventData().ModuleReason.Get().GetValue(), 1);
  EXPECT_EQ(ModuleNotRetranslatedEventData().ModuleReason.Get().GetValue(), 0);
  EXPECT_EQ(UpdateErrorEventData().ErrorReason.Get().GetValue(), 0);
  EXPECT_EQ(RetranslationErrorEventData().ErrorReason.Get().GetValue(), 0);
  EXPECT_EQ(UpdateSourceNotSelectedEventData().SourceReason.Get().GetValue(), 0);
  EXPECT_EQ(AVBasesRollbackErrorEventData().RollbackReason.Get().GetValue(), 0);
  EXPECT_EQ(UpdateSourceData().SourceType.Get().GetValue(), 0);
  EXPECT_EQ(AVBasesAttachedEventData(), AVBasesAttachedEventData(0, 0));

  // Constructors pass enumerations through their tables.
  EXPECT_THROW(UpdateErrorEventData(L"m", static_cast<Update::UpdateErrorReason::Type>(16)),
               CommonFiles::Util::ItemToStringEnumError);
  // The cast produces a number that is not in the table, and the exception leaves the constructor,
  // so no payload with such a state comes into being.
  EXPECT_THROW(TaskStateEventData(TaskStateReason::User, static_cast<TaskState::Type>(10)),
               CommonFiles::Util::ItemToStringEnumError);
  EXPECT_THROW(UpdateSourceData(L"u", static_cast<Update::UpdateSource::Type>(3)),
               CommonFiles::Util::ItemToStringEnumError);

  EXPECT_EQ(AVBasesCorruptedEventData(), AVBasesCorruptedEventData());
}

TEST(FrameworkEventsTest, EqualityLooksAtNestedFields) {
  const UpdateSourceNotSelectedEventData a(
      UpdateSourceData(L"u", Update::UpdateSource::Zerhold),
      Update::UpdateSourceNotSelectedReason::HostNotFound);
  UpdateSourceNotSelectedEventData b = a;
  EXPECT_EQ(a, b);
  // Changes one nested field at a time, with a reset to the original in between, so each
  // inequality is caused by that field alone.
  b.Source.SourceType = Update::UpdateSource::NetworkOrLocal;
  EXPECT_FALSE(a == b);
  b = a;
  b.Source.UpdateUrl = L"v";
  EXPECT_FALSE(a == b);

  // A copy owns its nested source.
  UpdateSourceSelectedEventData selected(a.Source);
  // The change is made to the copy after copying; the original must still read u, which would fail
  // if the two shared the source.
  UpdateSourceSelectedEventData copy(selected);
  copy.Source.UpdateUrl = L"changed";
  EXPECT_EQ(selected.Source.UpdateUrl, L"u");
}

// ---- Output form ---------------------------------------------------------------------

class FrameworkEventsOutputTest : public Utf8LocaleTest {
 protected:
  // Returns the whole document, so the comparisons also cover element order and anything written
  // in addition.
  template <class T>
  static std::string Xml(const T& value) {
    auto c = fs::ExpatXml::CreateContainer("root");
    Serialize<Output>(value, *c);
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(c->GetBinary(bytes, false));
    return std::string(bytes.begin(), bytes.end());
  }

  // The INI container hands out its text as wchar_t units in a byte buffer, so the length is
  // divided by the size of wchar_t; 40 bytes are 10 characters where that size is 4.
  template <class T>
  static std::wstring Ini(const T& value) {
    auto c = fs::IniFile::CreateContainer();
    Serialize<Output>(value, *c);
    std::vector<unsigned char> bytes;
    EXPECT_TRUE(c->GetBinary(bytes, false));
    return std::wstring(reinterpret_cast<const wchar_t*>(bytes.data()),
                        bytes.size() / sizeof(wchar_t));
  }
};

TEST_F(FrameworkEventsOutputTest, NamesInsteadOfNumbersAndNoVersion) {
  const UpdateErrorEventData error(L"bases", Update::UpdateErrorReason::TimeOut);
  EXPECT_EQ(Xml(error),
            "<root><ModuleName>bases</ModuleName><ErrorReason>TimeOut</ErrorReason></root>");
  // Enumeration names are quoted like ordinary texts in INI, and each line ends with a newline,
  // the last one included.
  EXPECT_EQ(Ini(error), L"ModuleName=\"bases\"\nErrorReason=\"TimeOut\"\n");

  const UpdateSourceNotSelectedEventData source(
      UpdateSourceData(L"http://u", Update::UpdateSource::Zerhold),
      Update::UpdateSourceNotSelectedReason::ZRServerBusy);
  EXPECT_EQ(Xml(source),
            "<root><Source><UpdateUrl>http://u</UpdateUrl><SourceType>Zerhold</SourceType>"
            "</Source><SourceReason>ZRServerBusy</SourceReason></root>");
  // SourceReason comes before the source although it is declared after it: in INI a key below a
  // section header belongs to that section, so plain fields must precede nested levels.
  EXPECT_EQ(Ini(source),
            L"SourceReason=\"ZRServerBusy\"\n"
            L"[Source]\nUpdateUrl=\"http://u\"\nSourceType=\"Zerhold\"\n");

  // Elements follow the order of declaration, new state before previous state, which is not the
  // order of the constructor's arguments.
  EXPECT_EQ(Xml(Sample<TaskStateEventData>()),
            "<root><TaskState>Started</TaskState><PrevTaskState>Starting</PrevTaskState>"
            "<TaskStateReason>Scheduler</TaskStateReason></root>");
  EXPECT_EQ(Xml(AVBasesIntegrityCheckFailedEventData()),
            "<root><IntegrityReason>Unknown</IntegrityReason></root>");

  // A payload without fields is an empty level.
  EXPECT_EQ(Xml(AVBasesAppliedEventData()), "<root></root>");
  // XML still needs its root element, whereas INI has no line to write for an empty top level.
  EXPECT_EQ(Ini(AVBasesAppliedEventData()), L"");
}

}  // namespace
}  // namespace Loom::Events::Settings
