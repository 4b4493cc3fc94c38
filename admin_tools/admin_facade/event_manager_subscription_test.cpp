// The facade's subscription against the stand-in product's event manager over
// real sockets, found the way the desktop client finds it: what it
// registers, what reaches the handlers during poll calls, what a handler's
// failure does to the poll call, and what stays behind after teardown and
// after every failure on the way in.
#include "admin_tools/admin_facade/admin_facade.h"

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
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "common_files/testing/temp_folder.h"
#include "event_manager_iface/event_handlers.h"

namespace Vigil {
namespace {

using admin_facade_testing::PollUntil;
using EventManagerIface::Events::IEventHandlers;
using EventPollFunction = AdminFacade::EventPollFunction;
namespace BLS = BLIface::Settings;
namespace C = BLIface::Commands;
using TaskClass = BLIface::Task::TaskClass;

// Counts events; throws from AVBasesAttached when told to.
class CountingHandlers : public IEventHandlers {
 public:
// Makes one override for each row of the event table. In each of them id is a constant, so the
// failure check can hold only in the override for 2049. It stands before the push, so an event
// whose handler throws is not counted.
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

  // Takes the mutex itself, so a caller must not hold it already: std::mutex is not recursive.
  std::size_t Count() {
    std::lock_guard<std::mutex> guard(mutex);
    return seen.size();
  }

  // Atomic because the handler reads it before it takes the mutex.
  std::atomic<bool> fail{false};
  std::mutex mutex;
  // Pairs of event id and task id in order of delivery, guarded by mutex.
  std::vector<std::pair<int, unsigned long long>> seen;
};

class EventManagerSubscriptionTest : public ::testing::Test {
 protected:
  // Both filter lists are empty, which admits all tasks and types. The returned function owns the
  // subscription, so dropping the result ends it.
  EventPollFunction Subscribe() {
    return facade.eventManagerSubscribe(sockets.path(), handlers, {}, {});
  }
  // Lists whatever the folder holds, not just sockets, and throws when the folder does not exist.
  std::vector<std::string> SocketFiles() const {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(sockets.path()))
      names.push_back(entry.path().string());
    return names;
  }

  // The next task list holds, of class 10, tasks with these identifiers.
  void ScriptEventManagerTasks(const std::vector<unsigned long long>& ids) {
    BLS::Proto_TaskDescriptions list;
    for (unsigned long long id : ids)
      list.Descriptions.push_back(std::make_shared<BLS::TaskDescription>(
          Loom::Settings::TaskID(id), L"Event manager", TaskClass::EventManager));
    product.scripted->Queue(C::kInterface, C::Get_Task_List, list);
  }

  // Declared before the facade, so it is built earlier and destroyed later. A poll function local
  // to a test goes before all of these members, so its teardown still finds the service there.
  admin_facade_testing::StandinProduct product;
  CommonFiles::testing::TempFolder sockets;  // the listener's, nothing else
  std::shared_ptr<Standins::EventManagerService> service = product.event_manager;
  AdminFacade facade;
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
  // The registration must carry the task id that the facade looked up, not one the test passed in.
  EXPECT_EQ(subscriptions[0].header_task_id, product.TaskOf(TaskClass::EventManager));
  EXPECT_EQ(subscriptions[0].header_runtime_id, 0u);
  char pid[32];
  std::snprintf(pid, sizeof pid, "%x", static_cast<unsigned>(::getpid()));
  // The process id in hex is followed by at least four more hex digits: for process 4660 the file
  // name starts with event_listener1234.
  EXPECT_TRUE(std::regex_match(info.address,
                               std::regex(".*/event_listener" + std::string(pid) + "[0-9a-f]{4,}")))
      << info.address;
  EXPECT_EQ(SocketFiles(), std::vector<std::string>{info.address});

