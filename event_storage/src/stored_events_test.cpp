/*
 * Checks stored event records from their byte layout up to their delivery to typed handlers. Boxes
 * are written to bytes, the bytes are patched or cut, and stored objects built on them must
 * decode, skip the header or raise the right error. Decoding happens on the first GetObject call
 * and only a success is cached, so several tests call it twice. The last tests feed raw bytes to a
 * demultiplexer that records which handler received them.
 */
#include "event_storage/src/stored_events.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "common_files/exception.h"
#include "event_storage/src/demux_notifier.h"

namespace Vigil {
namespace EventStorage {
namespace {

using Bytes = std::vector<unsigned char>;

// The count of 3 covers the header, the event data and the version entry; the header's 7 are its
// six fields plus its own version. Records already stored rely on this layout, so a change in
// these numbers means old bytes may no longer be readable.
TEST(StoredRecordTest, DefaultBoxHasTheFixedRecordLayout) {
  const Bytes bytes = GetBinaryBuffer(AVBasesAppliedEventBox());
  ASSERT_EQ(bytes.size(), 204u);
  // Count 3; entry 1 is the header container with its 7 entries.
  EXPECT_EQ(CommonFiles::testing::ToHex(Bytes(bytes.begin(), bytes.begin() + 24)),
            "0000000000000003000000010000000e0000000000000007");
  // The record's version entry closes the bytes: major 1, minor 0.
  EXPECT_EQ(CommonFiles::testing::ToHex(Bytes(bytes.end() - 28, bytes.end())),
            "0000ff000000000d0000000000000002000000040001000000040000");

  AVBasesAppliedEventBox named;
  named.Header.TaskName = L"abc";
  // Each character of the name takes four bytes, so "abc" adds 12 and the record grows from 204 to
  // 216.
  EXPECT_EQ(GetBinaryBuffer(named).size(), 204u + 3 * 4);
}

// The first object keeps the box it was given, so a second one is built from its bytes to force a
// real decoding. Equal addresses from two GetObject calls show that the decoded box is cached. The
// set would come out smaller than 52 if two types shared an identifier.
TEST(StoredRecordTest, EveryStoredTypeRoundTripsThroughItsRecordBytes) {
  std::set<int> ids;
#define HALVGARD_ROUND_TRIP(id, name, suffix, payload)                                  \
  {                                                                                    \
    suffix##Box box;                                                                   \
    box.Header = Metadata(1300000000ull + id, 7, 8, Metadata::TaskClass(9), L"task " #suffix, Severity::Warning); \
    suffix from_box(box);                                                              \
    EXPECT_EQ(from_box.GetObjectId(), id);                                             \
    suffix decoded(from_box.GetBuffer());                                              \
    EXPECT_EQ(GetBinaryBuffer(decoded.GetObject()), from_box.GetBuffer()) << #suffix;  \
    EXPECT_EQ(decoded.GetObject().Header.TaskName, L"task " #suffix);                 \
    EXPECT_EQ(&decoded.GetObject(), &decoded.GetObject());                             \
    ids.insert(id);                                                                    \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_ROUND_TRIP)
#undef HALVGARD_ROUND_TRIP
  EXPECT_EQ(ids.size(), 52u);
}

TEST(StoredRecordTest, BadBytesFailOnEveryRequestAndCacheNothing) {
  Bytes major2 = GetBinaryBuffer(EventsErasedBox());
  major2[major2.size() - 7] = 2;  // low byte of the record's major version
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"not a container", {1, 2, 3}},
      {"cut short", Bytes(major2.begin(), major2.begin() + 40)},
      {"major 2", major2},
  };
  for (const auto& c : cases) {
    EventsErased event(c.bytes);
    // The identifier belongs to the class and not to the bytes, so it is available even when
    // decoding fails.
    EXPECT_EQ(event.GetObjectId(), 7270) << c.what;
    EXPECT_THROW(event.GetObject(), fabric::Error) << c.what;
    // The second call must throw as well: a box cached by the failed attempt would be returned
    // here as if it were valid.
    EXPECT_THROW(event.GetObject(), fabric::Error) << c.what << " (second call)";
    EXPECT_EQ(event.GetBuffer(), c.bytes) << c.what;
  }
  // The loop accepts any fabric::Error; this pins the exact type for a wrong major version.
  EXPECT_THROW(EventsErased(major2).GetObject(),
               fabric::Serialization::IncompatibleVersionError);
}

// Record bytes of a named header, with bytes patched at offsets from the
// start (>= 0) or from the end (< 0).
Bytes Patched(std::vector<std::pair<int, unsigned char>> patches) {
  ThreatDetectedEventBox box;
  // The three characters of "ods" are counted in kHeaderEnd in the version test, so a name of
  // another length moves the header's version bytes.
  box.Header = Metadata(1300000000ull, 5, 6, Metadata::TaskClass(256), L"ods", Severity::Info);
  Bytes bytes = GetBinaryBuffer(box);
  // A negative offset is converted to unsigned and wraps in the sum: with 100 bytes, -7 gives
  // index 93.
  for (auto [at, value] : patches) bytes[at >= 0 ? at : bytes.size() + at] = value;
  return bytes;
}

// HeaderSkipped means that the record decodes but its header fields keep their defaults; the last
// two outcomes are different exceptions.
enum VersionOutcome { Read, HeaderSkipped, Incompatible, NoVersion };

// A higher minor version stays readable, while any major version other than 1 is refused, for the
// record and the header alike. The header ends at 16 + 116 + 12 = 144, so its minor version is
// byte 143 and the low byte of its major version is byte 137.
TEST(StoredRecordTest, RecordAndHeaderVersionsDecideWhatIsRead) {
  // The record's version closes the bytes: major's low byte 7 from the end,
  // minor's last. The header starts at 16 and takes 116 + 4 * 3 bytes.
  constexpr int kHeaderEnd = 16 + 116 + 12;
  const struct {
    const char* what;
    std::vector<std::pair<int, unsigned char>> patches;
    VersionOutcome outcome;
  } cases[] = {
      {"record 1.0", {}, Read},
      {"record 1.7", {{-1, 7}}, Read},
      {"record 2.0", {{-7, 2}}, Incompatible},
      {"record 0.3", {{-7, 0}, {-1, 3}}, Incompatible},
      {"record without version entry", {{-25, 1}}, NoVersion},
      {"header 1.0", {{kHeaderEnd - 1, 0}}, HeaderSkipped},
      {"header 1.4", {{kHeaderEnd - 1, 4}}, Read},
      {"header 2.1", {{kHeaderEnd - 7, 2}}, Incompatible},
      {"header 0.1", {{kHeaderEnd - 7, 0}}, Incompatible},
  };
  for (const auto& c : cases) {
    ThreatDetectedEvent event(Patched(c.patches));
    switch (c.outcome) {
      case Read:
        EXPECT_EQ(event.GetObject().Header.TaskName, L"ods") << c.what;
        EXPECT_EQ(event.GetObject().Header.TaskType, 256) << c.what;
        break;
      case HeaderSkipped:
        // The name and the other values are still in the bytes; minor version 0 alone makes the
        // reader pass over them.
        EXPECT_TRUE(event.GetObject().Header == Metadata()) << c.what;
        break;
      case Incompatible:
        EXPECT_THROW(event.GetObject(), fabric::Serialization::IncompatibleVersionError) << c.what;
        break;
      // The patch at -25 turns the closing entry's leading 0000ff00 into 0000ff01, so the reader
      // no longer finds a version entry.
      case NoVersion:
        EXPECT_THROW(event.GetObject(), fabric::Serialization::ContainerElementAccessError)
            << c.what;
        break;
    }
  }
  // Bytes that are no container at all: the container's invalid-data error.
  EXPECT_THROW(ThreatDetectedEvent(Bytes{0, 0, 0}).GetObject(),
               fabric::Serialization::InvalidDataError);
}

TEST(StoredRecordTest, SeverityNamesAndExactEquality) {
  EXPECT_STREQ(Severity::GetTypeName(Severity::Critical), "Critical");
  EXPECT_STREQ(Severity(Severity::Info).GetValueStr(), "Info");
  // 0 is what a default header carries, so asking for the name of an unset severity throws.
  for (int number : {0, 4, 7})
    EXPECT_THROW(Severity::GetTypeName(Severity::Type(number)),
                 CommonFiles::Util::ItemToStringEnumError)
        << number;

  Metadata a(0x1'0000'0005ull, 1, 2, Metadata::TaskClass(256), L"Task", Severity::Warning);
  Metadata b = a;
  EXPECT_TRUE(a == b);
  b.TaskName = L"task";
  EXPECT_FALSE(a == b);
  // Restores the name first, so that the date is the only difference left.
  b = a;
  b.Date = 5;  // differs in the upper 32 bits only
  EXPECT_FALSE(a == b);

  AVBasesAppliedEventBox x, y;  // event data without fields: the header decides
  EXPECT_TRUE(x == y);
  y.Header.Severity = Severity::Info;
  EXPECT_FALSE(x == y);
  ObjectBlockedEventBox p, q;
  q.EventData.Object.FileName = L"/tmp/x";
  EXPECT_FALSE(p == q);
}

// Counts the handlers called, by object type identifier.
struct Demux : IObjectDemuxNotifier {
#define HALVGARD_TEST_HANDLER(id, name, suffix, payload)                 \
  void HandleEvent(std::shared_ptr<suffix> event, ID_t instance) override { \
    calls.push_back({id, event->GetObjectId(), instance});              \
    kept.push_back(event);                                              \
  }
  HALVGARD_EVENT_TABLE(HALVGARD_TEST_HANDLER)
#undef HALVGARD_TEST_HANDLER
  struct Call {
    int handler, object_id, instance;
  };
  std::vector<Call> calls;
  // Keeps each delivered object alive, so its buffer can be checked after Receive returns and no
  // later object can reuse its address.
  std::vector<std::shared_ptr<Object>> kept;
};

TEST(DemuxNotifierTest, EachKnownTypeReachesItsOwnHandler) {
  Demux demux;
  const int ids[] = {
#define HALVGARD_ID(id, name, suffix, payload) id,
      HALVGARD_EVENT_TABLE(HALVGARD_ID)
#undef HALVGARD_ID
  };
  // Starts below zero so that negative, zero and positive row numbers all pass through. The first
  // call has instance -3 and expects -3 + 4 = 1 recorded call.
  int instance = -3;
  for (int id : ids) {
    Bytes bytes{0xde, 0xad};
    demux.Receive(id, instance, bytes);
    bytes[0] = 0;  // the object keeps its own copy
    // ASSERT, because back() on an empty list is undefined.
    ASSERT_EQ(demux.calls.size(), static_cast<std::size_t>(instance + 4));
    EXPECT_EQ(demux.calls.back().handler, id);
    EXPECT_EQ(demux.calls.back().object_id, id);
    EXPECT_EQ(demux.calls.back().instance, instance);
    EXPECT_EQ(demux.kept.back()->GetBuffer(), (Bytes{0xde, 0xad}));
    ++instance;
  }
  demux.Receive(7270, 0, {});
  // Both objects are still held, so different pointers prove that Receive made a new one.
  EXPECT_NE(demux.kept.end()[-1], demux.kept.end()[-2]);
}

TEST(DemuxNotifierTest, UnknownTypesRaiseAndCallNoHandler) {
  Demux demux;
  // 7271 lies just past the 7270 of EventsErased, so a range check in place of exact matching
  // could let it through.
  for (int id : {0, 1, 12, 2048, 2066, 5131, 5220, 5227, 6144, 6149, 7168, 7172, 7268, 7271, -3}) {
    try {
      demux.Receive(id, 1, {1});
      ADD_FAILURE() << "accepted " << id;
    } catch (const db_storage::DBStorageException& e) {
      EXPECT_STREQ(e.Description(), "No such object ID");
    }
  }
  // One demultiplexer serves the whole loop, so a single check covers every identifier.
  EXPECT_TRUE(demux.calls.empty());
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
