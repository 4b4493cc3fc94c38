#include "libnet/poll_loop.h"

#include <errno.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>

#include <chrono>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "libnet/acceptor.h"
#include "libnet/error.h"
#include "libnet/local_socket.h"
#include "libnet/loop_clock.h"
#include "libnet/testing/manual_loop_clock.h"
#include "libnet/testing/loop_helpers.h"
#include "common_files/testing/bounded_wait.h"
#include "common_files/testing/temp_folder.h"

namespace Net {
namespace {

using testing::CountingHandler;
using testing::CycleCounter;
using testing::LoopThread;
using testing::SocketPair;
using testing::Waiter;

// A descriptor that is always writable: registering it for writing makes
// the next cycle handle something, so Start(true) returns after it.
class PollLoopTest : public ::testing::Test {
 protected:
  void Kick() { manager_->SetPoll(std::weak_ptr<Fd>(kick_.near), PollMask::Write); }
  void KickAndRunOnce() {
    Kick();
    manager_->Start(true);
  }
  // Whether the manager still holds the descriptor.
  static bool Held(const std::shared_ptr<LocalSocket>& s) { return s.use_count() > 1; }
  // Waits, bounded, until the loop thread's Start has returned, then joins
  // it; a loop that never returns fails the test instead of hanging it.
  void AwaitReturn(LoopThread& loop, const std::string& what) {
    CommonFiles::testing::PollUntil([&] { return loop.done(); }, what);
    loop.Join();
  }
  // Declared after a LoopThread: a test that leaves early stops the loop
  // before the thread is joined.
  struct StopWhenLeaving {
    std::shared_ptr<Manager> manager;
    ~StopWhenLeaving() { manager->Stop(); }
  };

  std::shared_ptr<Manager> manager_ = std::make_shared<Manager>();
  std::shared_ptr<CountingHandler> kick_handler_ = std::make_shared<CountingHandler>();
  SocketPair kick_{kick_handler_};
};

TEST_F(PollLoopTest, SetPollRefusesBadMasksAndClosedDescriptors) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  for (long mask : {0L, 1L, 3L, 5L, 7L, 10L, 12L, 16L, -2L}) {
    SCOPED_TRACE(mask);
    try {
      manager_->SetPoll(std::weak_ptr<Fd>(pair.near), mask);
      ADD_FAILURE() << "mask accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid poll type mask");
    }
  }
  auto closed = std::make_shared<LocalSocket>(h, -1, -1, -1, false);
  std::weak_ptr<Fd> expired = std::make_shared<LocalSocket>();
  for (const std::weak_ptr<Fd>& fd : {std::weak_ptr<Fd>(closed), expired}) {
    try {
      manager_->SetPoll(fd, PollMask::Read);
      ADD_FAILURE() << "descriptor accepted";
    } catch (const Error& e) {
      EXPECT_STREQ(e.what(), "Invalid fd number");
    }
  }
  EXPECT_FALSE(Held(pair.near));
  EXPECT_FALSE(Held(closed));
}

TEST_F(PollLoopTest, ReadInterestIsOneShotAndTheEntryIsDropped) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  pair.WriteFar("x");  // stays unread: the socket stays readable
  KickAndRunOnce();
  EXPECT_EQ(h->in, 1);
  EXPECT_FALSE(Held(pair.near));

  KickAndRunOnce();
  EXPECT_EQ(h->in, 1);  // no new registration, no new event

  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  KickAndRunOnce();
  EXPECT_EQ(h->in, 2);
}

TEST_F(PollLoopTest, TwoRegistrationsMakeOneEntryWriteFirst) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Write);
  pair.WriteFar("x");
  manager_->Start(true);
  EXPECT_EQ(h->trace, "out in ");
  EXPECT_FALSE(Held(pair.near));
}

TEST_F(PollLoopTest, SecondKindOfWriteInterestClearsOnItsOwn) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Write);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::WriteSecond);
  manager_->Start(true);  // the plain write goes first
  EXPECT_EQ(h->out, 1);
  EXPECT_TRUE(Held(pair.near));
  manager_->Start(true);  // then the second kind
  EXPECT_EQ(h->out, 2);
  EXPECT_FALSE(Held(pair.near));

  // Read together with the second kind: each clears, nothing spins.
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::WriteSecond);
  pair.WriteFar("x");
  manager_->Start(true);
  EXPECT_EQ(h->out, 3);
  EXPECT_EQ(h->in, 1);
  EXPECT_FALSE(Held(pair.near));
}