  service->Publish(Standins::ScriptedEvent::Of(3, Vigil::Events::ThreatDetectedEventData(), 9));
  service->Publish(
      Standins::ScriptedEvent::Of(6146, Loom::Events::Settings::TaskStateEventData(), 8));
  PollUntil(poll, [&] { return handlers->Count() == 2; }, info.address, "two events");
  // Taken only after polling is over, because both the handlers and Count lock this mutex. From
  // here seen is read directly.
  std::lock_guard<std::mutex> guard(handlers->mutex);
  EXPECT_EQ(handlers->seen, (std::vector<std::pair<int, unsigned long long>>{{3, 9}, {6146, 8}}));
}

TEST_F(EventManagerSubscriptionTest, TheLastCopyGoneDeletesTheSubscriptionOnceAndTheSocket) {
  EventPollFunction poll = Subscribe();
  EventPollFunction copy = poll;
  // Read while the subscription is still listed, as the list is empty after teardown.
  const std::string id = service->Subscriptions().at(0).id;
  // Drops one of two owners of the shared listener, so its destructor must not run yet.
  poll = nullptr;
  EXPECT_TRUE(service->Deleted().empty()) << "a copy still polls";
  // The last owner goes, and the listener's destructor runs inside this assignment, so the results
  // can be checked at once without polling.
  copy = nullptr;
  EXPECT_EQ(service->Deleted(), std::vector<std::string>{id});
  EXPECT_TRUE(service->Subscriptions().empty());
  EXPECT_TRUE(SocketFiles().empty());
}

TEST_F(EventManagerSubscriptionTest, AHandlersFailureEndsThePollCall) {
  EventPollFunction poll = Subscribe();
  const std::string address = service->Subscriptions().at(0).info.address;
  // Set before the event is published, so that the first delivery already throws.
  handlers->fail = true;
  service->Publish(
      Standins::ScriptedEvent::Of(2049, Loom::Events::Settings::AVBasesAttachedEventData()));
  try {
    // The condition is never true, so the wait cannot end in success and the handler's exception
    // has to end it.
    PollUntil(poll, [] { return false; }, address, "the handler's failure out of a poll call");
    ADD_FAILURE() << "the poll call went on";
  } catch (const std::runtime_error& e) {
    // Comparing the whole text tells the handler's own exception from another runtime_error raised
    // on the way.
    EXPECT_STREQ(e.what(), "no more events, please");
  }
  // A poll call that threw leaves the subscription registered; releasing the function still
  // deletes it, once.
  poll = nullptr;
  EXPECT_EQ(service->Deleted().size(), 1u);
}

TEST_F(EventManagerSubscriptionTest, AFailedSubscriptionLeavesNothingBehind) {
  struct Case {
    const char* name;
    std::function<void()> arrange;
    const char* what;  // part of the message; empty: the system's own words
  };
  // Order matters: the last case removes the socket folder, and the loop does not make it again.
  // The 32-bit case adds 2^32 to the real task id, so 10 would become 4294967306. Cut to 32 bits
  // that is 10 again, and the subscription would succeed unnoticed if the range were not checked.
  const Case cases[] = {
      {"no event-manager task", [&] { ScriptEventManagerTasks({}); },
       "Couldn't get task of class 10"},
      {"two event-manager tasks", [&] { ScriptEventManagerTasks({10, 11}); },
       "More than one task of class 10 found"},
      {"a task id that does not fit in 32 bits",
       [&] { ScriptEventManagerTasks({(1ull << 32) + product.TaskOf(TaskClass::EventManager)}); },
       "does not fit in 32 bits"},
      {"the event manager refuses",
       [&] { service->RefuseNext(1, EventManagerIface::Settings::Error(9, "too many")); },
       "too many"},
      {"no business-logic service",
       [&] { service_road_testing::SetAppInfoFile(product.folder / "nobody"); }, ""},
      {"no folder for the socket", [&] { std::filesystem::remove(sockets.path()); }, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Undoes the case that points the facade at a service that is not there, so each case starts
    // from a reachable product.
    service_road_testing::SetAppInfoFile(product.folder / "1415");
    // As the service API does after each failed call: the address is found
    // anew.
    facade.resetClients();
    // Runs after the resets above, which would otherwise overwrite the broken address that one of
    // the cases sets.
    c.arrange();
    try {
      Subscribe();
      ADD_FAILURE() << "subscribed";
    } catch (const std::exception& e) {
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
    } catch (const EventManagerIface::Settings::Error& e) {
      // The refusal carries its text in description, which is compared whole and not searched.
      EXPECT_EQ(e.description, c.what);
    }
    // The folder is gone after the last case, and listing it would throw.
    if (std::filesystem::exists(sockets.path())) {
      EXPECT_TRUE(SocketFiles().empty());
    }
    // Checked in each case, with or without a folder: no failed step may leave a registration at
    // the event manager.
    EXPECT_TRUE(service->Subscriptions().empty());
  }
}

}  // namespace
}  // namespace Vigil
