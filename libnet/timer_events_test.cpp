#include "libnet/timer_events.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libnet/error.h"
#include "libnet/loop_clock.h"
#include "libnet/testing/loop_helpers.h"
#include "libnet/testing/manual_loop_clock.h"

namespace Net {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;

class FnTimed : public Events::Callback {
 public:
  FnTimed(std::function<bool(int)> fire, std::function<void(int)> shutdown = {})
      : fire_(std::move(fire)), shutdown_(std::move(shutdown)) {}
  bool Fire(int id, void*) override { return fire_(id); }
  void Shutdown(int id, void*) override {
    if (shutdown_) shutdown_(id);
  }

 private:
  std::function<bool(int)> fire_;
  std::function<void(int)> shutdown_;
};

class FnCycle : public Events::Callback1 {
 public:
  explicit FnCycle(std::function<bool(bool)> call) : call_(std::move(call)) {}
  bool BeforePoll(int, void*) override { return call_(true); }
  bool AfterPoll(int, void*) override { return call_(false); }

 private:
  std::function<bool(bool)> call_;
};

// Each test owns the loop clock; events are added at 1000.
class TimerEventsTest : public ::testing::Test {
 protected:
  // A timed event that logs its name and answers `again`.
  int Add(const std::string& name, int seconds, bool again = false) {
    return events_.AddEvent(std::make_shared<FnTimed>([this, name, again](int) {
                              log_.push_back(name);
                              return again;
                            }),
                            seconds, nullptr);
  }
  std::vector<std::string> RunAndTake(bool before = true) {
    events_.Run(before);
    std::vector<std::string> out;
    out.swap(log_);
    return out;
  }