TEST_F(PollLoopTest, RemovePollThenSetPollRevivesTheEntry) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  pair.WriteFar("x");
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  manager_->RemovePoll(std::weak_ptr<Fd>(pair.near));
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Write);
  manager_->Start(true);
  EXPECT_EQ(h->trace, "out ");  // the read interest went with the removal

  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  manager_->RemovePoll(std::weak_ptr<Fd>(pair.near));
  KickAndRunOnce();
  EXPECT_EQ(h->in, 0);
  EXPECT_FALSE(Held(pair.near));
  manager_->RemovePoll(std::weak_ptr<Fd>(pair.near));  // unknown: nothing happens
}

// The poll set is kept from one cycle to the next: a descriptor that leaves
// it gives its place to another, which must go on hearing its own events,
// and one registered again from another thread comes back. One Start
// throughout (a new Start fills its set afresh).
TEST_F(PollLoopTest, DescriptorsLeavingTheSetLeaveTheOthersTheirOwnEvents) {
  constexpr int kPairs = 6;
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  std::vector<std::shared_ptr<CountingHandler>> handlers;
  std::vector<std::unique_ptr<SocketPair>> pairs;
  for (int i = 0; i < kPairs; ++i) {
    handlers.push_back(std::make_shared<CountingHandler>());
    pairs.push_back(std::make_unique<SocketPair>(handlers.back()));
    manager_->SetPoll(std::weak_ptr<Fd>(pairs.back()->near), PollMask::Read);
  }
  auto reads = [&] {
    std::string counts;
    for (const auto& h : handlers) counts += std::to_string(h->in.load());
    return counts;
  };
  auto await = [&](const std::string& counts) {
    waiter.Wait([&] { return reads() == counts; }, "reads " + counts);
  };
  LoopThread loop(manager_);
  StopWhenLeaving stop{manager_};

  pairs[0]->WriteFar("x");  // the first and one in the middle leave
  pairs[2]->WriteFar("x");
  await("101000");
  pairs[5]->WriteFar("x");  // the last, moved into a freed place
  await("101001");
  pairs[3]->WriteFar("x");
  pairs[1]->WriteFar("x");
  await("111101");
  manager_->SetPoll(std::weak_ptr<Fd>(pairs[2]->near), PollMask::Read);
  pairs[4]->WriteFar("x");
  await("112111");
  manager_->Stop();
  loop.Join();
  EXPECT_EQ(reads(), "112111");  // readable still, but no longer registered
}

struct TimeoutCase {
  const char* name;
  long mask;
  int read_timeout;
  int write_timeout;
  const char* expected;  // the handler's trace once the time-out is due
};

class PollLoopTimeoutTest : public PollLoopTest,
                            public ::testing::WithParamInterface<TimeoutCase> {};

// A time-out is reported once, in the first cycle in which the loop clock has
// advanced its length past its start, and clears its interest. Lengths of 0
// or below never expire.
TEST_P(PollLoopTimeoutTest, ReportedOnceWhenTheClockHasAdvancedEnough) {
  const TimeoutCase& c = GetParam();
  testing::ManualLoopClock clock(1000);
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h, c.read_timeout, c.write_timeout);
  if (c.mask & PollMask::Write) {
    // Fill the socket so that it is not writable.
    std::string block(4096, 'z');
    while (::write(pair.near->get_fd(), block.data(), block.size()) > 0) {
    }
  }
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), c.mask);

  clock.Set(1004);
  KickAndRunOnce();
  EXPECT_EQ(h->trace, "");
  clock.Set(1005);
  KickAndRunOnce();
  EXPECT_EQ(h->trace, c.expected);
  clock.Set(1100);
  KickAndRunOnce();
  EXPECT_EQ(h->trace, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PollLoopTimeoutTest,
    ::testing::Values(TimeoutCase{"read", PollMask::Read, 5, -1, "in_timeout "},
                      TimeoutCase{"write", PollMask::Write, -1, 5, "out_timeout "},
                      TimeoutCase{"both", PollMask::ReadWrite, 5, 5, "out_timeout in_timeout "},
                      TimeoutCase{"zero", PollMask::Read, 0, -1, ""},
                      TimeoutCase{"negative", PollMask::Read, -7, -1, ""}),
    [](const ::testing::TestParamInfo<TimeoutCase>& info) { return info.param.name; });

