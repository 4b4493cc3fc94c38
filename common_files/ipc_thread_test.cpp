#include "common_files/ipc_thread.h"

#include <cerrno>
#include <future>
#include <memory>
#include <string>
#include <thread>

#include <gtest/gtest.h>

namespace CommonFiles {
namespace Ipc {
namespace {

void WaitForState(const thread& t, int state) {
  while (t.state() != state) std::this_thread::yield();
}

// A body that reports that it began, then waits to be let go.
struct GatedBody {
  std::shared_ptr<std::promise<void>> began = std::make_shared<std::promise<void>>();
  std::shared_ptr<std::promise<void>> release = std::make_shared<std::promise<void>>();
  std::shared_future<void> released = release->get_future().share();
  void* result = nullptr;

  thread::body_type Body() {
    return [began = began, released = released, result = result]() -> void* {
      began->set_value();
      released.wait();
      return result;
    };
  }
};

TEST(ThreadTest, JoinOfIdleHandleReturnsAtOnce) {
  thread t;
  EXPECT_EQ(t.state(), thread::Idle);
  void* result = &result;
  EXPECT_FALSE(join(t, &result));
  EXPECT_EQ(result, &result);  // untouched
}

TEST(ThreadTest, LifecycleStatesRestartAndExitValue) {
  thread t;
  int exit_value = 0;
  GatedBody gate;
  gate.result = &exit_value;
  ASSERT_EQ(start(t, gate.Body()), 0);
  const int early = t.state();
  EXPECT_TRUE(early == thread::Started || early == thread::Running) << early;

  gate.began->get_future().wait();
  EXPECT_EQ(t.state(), thread::Running);
  gate.release->set_value();
  WaitForState(t, thread::Finished);

  // Finished but not joined: still not startable. The error number is
  // whatever errno held.
  errno = ENOENT;
  try {
    start(t, [] { return static_cast<void*>(nullptr); });
    ADD_FAILURE() << "second start accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(std::string(e.Description()),
              "Thread already started:" + Util::GetErrnoMsg(ENOENT) + ":" + std::to_string(ENOENT));
    EXPECT_EQ(e.ErrorNumber(), ENOENT);
    EXPECT_EQ(e.Reason(), ExceptionReason::CallFailed);
  }
  EXPECT_EQ(t.state(), thread::Finished);

  void* result = nullptr;
  EXPECT_TRUE(join(t, &result));
  EXPECT_EQ(result, &exit_value);
  EXPECT_EQ(t.state(), thread::Idle);
  EXPECT_FALSE(join(t, nullptr));

  // A joined handle starts again.
  int second = 0;
  ASSERT_EQ(start(t, [&second] { ++second; return static_cast<void*>(&second); }), 0);
  EXPECT_TRUE(join(t, nullptr));
  EXPECT_EQ(second, 1);
}

TEST(ThreadTest, JoinFromTheThreadItselfFailsAndKeepsTheState) {
  thread t;
  std::promise<std::string> outcome;
  std::promise<void> may_start;
  std::shared_future<void> started_ok = may_start.get_future().share();
  ASSERT_EQ(start(t,
                  [&] {
                    started_ok.wait();  // `t` is fully started before the body uses it
                    try {
                      join(t, nullptr);
                      outcome.set_value("joined itself");
                    } catch (const Exception& e) {
                      outcome.set_value(e.Description() + std::string("|") +
                                        std::to_string(e.ErrorNumber()) + "|" +
                                        std::to_string(t.state()));
                    }
                    return static_cast<void*>(nullptr);
                  }),
            0);
  may_start.set_value();
  EXPECT_EQ(outcome.get_future().get(), "pthread_join:" + Util::GetErrnoMsg(EDEADLK) + ":" +
                                            std::to_string(EDEADLK) + "|" +
                                            std::to_string(EDEADLK) + "|2");
  EXPECT_TRUE(join(t, nullptr));
}

TEST(ThreadTest, EmptyBodyIsRefused) {
  thread t;
  try {
    start(t, thread::body_type());
    ADD_FAILURE() << "empty body accepted";
  } catch (const Exception& e) {
    EXPECT_EQ(e.ErrorNumber(), EINVAL);
    EXPECT_EQ(std::string(e.Description()).rfind("Empty thread body:", 0), 0u);
  }
  EXPECT_EQ(t.state(), thread::Idle);
}

TEST(ThreadTest, BodyAndItsCapturesAreGoneWhenJoinReturns) {
  auto captured = std::make_shared<int>(7);
  std::weak_ptr<int> watch = captured;
  thread t;
  start(t, [captured = std::move(captured)] { return static_cast<void*>(captured.get()); });
  join(t, nullptr);
  EXPECT_TRUE(watch.expired());
}

// Signals when the body (which owns it) is released by the thread: after the
// thread's last touch of the shared state.
struct ReleaseSignal {
  std::promise<void> released;
  ~ReleaseSignal() { released.set_value(); }
};

// The handle goes while its body still runs: the body's end must not touch
// the destroyed handle (AddressSanitizer watches), and the thread is detached
// rather than left unjoinable.
TEST(ThreadTest, HandleDestroyedWhileBodyRuns) {
  auto signal = std::make_shared<ReleaseSignal>();
  std::future<void> released = signal->released.get_future();
  GatedBody gate;
  auto handle = std::make_unique<thread>();
  start(*handle,
        [body = gate.Body(), signal = std::move(signal)] { return body(); });
  gate.began->get_future().wait();
  handle.reset();
  gate.release->set_value();
  released.wait();
}

TEST(ThreadTest, HandleDestroyedAfterBodyFinishedWithoutJoin) {
  auto signal = std::make_shared<ReleaseSignal>();
  std::future<void> released = signal->released.get_future();
  {
    thread t;
    start(t, [signal = std::move(signal)] { return static_cast<void*>(nullptr); });
    WaitForState(t, thread::Finished);
  }
  released.wait();
}

}  // namespace
}  // namespace Ipc
}  // namespace CommonFiles
