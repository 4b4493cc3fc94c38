/*
 * Pins the byte forms of filters and receivers, the admission rules, and the trip of events and
 * subscriptions through file storage. Filters are checked against exact hex and then against
 * truncated or overlong input. The storage test works in a temporary folder and reopens the same
 * index with a second subscriber, so what that one lists must have come from disk.
 */
#include "event_manager_iface/subscription.h"

#include <filesystem>

#include <gtest/gtest.h>

#include "common_files/testing/hex.h"
#include "common_files/testing/temp_folder.h"

namespace EventManagerIface {
namespace {

using CommonFiles::testing::ToHex;

// The object's class is fixed, but its envelope carries the given type. Filters read the envelope
// through EventTypeId(), so one payload class serves for any type number.
std::shared_ptr<Events::Event> EventOfTask(long long task, std::uint64_t type) {
  return std::make_shared<EventOf<EventTypeEnum::etNothingToUpdateEvent>::type>(
      task, 0, type, Loom::Events::Settings::NothingToUpdateEventData());
}

TEST(EventFilterTest, ByteForms) {
  std::vector<unsigned char> bytes;
  EventFilter::serialize(std::make_shared<EventFilter>(std::vector<long long>{}, std::vector<int>{}),
                         bytes);
  EXPECT_EQ(ToHex(bytes), "01") << "two empty lists are match-all";

  auto filter = std::make_shared<EventFilter>(std::vector<long long>{1, -2},
                                              std::vector<int>{3, 4, 5});
  // Reuses the vector that still holds "01", so the exact comparison also shows that serialize
  // clears it first.
  EventFilter::serialize(filter, bytes);
  // Flag 0, then 0x10 = 16 bytes of ids with -2 in two's complement, then 0x0c = 12 bytes of
  // types: 1 + 4 + 16 + 4 + 12 = 37.
  EXPECT_EQ(ToHex(bytes),
            "00" "10000000" "0100000000000000" "feffffffffffffff"
            "0c000000" "03000000" "04000000" "05000000");
  EXPECT_EQ(bytes.size(), 37u);

  EventFilter::FilterP read;
  EventFilter::deserialize(bytes, read);
  EXPECT_EQ(read->task_ids(), (std::vector<long long>{1, -2}));
  EXPECT_EQ(read->event_types(), (std::vector<int>{3, 4, 5}));
  EXPECT_FALSE(read->match_all());

  EventFilter::deserialize({7, 0, 0, 0}, read);
  EXPECT_TRUE(read->match_all()) << "any non-zero first byte";

  // Cut short anywhere: refused, never read past the end.
  for (std::size_t n : {0, 1, 4, 5, 20, 21, 24}) {
    // The ids end at offset 21, so 20 cuts the last id by one byte, 21 drops the second length
    // entirely, and 24 leaves three of its four bytes.
    std::vector<unsigned char> cut(bytes.begin(), bytes.begin() + n);
    EXPECT_THROW(EventFilter::deserialize(cut, read), std::runtime_error) << n;
  }
  // Declares 0x7fffffff bytes of ids with only four present, so the first eight-byte read at
  // offset 5 must throw.
  std::vector<unsigned char> lying = {0, 0xff, 0xff, 0xff, 0x7f, 0, 0, 0, 0};
  EXPECT_THROW(EventFilter::deserialize(lying, read), std::runtime_error);
}

TEST(EventFilterTest, ListsAdmitTheirValuesAndEmptyListsEverything) {
  struct Case {
    std::vector<long long> tasks;
    std::vector<int> types;
    long long task;
    std::uint64_t type;
    bool admitted;
  };
  const Case cases[] = {
      {{}, {}, 9, 3, true},
      {{7}, {}, 7, 3, true},
      {{7}, {}, 8, 3, false},
      {{}, {3, 4}, 8, 4, true},
      {{}, {3, 4}, 8, 5, false},
      {{7}, {3}, 7, 3, true},
      {{7}, {3}, 7, 4, false},
      {{}, {3}, 1, (1ULL << 32) + 3, true},  // the type is narrowed to 32 bits
  };
  for (const Case& k : cases) {
    auto filter = std::make_shared<EventFilter>(k.tasks, k.types);
    EXPECT_EQ(EventFilter::match(EventOfTask(k.task, k.type), filter), k.admitted)
        << k.task << "/" << k.type;
  }
}

TEST(EventReceiverTest, AddressBytesBothWays) {
  // Starts non-empty so that an empty address proves the old contents are replaced.
  std::vector<unsigned char> bytes{1};
  EventReceiver::serialize(std::make_shared<EventReceiver>(""), bytes);
  EXPECT_TRUE(bytes.empty());
  EventReceiver::ReceiverP read;
  EventReceiver::deserialize({'/', 'a'}, read);
  EXPECT_EQ(read->address(), "/a");
  EXPECT_TRUE(read->messageReceived(EventOfTask(1, 2054)));
}

TEST(EventSubscriptionTest, QueuedEventsAreBinaryEventsAndReadBack) {
  CommonFiles::testing::TempFolder tmp;
  EventStorage storage(tmp / "q", nullptr);
  storage.write_message(EventOfTask(-4, 2054));
  std::shared_ptr<Events::Event> read;
  storage.read_message("m0000000001", read);
  ASSERT_TRUE(read);
  EXPECT_EQ(read->TaskId(), -4);
  EXPECT_EQ(read->EventTypeId(), 2054u);

  {
    // The inner scope destroys this subscriber before `again` opens the same index, leaving the
    // stored files as the only link between them. The "s_" prefix and the id "client7" together
    // give the folder name checked below.
    EventSubscriber subscriber(std::make_shared<EventStorageFactory>(tmp / "index", nullptr, "s_"));
    subscriber.create_subscription(
        std::make_shared<EventFilter>(std::vector<long long>{5}, std::vector<int>{2054}),
        std::make_shared<EventReceiver>("/run/listener"), true, "client7");
  }
  EXPECT_TRUE(std::filesystem::exists(tmp / "s_client7/filter"));
  EventSubscriber again(std::make_shared<EventStorageFactory>(tmp / "index", nullptr, "s_"));
  std::vector<std::string> ids;
  again.get_all_subscription_ids(ids);
  EXPECT_EQ(ids, std::vector<std::string>{"client7"});
  // Matches the stored filter (task 5, type 2054); the test asks only that delivery through the
  // reloaded subscription does not throw.
  again.messageReceived(EventOfTask(5, 2054));
}

}  // namespace
}  // namespace EventManagerIface