TEST_F(PollLoopTest, TimeoutOfAnIdleLoopNeedsNoOtherEvent) {
  testing::ManualLoopClock clock(1000);
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h, 3, -1);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  clock.Set(1003);
  manager_->Start(true);  // the wait is 0 seconds; the time-out pass serves it
  EXPECT_EQ(h->trace, "in_timeout ");
  EXPECT_FALSE(Held(pair.near));
}

// The loop keeps its earliest deadline through a second of its clock: a
// registration in that second with an earlier deadline must still shorten
// the wait. Here the kept one is 100 seconds away, beyond any test's wait.
TEST_F(PollLoopTest, LaterRegistrationWithAnEarlierDeadlineShortensTheWait) {
  testing::ManualLoopClock clock(1000);
  auto late = std::make_shared<CountingHandler>();
  auto early = std::make_shared<CountingHandler>();
  SocketPair far_off(late, 100, -1);
  SocketPair soon(early, 1, -1);
  manager_->SetPoll(std::weak_ptr<Fd>(far_off.near), PollMask::Read);
  KickAndRunOnce();  // its wait was taken from the deadline of second 1100
  manager_->SetPoll(std::weak_ptr<Fd>(soon.near), PollMask::Read);
  {
    // Second 1000 still: the wait ends at second 1001's deadline, with
    // nothing due yet, so Start(true) returns.
    LoopThread loop(manager_, true);
    // A wait that is too long fails the test rather than keeping it.
    struct StopIfWaiting {
      LoopThread& loop;
      std::shared_ptr<Manager> manager;
      ~StopIfWaiting() {
        if (!loop.done()) manager->Stop();
      }
    } stop{loop, manager_};
    AwaitReturn(loop, "the wait to end at the deadline registered last");
  }
  EXPECT_EQ(early->trace, "");
  clock.Set(1001);
  KickAndRunOnce();
  EXPECT_EQ(early->trace, "in_timeout ");
  EXPECT_EQ(late->trace, "");
}

TEST_F(PollLoopTest, StartOnceRunsDueTimerEventsBeforeAndAfterTheWait) {
  struct Repeat : Events::Callback {
    int fired = 0;
    bool Fire(int, void*) override { return ++fired < 10; }
  };
  auto repeat = std::make_shared<Repeat>();
  manager_->GetEvents().lock()->AddEvent(repeat, 0, nullptr);
  manager_->Start(true);  // due now, then a wait of 0 seconds
  EXPECT_EQ(repeat->fired, 2);
}

TEST_F(PollLoopTest, StopFromAnotherThreadWakesTheLoopAndStopsItForGood) {
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  LoopThread loop(manager_);
  waiter.Wait([&] { return cycles->before > 0; }, "the first cycle");  // nothing registered: waits for ever
  manager_->Stop();
  loop.Join();

  Kick();
  manager_->Start(false);  // stopped: returns at once
  manager_->Start(true);
  EXPECT_EQ(kick_handler_->out, 0);
}

TEST_F(PollLoopTest, RegistrationFromAnotherThreadEndsAStartOnce) {
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  // Readable, so that the cycle ends even when the registration comes in
  // before the loop fills its poll set; after that, only the wake-up ends it.
  pair.WriteFar("x");
  LoopThread loop(manager_, /*once=*/true);
  StopWhenLeaving stop{manager_};
  waiter.Wait([&] { return cycles->before > 0; }, "the first cycle");
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  AwaitReturn(loop, "Start(true) to return after the registration woke it");
}

TEST_F(PollLoopTest, TimedEventAddedFromAnotherThreadWakesTheLoop) {
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  LoopThread loop(manager_, /*once=*/true);
  StopWhenLeaving stop{manager_};
  waiter.Wait([&] { return cycles->before > 0; }, "the first cycle");

  struct Once : Events::Callback {
    std::atomic<int> fired{0};
    bool Fire(int, void*) override {
      ++fired;
      return false;
    }
  };
  auto once = std::make_shared<Once>();
  manager_->GetEvents().lock()->AddEvent(once, 0, nullptr);
  AwaitReturn(loop, "Start(true) to return after the timed event woke it");
  EXPECT_EQ(once->fired, 1);
}

