// The subscription client against the stand-in event manager, over the
// stand-in's business-logic socket: what travels, what the event manager's
// answers make of the client's local mirror, and the deliveries that follow.
#include <algorithm>
#include <atomic>
#include <thread>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/events/framework_events.h"
#include "common_files/testing/temp_folder.h"
#include "event_manager_iface/event_protocol.h"
#include "event_manager_iface/subscribe_client.h"
#include "libnet/acceptor.h"
#include "libnet/async_transport.h"
#include "libnet/poll_loop.h"
#include "libnet/sync_transport.h"
#include "standins/event_manager.h"
#include "standins/standin_server.h"

namespace Standins {
namespace {

using namespace std::chrono_literals;
using Client = EventManagerIface::SyncSubscribeClientNotPersistant<
    EventManagerIface::Events::subscribe_protocol<Loom::protocol::SyncClient>>;
using EventManagerIface::Settings::SubscriptionId;

// The event manager task's identifier beyond 32 bits: the header carries its
// low half.
constexpr unsigned long long kTaskId = 0x100000005ull;

// Each test gets its own temporary folder, service and server. The members are built in
// declaration order, folder first, because the server needs both the folder's path and the
// service; they are destroyed in reverse, so the server goes before the socket's folder does.
class SubscribeClientTest : public ::testing::Test {
 protected:
  // The default delivery has no events and no stream and closes at once, so tests about commands
  // alone need no listening subscriber. A test that wants events replaces it before it subscribes,
  // since a delivery is what a new subscriber gets.
  SubscribeClientTest()
      : service_(std::make_shared<EventManagerService>(kTaskId)),
        server_(folder_ / "bl.sock", {service_}) {
    Delivery none;
    none.close = true;
    service_->SetDelivery(none);
  }

  // The client is given the full 64-bit task identifier and the address where it wants its events;
  // commands travel over the separate business-logic socket.
  std::unique_ptr<Client> MakeClient(const std::string& address) {
    return std::make_unique<Client>(
        Net::CreateSyncClientTransport(Net::Net_addr<1>(folder_ / "bl.sock"), -1), address,
        kTaskId);
  }
  // The vector is passed by value and handed to the client as it is, so a caller can put
  // identifiers in first and see whether the client appends or overwrites.
  static std::vector<std::string> Listed(Client& client, std::vector<SubscriptionId> ids = {}) {
    client.GetAllSubscriptions(ids);
    std::vector<std::string> texts;
    for (const auto& id : ids) texts.push_back(id.id);
    return texts;
  }

