// The subscription against the stand-in event manager over real sockets: what
// it registers, what reaches the handlers during poll calls, what a handler's
// failure does to the poll call, and what stays behind after teardown and
// after every failure on the way in.
#include "admin_tools/admin_facade/event_manager_subscription.h"

#include <sys/stat.h>

#include <atomic>
#include <filesystem>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/admin_facade/testing/poll_with_deadline.h"
#include "common_files/testing/temp_folder.h"
#include "libnet/sync_transport.h"
#include "standins/event_manager.h"
#include "standins/standin_server.h"

namespace Vigil {
namespace {

using admin_facade_testing::PollUntil;
using EventManagerIface::Events::IEventHandlers;

// The event manager's task identifier beyond 32 bits: the header carries its
// low half.
constexpr std::uint64_t kTaskId = 0x10000000aull;

// Counts events; throws from AVBasesAttached when told to.
class CountingHandlers : public IEventHandlers {
 public:
#define COUNT_(id, name, suffix, payload)                                           \
  void On##suffix(const payload&, unsigned long long task, unsigned long long) override { \
    if (id == 2049 && fail) throw std::runtime_error("no more events, please");    \
    std::lock_guard<std::mutex> guard(mutex);                                       \
    seen.push_back({id, task});                                                     \
  }
  HALVGARD_EVENT_TABLE(COUNT_)
#undef COUNT_
  void OnUnknownEventHandler(unsigned long long, unsigned long long, unsigned long long) override {}
  void OnErrorHandler(const Loom::protocol::Error&) override {}

  std::size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return seen.size();
  }

  std::atomic<bool> fail{false};
  std::mutex mutex;
  std::vector<std::pair<int, unsigned long long>> seen;
};

class Road : public IEventManagerRoad {
 public:
  explicit Road(std::string address) : address_(std::move(address)) {}
  CommonFiles::Transport::SyncTransportP getBLTransport() override {
    ++transports;
    return Net::CreateSyncClientTransport(Net::Net_addr<1>(address_), -1);
  }
  std::uint64_t eventManagerTaskId() override {
    if (no_event_manager) throw std::runtime_error("Couldn't get task of class 10");
    return kTaskId;
  }
  int transports = 0;
  bool no_event_manager = false;

 private:
  std::string address_;
};

class EventManagerSubscriptionTest : public ::testing::Test {
 protected:
  EventPollFunction Subscribe() {
    return eventManagerSubscribe(road, sockets.path(), handlers, {}, {});
  }
  std::vector<std::string> SocketFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sockets.path()))
      names.push_back(entry.path().string());
    return names;
  }

  CommonFiles::testing::TempFolder folder;   // the business-logic socket
  CommonFiles::testing::TempFolder sockets;  // the listener's, nothing else
  std::shared_ptr<Standins::EventManagerService> service =
      std::make_shared<Standins::EventManagerService>(kTaskId);
  Standins::StandinServer server{folder / "bl", {service}};
  Road road{folder / "bl"};
  std::shared_ptr<CountingHandlers> handlers = std::make_shared<CountingHandlers>();
};

TEST_F(EventManagerSubscriptionTest, EveryEventOfEveryTaskIsDeliveredDuringPollCalls) {
  EventPollFunction poll = Subscribe();
  const auto subscriptions = service->Subscriptions();
  ASSERT_EQ(subscriptions.size(), 1u);
  const auto& info = subscriptions[0].info;
  EXPECT_TRUE(info.filter.task_ids.empty());
  EXPECT_TRUE(info.filter.event_types.empty());
  EXPECT_FALSE(info.persistent);
  EXPECT_EQ(subscriptions[0].header_task_id, kTaskId & 0xffffffffu);
  EXPECT_EQ(subscriptions[0].header_runtime_id, 0u);
  char pid[32];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
  EXPECT_TRUE(std::regex_match(info.address,
                               std::regex(".*/event_listener" + std::string(pid) + "[0-9a-f]{4,}")))
      << info.address;
  EXPECT_EQ(SocketFiles(), std::vector<std::string>{info.address});

  service->Publish(Standins::ScriptedEvent::Of(3, Vigil::Events::ThreatDetectedEventData(), 9));
  service->Publish(
      Standins::ScriptedEvent::Of(6146, Loom::Events::Settings::TaskStateEventData(), 8));
  PollUntil(poll, [&] { return handlers->Count() == 2; }, info.address, "two events");
  std::lock_guard<std::mutex> guard(handlers->mutex);
  EXPECT_EQ(handlers->seen, (std::vector<std::pair<int, unsigned long long>>{{3, 9}, {6146, 8}}));
}

TEST_F(EventManagerSubscriptionTest, TheLastCopyGoneDeletesTheSubscriptionOnceAndTheSocket) {
  EventPollFunction poll = Subscribe();
  EventPollFunction copy = poll;
  const std::string id = service->Subscriptions().at(0).id;
  poll = nullptr;
  EXPECT_TRUE(service->Deleted().empty()) << "a copy still polls";
  copy = nullptr;
  EXPECT_EQ(service->Deleted(), std::vector<std::string>{id});
  EXPECT_TRUE(service->Subscriptions().empty());
  EXPECT_TRUE(SocketFiles().empty());
}

TEST_F(EventManagerSubscriptionTest, AHandlersFailureEndsThePollCall) {
  EventPollFunction poll = Subscribe();
  const std::string address = service->Subscriptions().at(0).info.address;
  handlers->fail = true;
  service->Publish(
      Standins::ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData()));
  try {
    PollUntil(poll, [] { return false; }, address, "the handler's failure out of a poll call");
    ADD_FAILURE() << "the poll call went on";
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "no more events, please");
  }
  poll = nullptr;
  EXPECT_EQ(service->Deleted().size(), 1u);
}

TEST_F(EventManagerSubscriptionTest, AFailedSubscriptionLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
  };
  const Case cases[] = {
      {"no event-manager task", [&] { road.no_event_manager = true; }},
      {"the event manager refuses",
       [&] { service->RefuseNext(1, EventManagerIface::Settings::Error(9, "too many")); }},
      {"no business-logic service", [&] { road = Road(folder / "nobody"); }},
      {"no folder for the socket",
       [&] { std::filesystem::remove(sockets.path()); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    road = Road(folder / "bl");
    c.arrange();
    bool thrown = false;
    try {
      Subscribe();
    } catch (...) {
      thrown = true;
    }
    EXPECT_TRUE(thrown);
    if (std::filesystem::exists(sockets.path())) EXPECT_TRUE(SocketFiles().empty());
    EXPECT_TRUE(service->Subscriptions().empty());
  }
}

}  // namespace
}  // namespace Vigil