// Busy looks at the registered descriptors from another thread while the
// loop drops and renews its wake-up registrations; no wake-up may get lost.
// Idle work waits while descriptors are ready and runs once none is: here
// after the handler has taken the three bytes that came together, one a
// cycle.
TEST_F(PollLoopTest, IdleWorkRunsOnceNothingIsReady) {
  auto h = std::make_shared<CountingHandler>();
  SocketPair pair(h);
  std::string order;
  bool queued = false;
  h->on_in = [&](std::weak_ptr<Fd> fd) {
    char c = 0;
    ASSERT_EQ(::read(pair.near->get_fd(), &c, 1), 1);
    order += c;
    manager_->SetPoll(fd, PollMask::Read);
    if (queued) return;
    queued = true;
    manager_->WhenIdle([&] {
      order += '|';
      queued = false;
      manager_->Stop();
    });
  };
  pair.WriteFar("abc");
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  manager_->Start(false);
  EXPECT_EQ(order, "abc|");
}

TEST_F(PollLoopTest, IdleWorkFromAnotherThreadWakesTheLoop) {
  Waiter waiter;
  bool ran = false;
  LoopThread loop(manager_);
  manager_->WhenIdle([&] {
    {
      std::lock_guard<std::mutex> lock(waiter.mutex());
      ran = true;
    }
    waiter.Notify();
  });
  waiter.Wait([&] { return ran; }, "the idle work to run on the waiting loop");
  manager_->Stop();
  loop.Join();
}

TEST_F(PollLoopTest, BusyQuestionsFromAnotherThreadLoseNoWakeUp) {
  Waiter waiter;
  auto h = std::make_shared<CountingHandler>();
  h->on_out = [&](std::weak_ptr<Fd>) { waiter.Notify(); };
  SocketPair pair(h);
  LoopThread loop(manager_);
  std::atomic<bool> done{false};
  std::thread asker([&] {
    while (!done) manager_->Busy();
  });
  for (int i = 1; i <= 500; ++i) {
    manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Write);
    waiter.Wait([&] { return h->out == i; }, "write event " + std::to_string(i));
  }
  done = true;
  asker.join();
  manager_->Stop();
  loop.Join();
}

TEST_F(PollLoopTest, ShutdownWaitsForBusyHandlersAndIgnoresListeners) {
  CommonFiles::testing::TempFolder folder;
  auto listener = std::make_shared<LocalSocket>();
  ASSERT_EQ(listener->Listen(Net_addr<1>(folder / "sock"), 5), 0);
  std::atomic<int> accepted{0};
  Acceptor<LocalSocket> acceptor(listener, manager_,
                                 [&](std::shared_ptr<LocalSocket>, std::weak_ptr<IPoller>) {
                                   ++accepted;
                                 });

  auto h = std::make_shared<CountingHandler>();
  h->is_busy = true;
  SocketPair pair(h);
  manager_->SetPoll(std::weak_ptr<Fd>(pair.near), PollMask::Read);
  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);

  LoopThread loop(manager_);
  waiter.Wait([&] { return cycles->before > 0; }, "the first cycle");
  int seen = cycles->after;
  manager_->Shutdown();
  EXPECT_EQ(h->shutdowns, 1);
  // The wait that still watched the listener ends with the shutdown.
  waiter.Wait([&] { return cycles->after > seen; }, "the next cycle to end");

  auto client = std::make_shared<LocalSocket>();
  ASSERT_EQ(client->Connect(Net_addr<1>(folder / "sock")), 0);
  seen = cycles->after;
  Kick();
  waiter.Wait([&] { return cycles->after > seen; }, "the next cycle to end");
  seen = cycles->after;
  Kick();
  waiter.Wait([&] { return cycles->after > seen; }, "the next cycle to end");
  EXPECT_FALSE(loop.done());  // still busy

  h->is_busy = false;
  Kick();
  loop.Join();
  EXPECT_EQ(accepted, 0);
}

TEST_F(PollLoopTest, HandlerExceptionLeavesTheLoopUsable) {
  auto quiet = std::make_shared<CountingHandler>();
  auto thrower = std::make_shared<CountingHandler>();
  thrower->on_in = [](std::weak_ptr<Fd>) { throw std::runtime_error("handler failed"); };
  SocketPair first(quiet), second(thrower);
  first.WriteFar("x");
  second.WriteFar("x");
  manager_->SetPoll(std::weak_ptr<Fd>(first.near), PollMask::Read);
  manager_->SetPoll(std::weak_ptr<Fd>(second.near), PollMask::Read);

  EXPECT_THROW(manager_->Start(true), std::runtime_error);
  EXPECT_EQ(quiet->in, 1);
  EXPECT_FALSE(Held(first.near));  // its removal was not left half done

  EXPECT_NO_THROW(KickAndRunOnce());
  EXPECT_FALSE(Held(second.near));
  manager_->SetPoll(std::weak_ptr<Fd>(first.near), PollMask::Read);
  KickAndRunOnce();
  EXPECT_EQ(quiet->in, 2);
}

