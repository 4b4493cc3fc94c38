/*
 * Runs the file-backed storage, its index and the synchronous subscriber against real files in
 * temporary folders. A small message, filter and receiver take the place of the framework's types,
 * and their codec and serialize functions produce the bytes the storages keep. The storage tests
 * drive a queue or a factory directly and compare the names held in memory with the entries on
 * disk. The subscriber tests go through a factory; those that check reloading end the first
 * subscriber's scope before building a second on the same index, so the second starts from what is
 * on disk.
 */
#include "Loom/subscribe/subscriber.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/subscribe/string_id_generator.h"
#include "Loom/subscribe/thread_safe_policy.h"
#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace {

// A message is a number; a filter admits numbers up to a limit; a receiver
// takes messages while it is open and records them.
struct Msg {
  int n = 0;
};

struct TestFilter {
  int limit = 1000;
  static bool match(const std::shared_ptr<Msg>& m, const std::shared_ptr<TestFilter>& f) {
    return m->n <= f->limit;
  }
  // The limit is kept in one byte, so only 0 to 255 come back unchanged; the 100 set by the queue
  // test fits.
  static void serialize(const std::shared_ptr<TestFilter>& f, std::vector<unsigned char>& bytes) {
    bytes.assign(1, static_cast<unsigned char>(f->limit));
  }
  static void deserialize(const std::vector<unsigned char>& bytes,
                          std::shared_ptr<TestFilter>& f) {
    // Raising here makes a subscription unloadable: load turns it into a CommonFiles::Exception,
    // and the subscriber's constructor then deletes the storage.
    if (bytes.size() != 1) throw std::runtime_error("bad filter");
    f = std::make_shared<TestFilter>();
    f->limit = bytes[0];
  }
};

struct TestReceiver {
  bool open = true;
  std::vector<int> taken;
  // A closed receiver refuses without recording, so `taken` lists just the accepted messages, in
  // delivery order.
  bool messageReceived(const std::shared_ptr<Msg>& m) {
    if (!open) return false;
    taken.push_back(m->n);
    return true;
  }
  // Neither `open` nor `taken` is saved, so a reloaded receiver starts open and empty.
  static void serialize(const std::shared_ptr<TestReceiver>&, std::vector<unsigned char>& bytes) {
    bytes.assign({'r'});
  }
  static void deserialize(const std::vector<unsigned char>& bytes,
                          std::shared_ptr<TestReceiver>& r) {
    if (bytes != std::vector<unsigned char>{'r'}) throw std::runtime_error("bad receiver");
    r = std::make_shared<TestReceiver>();
  }
};

}  // namespace

// The primary template is only declared, so SyncFileStorage<Msg> could not encode or decode
// without this specialisation.
template <>
struct Loom::Subscribe::MessageCodec<Msg> {
  static std::vector<unsigned char> Encode(const std::shared_ptr<Msg>& m) {
    // High byte first: 300 is stored as 1, 44 and read back as 1 << 8 | 44 = 300. Numbers from 0
    // to 65535 survive.
    return {static_cast<unsigned char>(m->n >> 8), static_cast<unsigned char>(m->n)};
  }
  static std::shared_ptr<Msg> Decode(const std::vector<unsigned char>& bytes) {
    // An empty file made by Touch would raise here, so the tests that queue such files look at
    // their names only.
    if (bytes.size() != 2) throw std::runtime_error("bad message");
    auto m = std::make_shared<Msg>();
    m->n = bytes[0] << 8 | bytes[1];
    return m;
  }
};

