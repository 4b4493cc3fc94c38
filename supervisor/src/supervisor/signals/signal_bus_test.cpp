/*
 * Exercises the signal bus through the supervisor's own signal types: queued registration,
 * detaching, duplicates, handlers of unlisted types, re-entrant use, exceptions and two threads at
 * once. Apart from the last test, which looks at the process-wide bus, each test builds its own
 * SignalManager, so registrations do not leak between tests. Owners write what they receive into a
 * log or a counter, and HandlerWrapper objects connect them to the bus.
 */
#include "supervisor/src/supervisor/signals/signal_bus.h"

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "supervisor/src/supervisor/signals/supervisor_signals.h"

namespace Loom {
namespace Supervisor {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;
using ::testing::UnorderedElementsAre;

const TaskProcessResult kOk(Protocol::ErrorType::Ok);

// Writes "<name> <signal> <id>" for every signal it is given.
struct Owner {
  explicit Owner(std::string owner_name, std::vector<std::string>* out)
      : name(std::move(owner_name)), log(out) {}
  void HandleSignal(const StopSupervisor&) {
    log->push_back(name + " stop");
    // Runs a copy, because the action may clear on_stop while it is executing, which would
    // otherwise destroy the function in mid-call.
    if (auto action = on_stop) action();
  }
  void HandleSignal(const TaskProcessFinished& s) {
    log->push_back(name + " finished " + std::to_string(s.GetTaskProcessId()));
  }
  void HandleSignal(const TaskProcessStarted& s) {
    log->push_back(name + " started " + std::to_string(s.GetTaskProcessId()) + " " +
                   std::to_string(s.GetResult().GetReason()));
  }
  std::string name;
  std::vector<std::string>* log;
  std::function<void()> on_stop;
};

typedef Loom::Signal::HandlerWrapper<Owner, StopSupervisor> StopWrapper;
typedef Loom::Signal::HandlerWrapper<Owner, TaskProcessFinished, TaskProcessStarted> TaskWrapper;

// Not in SignalManager's type list, so the dynamic casts find no match for this signal or for its
// handler.
struct Unlisted : Loom::Signal::Signal {};
struct UnlistedHandler : Loom::Signal::SignalHandler<Unlisted> {
  void HandleSignal(const Unlisted&) override {}
};

TEST(SignalBusTest, QueuedRegistrationsApplyAtTheFirstDispatchAndEachTypeReachesItsOwnOperation) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner supervisor("supervisor", &log), manager("manager", &log);
  auto stop = std::make_shared<StopWrapper>(&supervisor);
  auto tasks = std::make_shared<TaskWrapper>(&manager);
  bus.RegisterHandler(stop);
  bus.RegisterHandler(tasks);
  // Registering only queues the wrappers and calls no owner.
  EXPECT_TRUE(log.empty());

  bus.DispatchSignal(TaskProcessStarted(7, TaskProcessResult(Protocol::ErrorType::TaskProcessNotFound)));
  bus.DispatchSignal(TaskProcessFinished(8, kOk));
  bus.DispatchSignal(StopSupervisor());
  // The 12 is the reason code of TaskProcessNotFound, carried through the signal unchanged.
  EXPECT_THAT(log, ElementsAre("manager started 7 12", "manager finished 8", "supervisor stop"));
}

TEST(SignalBusTest, DetachedHandlersGetNothingAndTheirCallbacksAreNeverCalled) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner supervisor("supervisor", &log);
  auto stop = std::make_shared<StopWrapper>(&supervisor);
  bus.RegisterHandler(stop);
  // The supervisor detaches on its first stop, as the main supervisor does.
  supervisor.on_stop = [&] { stop->Shutdown(); };
  int called = 0;
  bus.DispatchSignal(StopSupervisor([&] { ++called; }));
  // The wrapper is still registered and is called again, but its owner pointer is now null, so
  // nothing is forwarded.
  bus.DispatchSignal(StopSupervisor([&] { ++called; }));
  EXPECT_THAT(log, ElementsAre("supervisor stop"));
  EXPECT_EQ(0, called);  // the owner never called them

  // A wrapper whose owner went away is detached by its destructor as well.
  std::vector<std::string> other_log;
  auto orphan = std::make_shared<Owner>("orphan", &other_log);
  auto wrapper = std::make_shared<TaskWrapper>(orphan.get());
  bus.RegisterHandler(wrapper);
  // Must come before the reset: the wrapper holds a plain pointer, and the dispatch below would
  // follow it into a destroyed owner.
  wrapper->Stop();
  orphan.reset();
  bus.DispatchSignal(TaskProcessFinished(1, kOk));
  EXPECT_TRUE(other_log.empty());
}

TEST(SignalBusTest, OneHandlerRegisteredTwiceRunsOnceAndTwoHandlersOfOneTypeBothRun) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner a("a", &log), b("b", &log);
  auto wa = std::make_shared<TaskWrapper>(&a);
  auto wb = std::make_shared<TaskWrapper>(&b);
  bus.RegisterHandler(wa);
  // The registry keeps handlers in a set, so the second insertion changes nothing and one signal
  // gives one call.
  bus.RegisterHandler(wa);
  bus.RegisterHandler(wb);
  bus.DispatchSignal(TaskProcessFinished(3, kOk));
  // Handlers run in pointer order, which depends on where the wrappers were allocated, so the
  // order is left open.
  EXPECT_THAT(log, UnorderedElementsAre("a finished 3", "b finished 3"));
  // The bus keeps a handler alive even when its owner drops it.
  std::weak_ptr<TaskWrapper> weak = wa;
  wa.reset();
  EXPECT_FALSE(weak.expired());
}