// Many ready descriptors in one pass; a client connecting while the pass
// runs is accepted by the check every 100 descriptors, unless the loop is
// shutting down.
class PollLoopManyTest : public PollLoopTest, public ::testing::WithParamInterface<bool> {};

TEST_P(PollLoopManyTest, EveryReadyDescriptorIsServedOnceInOnePass) {
  const bool shutting_down = GetParam();
  CommonFiles::testing::TempFolder folder;
  const Net_addr<1> address(folder / "sock");
  auto listener = std::make_shared<LocalSocket>();
  ASSERT_EQ(listener->Listen(address, 5), 0);
  int accepted = 0;
  Acceptor<LocalSocket> acceptor(
      listener, manager_,
      [&](std::shared_ptr<LocalSocket>, std::weak_ptr<IPoller>) { ++accepted; });

  constexpr int kPairs = 150;
  std::vector<std::shared_ptr<CountingHandler>> handlers;
  std::vector<std::unique_ptr<SocketPair>> pairs;
  auto client = std::make_shared<LocalSocket>();
  for (int i = 0; i < kPairs; ++i) {
    handlers.push_back(std::make_shared<CountingHandler>());
    pairs.push_back(std::make_unique<SocketPair>(handlers.back()));
    pairs.back()->WriteFar("x");
    manager_->SetPoll(std::weak_ptr<Fd>(pairs.back()->near), PollMask::Read);
  }
  handlers[10]->on_in = [&](std::weak_ptr<Fd>) { ASSERT_EQ(client->Connect(address), 0); };
  if (shutting_down) {
    handlers[kPairs - 1]->is_busy = true;  // keeps the loop going
    manager_->Shutdown();
  }

  manager_->Start(true);
  for (int i = 0; i < kPairs; ++i) EXPECT_EQ(handlers[i]->in, 1) << i;
  EXPECT_EQ(accepted, shutting_down ? 0 : 1);
}

INSTANTIATE_TEST_SUITE_P(Cases, PollLoopManyTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return info.param ? "ShuttingDown" : "Running";
                         });

TEST_F(PollLoopTest, InterruptedWaitIsNotAnError) {
  struct sigaction action {};
  action.sa_handler = [](int) {};
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: poll fails with EINTR
  struct sigaction previous {};
  ASSERT_EQ(sigaction(SIGUSR1, &action, &previous), 0);

  Waiter waiter;
  auto cycles = std::make_shared<CycleCounter>(waiter);
  manager_->GetEvents().lock()->AddEvent(cycles, nullptr);
  LoopThread loop(manager_);
  StopWhenLeaving stop{manager_};
  waiter.Wait([&] { return cycles->before > 0; }, "the first cycle");
  // The signal may land outside poll; send it until a cycle has ended.
  CommonFiles::testing::PollUntil(
      [&] {
        if (cycles->after > 0) return true;
        pthread_kill(loop.handle(), SIGUSR1);
        return false;
      },
      "a cycle to end after a signal interrupted its wait",
      CommonFiles::testing::kTestWaitLimit, std::chrono::milliseconds(1));
  EXPECT_FALSE(loop.done());
  manager_->Stop();
  EXPECT_NO_THROW(loop.Join());
  sigaction(SIGUSR1, &previous, nullptr);
}

// A wake-up that never comes fails the waiting test, naming what it waited
// for, instead of hanging until the test program is killed.
TEST(WaiterTest, WaitThatNeverEndsFailsNamingWhatItAwaited) {
  Waiter waiter;
  const auto start = std::chrono::steady_clock::now();
  try {
    waiter.Wait([] { return false; }, "the answer", std::chrono::milliseconds(20));
    ADD_FAILURE() << "no time-out";
  } catch (const CommonFiles::testing::WaitTimedOut& e) {
    EXPECT_STREQ(e.what(), "waited 20 ms for the answer");
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
  waiter.Wait([] { return true; }, "nothing");
}

}  // namespace
}  // namespace Net
