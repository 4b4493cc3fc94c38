#include "event_storage/src/stored_events.h"

#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "event_storage/src/demux_notifier.h"

namespace Vigil {
namespace EventStorage {
namespace {

using Bytes = std::vector<unsigned char>;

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
  EXPECT_EQ(GetBinaryBuffer(named).size(), 204u + 3 * 4);
}

TEST(StoredRecordTest, EveryStoredTypeRoundTripsThroughItsRecordBytes) {
  std::set<int> ids;
#define HALVGARD_ROUND_TRIP(id, name, suffix, payload)                                  \
  {                                                                                    \
    suffix##Box box;                                                                   \
    box.Header = Metadata(1300000000ull + id, 7, 8, 9, L"task " #suffix, Severity::Warning); \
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
    EXPECT_EQ(event.GetObjectId(), 7270) << c.what;
    EXPECT_THROW(event.GetObject(), fabric::Error) << c.what;
    EXPECT_THROW(event.GetObject(), fabric::Error) << c.what << " (second call)";
    EXPECT_EQ(event.GetBuffer(), c.bytes) << c.what;
  }
  EXPECT_THROW(EventsErased(major2).GetObject(),
               fabric::Serialization::IncompatibleVersionError);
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
  std::vector<std::shared_ptr<Object>> kept;
};

TEST(DemuxNotifierTest, EachKnownTypeReachesItsOwnHandler) {
  Demux demux;
  const int ids[] = {
#define HALVGARD_ID(id, name, suffix, payload) id,
      HALVGARD_EVENT_TABLE(HALVGARD_ID)
#undef HALVGARD_ID
  };
  int instance = -3;
  for (int id : ids) {
    Bytes bytes{0xde, 0xad};
    demux.Receive(id, instance, bytes);
    bytes[0] = 0;  // the object keeps its own copy
    ASSERT_EQ(demux.calls.size(), static_cast<std::size_t>(instance + 4));
    EXPECT_EQ(demux.calls.back().handler, id);
    EXPECT_EQ(demux.calls.back().object_id, id);
    EXPECT_EQ(demux.calls.back().instance, instance);
    EXPECT_EQ(demux.kept.back()->GetBuffer(), (Bytes{0xde, 0xad}));
    ++instance;
  }
  demux.Receive(7270, 0, {});
  EXPECT_NE(demux.kept.end()[-1], demux.kept.end()[-2]);
}

TEST(DemuxNotifierTest, UnknownTypesRaiseAndCallNoHandler) {
  Demux demux;
  for (int id : {0, 1, 12, 2048, 2066, 5131, 5220, 5227, 6144, 6149, 7168, 7172, 7268, 7271, -3}) {
    try {
      demux.Receive(id, 1, {1});
      ADD_FAILURE() << "accepted " << id;
    } catch (const db_storage::DBStorageException& e) {
      EXPECT_STREQ(e.Description(), "No such object ID");
    }
  }
  EXPECT_TRUE(demux.calls.empty());
}

}  // namespace
}  // namespace EventStorage
}  // namespace Vigil