  testing::ManualLoopClock clock_{1000};
  EventsImp events_;
  std::vector<std::string> log_;
};

TEST_F(TimerEventsTest, FiresWhenDueAndRepeatsWhileAnsweringTrue) {
  EXPECT_EQ(events_.Timeout(), -1);
  Add("once", 0);
  Add("every3", 3, true);
  Add("always", 0, true);  // period 0: every Run

  EXPECT_THAT(RunAndTake(), ElementsAre("always", "once"));
  EXPECT_EQ(events_.Timeout(), 0);  // "always" is due again at once
  clock_.Advance(2);
  EXPECT_THAT(RunAndTake(false), ElementsAre("always"));
  clock_.Advance(1);
  EXPECT_THAT(RunAndTake(), ElementsAre("always", "every3"));
  clock_.Advance(2);
  EXPECT_THAT(RunAndTake(), ElementsAre("always"));  // next "every3" at 1006
  clock_.Advance(10);
  EXPECT_THAT(RunAndTake(), ElementsAre("always", "every3"));  // once, however late
}

TEST_F(TimerEventsTest, TimeoutCountsToTheFirstDueEvent) {
  Add("late", 9);
  Add("early", 4);
  EXPECT_EQ(events_.Timeout(), 4);
  clock_.Advance(6);
  EXPECT_EQ(events_.Timeout(), 0);  // overdue
  EXPECT_THAT(RunAndTake(), ElementsAre("early"));
  EXPECT_EQ(events_.Timeout(), 3);
}

TEST_F(TimerEventsTest, EqualDueTimesOrderedByInsertionRule) {
  // Equal to the front: the newcomer goes in front of it. Equal to a later
  // entry: after it and after those added before.
  Add("A", 5);
  Add("B", 5);
  Add("C", 5);
  Add("X", 1);  // now at the front, due before the others
  Add("D", 5);
  Add("E", 5);
  clock_.Advance(5);
  EXPECT_THAT(RunAndTake(), ElementsAre("X", "C", "B", "A", "D", "E"));
}

TEST_F(TimerEventsTest, CallbacksRemoveAndAddEventsWhileFiring) {
  int added = -1;
  int victim = Add("victim", 0, true);
  int self = events_.AddEvent(std::make_shared<FnTimed>([&](int id) {
                                log_.push_back("self");
                                events_.RemoveEvent(id);      // itself
                                events_.RemoveEvent(victim);  // another, also due
                                added = Add("added", 2);
                                return true;
                              }),
                              0, nullptr);  // in front of the victim
  EXPECT_THAT(RunAndTake(), ElementsAre("self"));
  EXPECT_NE(added, self);
  // The event added while firing counts from the moment it was added.
  EXPECT_EQ(events_.Timeout(), 2);
  clock_.Advance(2);
  EXPECT_THAT(RunAndTake(), ElementsAre("added"));
  EXPECT_EQ(events_.Timeout(), -1);
}

TEST_F(TimerEventsTest, CallbacksRunWithoutTheQueueLock) {
  // While a callback runs, another thread adds, removes, asks and restarts
  // events, and the callback waits for it: a callback that sends or
  // registers with the loop must never hold the queue's lock, which the loop
  // takes under its own.
  testing::Waiter waiter;
  bool firing = false;
  bool other_done = false;
  int added = -1;
  long timeout = -2;
  const int victim = Add("victim", 0);
  events_.AddEvent(std::make_shared<FnTimed>([&](int) {
                     log_.push_back("first");
                     {
                       std::lock_guard<std::mutex> lock(waiter.mutex());
                       firing = true;
                     }
                     waiter.Notify();
                     waiter.Wait([&] { return other_done; },
                                 "another thread's changes to the queue while a callback runs");
                     return false;
                   }),
                   0, nullptr);  // in front of the victim
  std::thread other([&] {
    try {
      waiter.Wait([&] { return firing; }, "the first callback to run");
    } catch (const std::exception& e) {
      ADD_FAILURE() << e.what();
      return;
    }
    added = Add("added", 1);
    events_.RemoveEvent(victim);  // due in the same Run, after the callback
    timeout = events_.Timeout();
    events_.Fixup();
    {
      std::lock_guard<std::mutex> lock(waiter.mutex());
      other_done = true;
    }
    waiter.Notify();
  });
  EXPECT_NO_THROW(events_.Run(true));
  other.join();
  EXPECT_THAT(log_, ElementsAre("first"));
  log_.clear();
  EXPECT_EQ(timeout, 0);  // the running one is due
  EXPECT_NE(added, -1);
  EXPECT_EQ(events_.Timeout(), 1);
  clock_.Advance(1);
  EXPECT_THAT(RunAndTake(), ElementsAre("added"));
  EXPECT_EQ(events_.Timeout(), -1);
}

TEST_F(TimerEventsTest, EventAddedByPerCycleCallbackFiresWhenNothingElseIsDue) {
  // Per-cycle callbacks run with the queue marked running, so what they add
  // waits in the pending list; it must reach the timed list at the end of
  // that Run even though no timed event was due then.
  Add("later", 50);
  events_.AddEvent(std::make_shared<FnCycle>([&](bool) {
                     Add("fresh", 0);
                     return false;
                   }),
                   nullptr);
  EXPECT_THAT(RunAndTake(), IsEmpty());
  EXPECT_EQ(events_.Timeout(), 0);
  EXPECT_THAT(RunAndTake(false), ElementsAre("fresh"));

  EventsImp empty_queue;  // the same with no timed event queued at all
  empty_queue.AddEvent(std::make_shared<FnCycle>([&](bool) {
                         empty_queue.AddEvent(std::make_shared<FnTimed>([&](int) {
                                                log_.push_back("fresh");
                                                return false;
                                              }),
                                              0, nullptr);
                         return false;
                       }),
                       nullptr);
  empty_queue.Run(true);
  EXPECT_EQ(empty_queue.Timeout(), 0);
  empty_queue.Run(true);
  EXPECT_THAT(log_, ElementsAre("fresh"));
}

TEST_F(TimerEventsTest, PerCycleEventsRunBeforeOrAfterAndLeaveOnFalse) {
  std::vector<std::string> calls;
  int keep = events_.AddEvent(std::make_shared<FnCycle>([&](bool before) {
                                calls.push_back(before ? "keep:before" : "keep:after");
                                return true;
                              }),
                              nullptr);
  events_.AddEvent(std::make_shared<FnCycle>([&](bool before) {
                     calls.push_back(before ? "once:before" : "once:after");
                     return false;
                   }),
                   nullptr);
  events_.Run(true);
  events_.Run(false);
  events_.RemoveEvent(keep);
  events_.Run(true);
  EXPECT_THAT(calls, ElementsAre("keep:before", "once:before", "keep:after"));
  // One id counter for both kinds.
  EXPECT_EQ(Add("t", 1), 2);
}

TEST_F(TimerEventsTest, ShutdownCallsEachLiveEventOnceAndClosesTheQueue) {
  std::vector<std::string> shut;
  auto make = [&](const std::string& name) {
    return events_.AddEvent(std::make_shared<FnTimed>([](int) { return true; },
                                                      [&shut, name](int) { shut.push_back(name); }),
                            10, nullptr);
  };
  make("A");
  int b = make("B");
  make("C");
  // Marked removed inside a Run, just before the shutdown walk.
  events_.AddEvent(std::make_shared<FnCycle>([&](bool) {
                     events_.RemoveEvent(b);
                     return false;
                   }),
                   nullptr);
  events_.Shutdown();
  try {
    Add("refused", 1);
    FAIL() << "AddEvent after Shutdown must throw";
  } catch (const Error& e) {
    EXPECT_STREQ(e.what(), "AddEvent after shutdown call");
  }
  events_.Run(true);
  events_.Run(true);
  EXPECT_THAT(shut, ElementsAre("C", "A"));  // list order: equal due times, newest first
  EXPECT_EQ(events_.Timeout(), -1);
  // The refused call used up id 4.
  EXPECT_EQ(events_.AddEvent(std::make_shared<FnCycle>([](bool) { return true; }), nullptr), 5);
}

TEST_F(TimerEventsTest, ClockGoingBackFiresEvents) {
  Add("back", 10);
  clock_.Set(995);  // before the moment the event was scheduled
  EXPECT_THAT(RunAndTake(), ElementsAre("back"));
}

TEST_F(TimerEventsTest, FixupRestartsFromNowAndKeepsTheFirstEarliest) {
  Add("ten", 10);  // due 1010
  clock_.Set(1009);
  Add("five", 5);  // due 1014
  events_.Fixup();  // ten: 1019, five: 1014
  EXPECT_EQ(events_.Timeout(), 5);
  clock_.Advance(5);
  EXPECT_THAT(RunAndTake(), ElementsAre("five"));
}

TEST_F(TimerEventsTest, ThrowingCallbackLeavesTheQueueConsistent) {
  bool thrown = false;
  events_.AddEvent(std::make_shared<FnTimed>([&](int) -> bool {
                     if (!thrown) {
                       thrown = true;
                       Add("from-throwing", 0);
                       throw std::runtime_error("boom");
                     }
                     log_.push_back("retry");
                     return false;
                   }),
                   0, nullptr);
  Add("behind", 3);
  EXPECT_THROW(events_.Run(true), std::runtime_error);
  // Not left running: this goes straight to the timed list.
  Add("outside", 0);
  EXPECT_EQ(events_.Timeout(), 0);
  EXPECT_THAT(RunAndTake(), ElementsAre("outside", "retry", "from-throwing"));
  clock_.Advance(3);
  EXPECT_THAT(RunAndTake(), ElementsAre("behind"));
}

TEST_F(TimerEventsTest, WakeHookHearsOfTimedEventsAddedFromOutside) {
  int wakes = 0;
  events_.SetWakeHook([&] { ++wakes; });
  Add("outside", 1);
  EXPECT_EQ(wakes, 1);
  events_.AddEvent(std::make_shared<FnCycle>([&](bool) {
                     Add("inside", 0);  // the loop computes its wait after Run anyway
                     return false;
                   }),
                   nullptr);
  EXPECT_EQ(wakes, 1);  // per-cycle events do not change the wait
  events_.Run(true);
  EXPECT_EQ(wakes, 1);
}

TEST_F(TimerEventsTest, BadArgumentsAreRefused) {
  EXPECT_THROW(events_.AddEvent(std::shared_ptr<Events::Callback>(), 1, nullptr), Error);
  EXPECT_THROW(events_.AddEvent(std::shared_ptr<Events::Callback1>(), nullptr), Error);
  EXPECT_THROW(Add("negative", -1), Error);
  EXPECT_EQ(events_.Timeout(), -1);
  events_.RemoveEvent(12345);  // unknown: nothing happens
}

}  // namespace
}  // namespace Net