namespace Loom::Subscribe {
namespace {

using Storage = SyncFileStorage<Msg>;
using Factory = FileStorageFactory<Msg, SyncFileStorage>;
using Subscriber = SyncSubscriber<Msg, TestFilter, TestReceiver, Storage, std::string,
                                  StringIdGenerator, ThreadSafePolicy<CommonFiles::Mutex>>;
namespace fs = std::filesystem;

std::shared_ptr<Msg> M(int n) {
  auto m = std::make_shared<Msg>();
  m->n = n;
  return m;
}

void Touch(const std::string& path) { ::close(::open(path.c_str(), O_CREAT | O_WRONLY | O_CLOEXEC, 0600)); }

// Sorted, because directory_iterator promises no order; it leaves out "." and ".." by itself.
std::vector<std::string> Entries(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

TEST(SubscriptionStorageTest, FoldersLieBesideTheIndexUnlessThePrefixHasAPath) {
  // The last slash is at index 12, so the first 13 characters, "/var/lib/app/", go before the
  // prefix. A prefix with its own slash is kept as it is, and an index path without one has no
  // folder to add.
  EXPECT_EQ(detail::StoragePrefix("/var/lib/app/subscriptions", "s_"), "/var/lib/app/s_");
  EXPECT_EQ(detail::StoragePrefix("/var/lib/app/subscriptions", "/data/s_"), "/data/s_");
  EXPECT_EQ(detail::StoragePrefix("idx", "s_"), "s_");
}

TEST(SubscriptionStorageTest, NumberingContinuesAfterTheGreatestMessage) {
  CommonFiles::testing::TempFolder tmp;
  fs::create_directory(tmp / "q");
  // Only the first two count as messages. "m123", "mail" and "filter" have the wrong length,
  // "mabcdefghij" has the right length but no digits, and "m9999999999" is above 4294967295, so
  // its conversion to unsigned fails.
  for (const char* name : {"m0000000007", "m0000000012", "m123", "mail", "filter",
                           "mabcdefghij", "m9999999999"})
    Touch(tmp / "q/" + name);
  Storage storage(tmp / "q", nullptr);
  // The old entry must vanish: the call replaces the caller's set instead of adding to it.
  std::set<std::string> names{"stale"};
  storage.get_all_undelivered(names);
  EXPECT_EQ(names, (std::set<std::string>{"m0000000007", "m0000000012"}))
      << "names that are not numbered messages are not queued";
  // The greatest name found at construction set the last number to 12, so this message takes 13;
  // the gap between 7 and 12 is not filled.
  storage.write_message(M(1));
  EXPECT_TRUE(fs::exists(tmp / "q/m0000000013"));

  Storage empty(tmp / "fresh", nullptr);
  EXPECT_EQ(fs::status(tmp / "fresh").permissions() & fs::perms::all, fs::perms::owner_all);
  empty.write_message(M(2));
  EXPECT_EQ(Entries(tmp / "fresh"), std::vector<std::string>{"m0000000001"})
      << "no temporary file is left behind";
  std::shared_ptr<Msg> read;
  empty.read_message("m0000000001", read);
  EXPECT_EQ(read->n, 2);

  try {
    // Only the last folder of a path is created, so with its parent missing the listing fails. The
    // slash that ends the expected text is the one initialize appends to the path.
    Storage orphan(tmp / "missing/q", nullptr);
    ADD_FAILURE() << "a folder whose parent is missing";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "can't open dir " + (tmp / "missing/q/"));
  }
  try {
    std::vector<unsigned char> bytes;
    empty.read_data("nothing", bytes);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_EQ(std::string(e.Description()), "can't open file" + (tmp / "fresh/nothing"));
  }
}

// Two threads store into one queue at once: each message gets a name of its
// own (the numbering was read and advanced outside the storage's lock, so
// two writers could take one number and one message replaced the other).
TEST(SubscriptionStorageTest, WritersOnTwoThreadsNeverShareAMessageName) {
  constexpr int kEach = 100;
  CommonFiles::testing::TempFolder tmp;
  Storage storage(tmp / "q", nullptr);
  auto write = [&](int first) {
    for (int i = 0; i < kEach; ++i) storage.write_message(M(first + i));
  };
  // This thread stores 100 to 199 while the main one stores 0 to 99. No value is shared, so a lost
  // message shows as fewer than 200 distinct numbers below.
  std::thread other(write, kEach);
  write(0);
  other.join();

  std::set<std::string> names;
  storage.get_all_undelivered(names);
  EXPECT_EQ(names.size(), 2u * kEach);
  // Two writers renaming onto one name would leave fewer files than 200, a forgotten temporary
  // file more.
  EXPECT_EQ(Entries(tmp / "q").size(), 2u * kEach);
  std::set<int> stored;
  for (const std::string& name : names) {
    std::shared_ptr<Msg> read;
    storage.read_message(name, read);
    stored.insert(read->n);
  }
  EXPECT_EQ(stored.size(), 2u * kEach) << "every message is there once";
}

TEST(SubscriptionStorageTest, AFullQueueDropsItsOldestMessage) {
  CommonFiles::testing::TempFolder tmp;
  fs::create_directory(tmp / "q");
  // The files must exist before the storage is built, since it lists the folder only in its
  // constructor.
  for (unsigned i = 1; i <= kMaxQueuedMessages; ++i) Touch(tmp / "q/" + detail::MessageName(i));
  Storage storage(tmp / "q", nullptr);
  // With 30000 names, 30000 - 29999 = 1 is removed, the smallest. The write then takes number
  // 30001 and brings the queue back to the limit.
  storage.rotate();
  storage.write_message(M(1));
  std::set<std::string> names;
  storage.get_all_undelivered(names);
  EXPECT_EQ(names.size(), kMaxQueuedMessages);
  EXPECT_EQ(*names.begin(), "m0000000002");
  EXPECT_FALSE(fs::exists(tmp / "q/m0000000001"));
  storage.delete_message(*names.begin());
  // One more was just deleted, so 29999 names are below the limit and rotate removes nothing.
  storage.rotate();
  storage.get_all_undelivered(names);
  EXPECT_EQ(*names.begin(), "m0000000003") << "29999 queued lose none";
}

TEST(SubscriptionStorageTest, TheIndexMirrorsTheStorages) {
  CommonFiles::testing::TempFolder tmp;
  const std::string index = tmp / "subscriptions";
  // The repeated "b" falls on one map key, while "..", the empty line and "a/b" are refused as
  // identifiers.
  std::ofstream(index) << "b\nb\n..\n\na/b\n";
  {
    Factory factory(index, nullptr, "s_");
    std::map<std::string, std::shared_ptr<Storage>> storages;
    factory.fill_storages(storages);
    EXPECT_EQ(storages.size(), 1u) << "one storage per identifier; bad lines skipped";
    factory.create_storage("a");
    std::ifstream in(index);
    std::string text((std::istreambuf_iterator<char>(in)), {});
    // "a" was added after "b" but comes first, because the index is written in the order of the
    // factory's map.
    EXPECT_EQ(text, "a\nb\n");
    EXPECT_TRUE(fs::is_directory(tmp / "s_a"));
    // The identifier is checked before a storage is made, so the refusal leaves neither a folder
    // nor an index entry.
    EXPECT_THROW(factory.create_storage(".."), std::invalid_argument);
    factory.delete_storage("a");
    // With no identifiers left, WriteIndex removes the file instead of writing an empty one.
    factory.delete_storage("b");
    EXPECT_FALSE(fs::exists(index)) << "removed with the last storage";
    EXPECT_FALSE(fs::exists(tmp / "s_a"));
    factory.create_storage("c");
    EXPECT_TRUE(fs::exists(index));
    // The index is replaced, never written into: another name of the old
    // file keeps its bytes.
    fs::create_hard_link(index, tmp / "second-name");
    factory.create_storage("d");
    const auto read = [](const std::string& path) {
      std::ifstream file(path);
      return std::string((std::istreambuf_iterator<char>(file)), {});
    };
    EXPECT_EQ(read(index), "c\nd\n");
    EXPECT_EQ(read(tmp / "second-name"), "c\n");
  }
  // Cleaning a folder removes links, never what they point to.
  fs::create_directory(tmp / "keep");
  Touch(tmp / "keep/precious");
  Storage linked(tmp / "s_link", nullptr);
  fs::create_directory_symlink(tmp / "keep", tmp / "s_link/inner");
  // A result of 0 means rmdir found the folder empty, so the link itself had been unlinked.
  EXPECT_EQ(linked.delete_storage(), 0);
  EXPECT_TRUE(fs::exists(tmp / "keep/precious"));
}

TEST(SubscriberTest, IdentifiersAreUniqueAndSafe) {
  CommonFiles::testing::TempFolder tmp;
  Subscriber subscriber(std::make_shared<Factory>(tmp / "index", nullptr, "s_"));
  auto filter = std::make_shared<TestFilter>();
  auto receiver = std::make_shared<TestReceiver>();
  EXPECT_EQ(subscriber.create_subscription(filter, receiver, false, "one"), "one");
  // "one" is refused because it is taken, the others because they cannot name a folder. The
  // explicit length 3 keeps the NUL inside the last string, which would otherwise end at "a".
  for (const std::string& bad : std::vector<std::string>{"one", ".", "..", "a/b", std::string("a\0b", 3)}) {
    try {
      subscriber.create_subscription(filter, receiver, false, bad);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "attemp to use incorrect subscription id\n");
    }
  }
  // An empty wanted identifier asks for a drawn one: at least 4 digits of process id and 8 of
  // random number make 12.
  const std::string drawn = subscriber.create_subscription(filter, receiver, false, "");
  EXPECT_GE(drawn.size(), 12u);
  std::vector<std::string> ids{"stale"};
  subscriber.get_all_subscription_ids(ids);
  // "one" and the drawn identifier: the refused attempts registered nothing, and the stale entry
  // was cleared.
  EXPECT_EQ(ids.size(), 2u);
  EXPECT_TRUE(subscriber.delete_subscription("one"));
  EXPECT_FALSE(subscriber.delete_subscription("one"));
}

TEST(SubscriberTest, PersistentQueuesDeliverInOrderUpToTheFirstRefusal) {
  CommonFiles::testing::TempFolder tmp;
  auto receiver = std::make_shared<TestReceiver>();
  auto filter = std::make_shared<TestFilter>();
  filter->limit = 100;
  {
    Subscriber subscriber(std::make_shared<Factory>(tmp / "index", nullptr, "s_"));
    subscriber.create_subscription(filter, receiver, true, "p");
    subscriber.messageReceived(M(1));
    receiver->open = false;
    // The queue is empty, so the receiver is asked first; it refuses, and the message is stored as
    // number 1.
    subscriber.messageReceived(M(2));
    // Now the queue is not empty, so 3 is stored as number 2 before delivery is tried, and that
    // stops at the refusal of 2.
    subscriber.messageReceived(M(3));
    subscriber.messageReceived(M(200));  // filtered out
    EXPECT_EQ(receiver->taken, std::vector<int>{1});
    receiver->open = true;
    // A new message queues behind the old ones; the queue then drains in order.
    subscriber.messageReceived(M(4));
    // Message 4 was stored as number 3, then numbers 1 to 3 were delivered and deleted one by one.
    EXPECT_EQ(receiver->taken, (std::vector<int>{1, 2, 3, 4}));
    receiver->open = false;
    // Stored as number 4 although the queue is empty, because numbering goes on within a storage's
    // life.
    subscriber.messageReceived(M(5));
  }
  // The subscription and its queue survive the process.
  Subscriber again(std::make_shared<Factory>(tmp / "index", nullptr, "s_"));
  std::vector<std::string> ids;
  again.get_all_subscription_ids(ids);
  EXPECT_EQ(ids, std::vector<std::string>{"p"});
  // Message 5 is still queued even though the reloaded receiver is open: loading delivers nothing,
  // and a queue is tried again only when a matching message arrives.
  EXPECT_EQ(Entries(tmp / "s_p"),
            (std::vector<std::string>{"filter", "m0000000004", "receiver"}));
  EXPECT_TRUE(again.delete_subscription("p"));
  EXPECT_FALSE(fs::exists(tmp / "s_p"));
}

TEST(SubscriberTest, UnloadableSubscriptionsAndMessagesAreDropped) {
  CommonFiles::testing::TempFolder tmp;
  auto receiver = std::make_shared<TestReceiver>();
  {
    Subscriber subscriber(std::make_shared<Factory>(tmp / "index", nullptr, "s_"));
    subscriber.create_subscription(std::make_shared<TestFilter>(), receiver, true, "good");
    subscriber.create_subscription(std::make_shared<TestFilter>(), receiver, true, "bad");
  }
  // Written after the first subscriber is gone and before the second loads. Seven bytes instead of
  // one make the filter's deserialize raise.
  std::ofstream(tmp / "s_bad/filter") << "corrupt";
  Subscriber again(std::make_shared<Factory>(tmp / "index", nullptr, "s_"));
  std::vector<std::string> ids;
  again.get_all_subscription_ids(ids);
  EXPECT_EQ(ids, std::vector<std::string>{"good"});
  // The constructor deletes the failed storage through the factory, which removes the folder and
  // rewrites the index without "bad".
  EXPECT_FALSE(fs::exists(tmp / "s_bad"));
}

}  // namespace
}  // namespace Loom::Subscribe