TEST(SignalBusTest, AHandlerOfNoListedTypeMakesThisAndEveryLaterDispatchThrow) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner supervisor("supervisor", &log);
  bus.RegisterHandler(std::make_shared<StopWrapper>(&supervisor));
  bus.RegisterHandler(std::make_shared<UnlistedHandler>());
  // The exception leaves before the queue is cleared, so the second attempt meets the same handler
  // and fails again. The valid StopWrapper queued ahead of it gets nothing either, since delivery
  // starts only after the whole queue is applied.
  for (int attempt = 0; attempt < 2; ++attempt) {
    try {
      bus.DispatchSignal(StopSupervisor());
      FAIL() << "dispatch did not throw";
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ("Cannot register handler", e.Description());
      EXPECT_THAT(e.File(), HasSubstr("signal_bus.h"));
      EXPECT_FALSE(e.Backtrace().empty());
    }
  }
  EXPECT_TRUE(log.empty());
}

TEST(SignalBusTest, SignalsOfNoListedTypeReachNoOneAndHandlersMayRaiseAndRegister) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner supervisor("supervisor", &log), late("late", &log);
  auto stop = std::make_shared<StopWrapper>(&supervisor);
  bus.RegisterHandler(stop);
  bus.DispatchSignal(Unlisted());
  EXPECT_TRUE(log.empty());

  // Inside its handling the owner registers another handler and raises a
  // signal: the lock is not held during delivery, and the registration
  // takes effect at that next dispatch.
  auto late_wrapper = std::make_shared<TaskWrapper>(&late);
  supervisor.on_stop = [&] {
    supervisor.on_stop = nullptr;
    bus.RegisterHandler(late_wrapper);
    // This nested dispatch applies the queue and takes its own copy of the registry, so it sees
    // late_wrapper although the outer dispatch's copy does not.
    bus.DispatchSignal(TaskProcessStarted(5, kOk));
  };
  bus.DispatchSignal(StopSupervisor());
  EXPECT_THAT(log, ElementsAre("supervisor stop", "late started 5 1"));
}

TEST(SignalBusTest, WhatAHandlerThrowsReachesTheRaiserAndLeavesTheBusWorking) {
  SignalManager bus;
  std::vector<std::string> log;
  Owner supervisor("supervisor", &log);
  supervisor.on_stop = [] { throw std::runtime_error("handler failed"); };
  bus.RegisterHandler(std::make_shared<StopWrapper>(&supervisor));
  EXPECT_THROW(bus.DispatchSignal(StopSupervisor()), std::runtime_error);
  supervisor.on_stop = nullptr;
  bus.DispatchSignal(StopSupervisor());
  // The first entry was logged before the action threw, and the second shows that the handler
  // stayed registered.
  EXPECT_THAT(log, ElementsAre("supervisor stop", "supervisor stop"));
}

// Counts deliveries from any thread.
struct CountingOwner {
  void HandleSignal(const StopSupervisor&) { ++stops; }
  // Atomic because both threads may be inside HandleSignal at once; the bus holds no lock during
  // delivery.
  std::atomic<int> stops{0};
};
typedef Loom::Signal::HandlerWrapper<CountingOwner, StopSupervisor> CountingWrapper;

// One thread registers new handlers and dispatches while another dispatches
// without pause: the deliveries must not walk the registry that the other
// thread's registrations change (ThreadSanitizer reported that race).
TEST(SignalBusTest, DispatchesOnOneThreadMeetRegistrationsOnAnother) {
  constexpr int kRounds = 200;
  SignalManager bus;
  CountingOwner first, added;
  // Queued before the thread starts, so whichever thread dispatches first applies it and no
  // dispatch misses it.
  bus.RegisterHandler(std::make_shared<CountingWrapper>(&first));
  std::vector<std::shared_ptr<CountingWrapper>> wrappers;
  // All these wrappers share one owner, so its counter adds up the deliveries to every one of
  // them.
  for (int i = 0; i < kRounds; ++i) wrappers.push_back(std::make_shared<CountingWrapper>(&added));

  std::thread registering([&] {
    for (const auto& wrapper : wrappers) {
      bus.RegisterHandler(wrapper);
      bus.DispatchSignal(StopSupervisor());
    }
  });
  for (int i = 0; i < kRounds; ++i) bus.DispatchSignal(StopSupervisor());
  // Both counters are final only after the join.
  registering.join();

  // Each thread dispatches 200 times, so the first owner is reached exactly 400 times.
  EXPECT_EQ(first.stops.load(), 2 * kRounds);
  // Each dispatch of the registering thread reaches every wrapper it
  // registered so far.
  EXPECT_GE(added.stops.load(), kRounds * (kRounds + 1) / 2);
}

TEST(SignalBusTest, TheProcessWideBusExistsBeforeMainAndIsNeverReplaced) {
  const SignalManagerP& first = GetSignalManager();
  ASSERT_TRUE(first);
  // Compares the bus objects themselves: a second call must hand out the same one, or handlers and
  // raisers would miss each other.
  EXPECT_EQ(first.get(), GetSignalManager().get());
}

}  // namespace
}  // namespace Supervisor
}  // namespace Loom