  CommonFiles::testing::TempFolder folder_;
  std::shared_ptr<EventManagerService> service_;
  StandinServer server_;
};

// Follows one subscription through add, list and delete, checking the service's record as well as
// the client's mirror, so a filter lost on the way would show even if the client looked right.
TEST_F(SubscribeClientTest, AddAndDeleteCarryTheFilterAndAddress) {
  auto client = MakeClient(folder_ / "nobody.sock");
  EXPECT_TRUE(Listed(*client).empty());
  const SubscriptionId id = client->AddSubscription<int>({3, -1}, {2049, 4096});
  EXPECT_FALSE(id.id.empty());
  const auto subscriptions = service_->Subscriptions();
  ASSERT_EQ(subscriptions.size(), 1u);
  const auto& info = subscriptions[0].info;
  EXPECT_EQ(info.filter.task_ids, (std::vector<long long>{3, -1}));
  EXPECT_EQ(info.filter.event_types, (std::vector<int>{2049, 4096}));
  EXPECT_EQ(info.address, folder_ / "nobody.sock");
  EXPECT_FALSE(info.persistent);
  // The low 32 bits of 0x100000005 are 5; the high half does not fit in the header.
  EXPECT_EQ(subscriptions[0].header_task_id, 5u);
  EXPECT_EQ(subscriptions[0].header_runtime_id, 0u);
  // Appended behind what the vector holds.
  EXPECT_EQ(Listed(*client, {SubscriptionId("x")}), (std::vector<std::string>{"x", id.id}));

  client->DelSubscription(id);
  EXPECT_TRUE(Listed(*client).empty());
  // The service's own list proves that the deletion travelled; an empty mirror alone would also
  // fit a client that only forgot the entry locally.
  EXPECT_EQ(service_->Deleted(), std::vector<std::string>{id.id});
  // An identifier the mirror does not hold is still sent; the refusal is
  // thrown with the event manager's description.
  try {
    client->DelSubscription(SubscriptionId("never-added"));
    ADD_FAILURE() << "deleting an unknown subscription was not refused";
  } catch (const EventManagerIface::Settings::Error& e) {
    EXPECT_EQ(e.code, 1);
    EXPECT_EQ(e.description, "no such subscription");
  }
}

// A refused add must not leave an entry in the mirror, and a refused deletion must not remove one.
// Both refusals are scripted by command number, 1 for add and 2 for delete.
TEST_F(SubscribeClientTest, RefusalsLeaveTheMirrorAsItWas) {
  auto client = MakeClient(folder_ / "nobody.sock");
  service_->RefuseNext(1, EventManagerIface::Settings::Error(9, 4, "too many"));
  try {
    client->AddSubscription<int>({}, {});
    ADD_FAILURE() << "the refused subscription was accepted";
  } catch (const EventManagerIface::Settings::Error& e) {
    EXPECT_EQ(e.code, 9);
    EXPECT_EQ(e.subcode, 0);  // the client keeps code and description only
    EXPECT_EQ(e.description, "too many");
  }
  EXPECT_TRUE(Listed(*client).empty());

  // The scripted refusal applied to one answer only, so the same add now succeeds and gives the
  // deletion below something to act on.
  const SubscriptionId id = client->AddSubscription<int>({}, {});
  service_->RefuseNext(2, EventManagerIface::Settings::Error(4, 2, "busy"));
  try {
    client->DelSubscription(id);
    ADD_FAILURE() << "the refused deletion was accepted";
  } catch (const EventManagerIface::Settings::Error& e) {
    EXPECT_EQ(e.code, 4);
    EXPECT_EQ(e.subcode, 2);  // a copy of the answer
  }
  EXPECT_EQ(Listed(*client), std::vector<std::string>{id.id});
}

// A bare version 1.0 answer carries no identifier, yet the client takes it as success: the caller
// gets an empty string while the mirror still gains exactly one entry.
TEST_F(SubscribeClientTest, AnOlderAnswerIsSuccessWithAnEmptyIdentifier) {
  auto client = MakeClient(folder_ / "nobody.sock");
  service_->AnswerOldVersionNext();
  const SubscriptionId id = client->AddSubscription<int>({}, {});
  EXPECT_EQ(id.id, "");
  // The mirror holds it under an identifier of its own.
  const auto listed = Listed(*client);
  ASSERT_EQ(listed.size(), 1u);
  EXPECT_FALSE(listed[0].empty());
}

// Runs a real subscriber in the test's process: the service connects back to sub.sock, sends the
// scripted events and counts the acknowledgements, while the handler counts arrivals on its side.
TEST_F(SubscribeClientTest, TheServiceDeliversToTheSubscribersSocket) {
  // A subscriber that counts what it is sent.
  struct Counter : EventManagerIface::Events::Ievent_protocolAsyncHandlers {
    // Atomic because the handlers raise it on the polling thread while the test thread reads it.
    std::atomic<int> events{0};
    void CommandStop(const Responder&) override {}
    void CommandPause(const Responder&) override {}
    void CommandResume(const Responder&) override {}
#define STANDINS_COUNT_(id, name, suffix, payload) \
  void Event##suffix(id_t, id_t, id_t, const payload&) override { ++events; }
    // The table expands to one override per event, all raising the same counter, so the test does
    // not depend on which event type arrives.
    HALVGARD_EVENT_TABLE(STANDINS_COUNT_)
#undef STANDINS_COUNT_
    void OnError(const Loom::protocol::Error&) override {}
  };
  auto counter = std::make_shared<Counter>();
  auto manager = std::make_shared<Net::Manager>();
  auto listener = std::make_shared<Net::LocalSocket>();
  // Listening starts before the subscription is made, because the add is what makes the service
  // connect here. This fatal check also stands before the thread starts, so a failure returns with
  // no thread left to join.
  ASSERT_EQ(listener->Listen(Net::Net_addr<1>(folder_ / "sub.sock"), 5), 0);
  Net::Acceptor<Net::LocalSocket> acceptor(
      listener, manager,
      [counter](std::shared_ptr<Net::LocalSocket> socket, std::weak_ptr<Net::IPoller> poller) {
        EventManagerIface::Events::event_protocol<Loom::protocol::AsyncServer>::Start(
            Net::CreateAsyncServerTransport(socket, poller), counter);
      });
  // The loop needs a thread of its own, since the test thread blocks in the client's calls and in
  // the wait below.
  std::thread loop([manager] { manager->Start(false); });

  Delivery delivery;
  delivery.events.push_back(
      ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData()));
  // The stream repeats the last scripted event, so one event plus four copies makes the five
  // expected below.
  delivery.stream = 4;
  delivery.close = true;
  service_->SetDelivery(delivery);
  auto client = MakeClient(folder_ / "sub.sock");
  client->AddSubscription<int>({}, {});
  // A non-fatal check on purpose of the clean-up below: returning here would destroy a joinable
  // thread, which ends the process.
  EXPECT_TRUE(service_->WaitFor([](const EventManagerService& s) { return s.Delivered() == 5; },
                                30s))
      << "five acknowledged events";
  EXPECT_EQ(counter->events, 5);
  // Stop has to come before join, which waits for the polling loop to return.
  manager->Stop();
  loop.join();
}

}  // namespace
}  // namespace Standins
