// Tests only: what the poll-loop tests share: a handler that counts what the
// loop tells it, connected socket pairs, a loop running on its own thread,
// and waiting for a condition that another thread makes true.
#pragma once

#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

#include "common_files/testing/bounded_wait.h"
#include "libnet/local_socket.h"
#include "libnet/poll_interfaces.h"
#include "libnet/poll_loop.h"
#include "libnet/timer_events.h"

namespace Net {
namespace testing {

// Counts every call; optional actions run inside poll_in and poll_out.
class CountingHandler : public IHandler {
 public:
  std::atomic<int> in{0}, out{0}, in_timeout{0}, out_timeout{0}, shutdowns{0};
  std::atomic<bool> is_busy{false};
  std::function<void(std::weak_ptr<Fd>)> on_in, on_out;
  // The order of the calls, "in", "out", "in_timeout", "out_timeout".
  std::string trace;

  bool busy(std::weak_ptr<Fd>) const override { return is_busy.load(); }
  void shutdown(std::weak_ptr<Fd>) override { ++shutdowns; }
  void poll_in(std::weak_ptr<Fd> fd) override {
    ++in;
    trace += "in ";
    if (on_in) on_in(fd);
  }
  void poll_out(std::weak_ptr<Fd> fd) override {
    ++out;
    trace += "out ";
    if (on_out) on_out(fd);
  }
  void poll_in_timeout(std::weak_ptr<Fd>) override {
    ++in_timeout;
    trace += "in_timeout ";
  }
  void poll_out_timeout(std::weak_ptr<Fd>) override {
    ++out_timeout;
    trace += "out_timeout ";
  }
};

// Two connected local stream sockets; the far end is a raw descriptor.
struct SocketPair {
  std::shared_ptr<LocalSocket> near;
  int far = -1;

  explicit SocketPair(HandlerP handler = nullptr, int read_timeout = -1, int write_timeout = -1) {
    int fds[2];
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0)
      throw std::runtime_error("socketpair failed");
    near = std::make_shared<LocalSocket>(handler, read_timeout, write_timeout, fds[0], false);
    far = fds[1];
  }
  ~SocketPair() {
    if (far >= 0) ::close(far);
  }
  SocketPair(const SocketPair&) = delete;
  SocketPair& operator=(const SocketPair&) = delete;

  void CloseFar() {
    ::close(far);
    far = -1;
  }
  void WriteFar(const std::string& bytes) {
    if (::write(far, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
      throw std::runtime_error("write failed");
  }
  // Reads exactly n bytes (fewer only at end of data).
  std::string ReadFar(std::size_t n) {
    std::string out(n, '\0');
    std::size_t got = 0;
    while (got < n) {
      ssize_t r = ::read(far, &out[got], n - got);
      if (r <= 0) break;
      got += static_cast<std::size_t>(r);
    }
    out.resize(got);
    return out;
  }
};

// Waits until a predicate over shared state is true; Notify after changing
// the state, or Notify(change) to change it under the waiter's lock: a waiter
// that may go as soon as its predicate holds (a test's local, with the loop
// still running) then cannot see the change before the notifier is done
// with the waiter.
class Waiter {
 public:
  void Notify() {
    std::lock_guard<std::mutex> lock(mutex_);
    cv_.notify_all();
  }
  template <class Change>
  void Notify(Change change) {
    std::lock_guard<std::mutex> lock(mutex_);
    change();
    cv_.notify_all();
  }
  // Throws CommonFiles::testing::WaitTimedOut naming `what` when the
  // predicate is still false after `limit`.
  template <class Pred>
  void Wait(Pred pred, const std::string& what,
            std::chrono::milliseconds limit = CommonFiles::testing::kTestWaitLimit) {
    std::unique_lock<std::mutex> lock(mutex_);
    CommonFiles::testing::WaitUntil(cv_, lock, pred, what, limit);
  }
  std::mutex& mutex() { return mutex_; }

 private:
  std::mutex mutex_;
  std::condition_variable cv_;
};

// A per-cycle event that counts the loop's cycles and tells a Waiter.
class CycleCounter : public Events::Callback1 {
 public:
  explicit CycleCounter(Waiter& waiter) : waiter_(waiter) {}
  bool BeforePoll(int, void*) override {
    waiter_.Notify([this] { ++before; });
    return true;
  }
  bool AfterPoll(int, void*) override {
    waiter_.Notify([this] { ++after; });
    return true;
  }
  std::atomic<int> before{0}, after{0};

 private:
  Waiter& waiter_;
};

// Runs manager->Start(false) on a thread; Join stops nothing by itself.
class LoopThread {
 public:
  explicit LoopThread(std::shared_ptr<Manager> manager, bool once = false)
      : thread_([this, manager, once] {
          try {
            manager->Start(once);
          } catch (...) {
            error_ = std::current_exception();
          }
          done_.store(true);
        }) {}
  ~LoopThread() {
    if (thread_.joinable()) thread_.join();
  }
  // Joins and rethrows what Start threw.
  void Join() {
    thread_.join();
    if (error_) std::rethrow_exception(error_);
  }
  bool done() const { return done_.load(); }
  std::thread::native_handle_type handle() { return thread_.native_handle(); }

 private:
  std::exception_ptr error_;
  std::atomic<bool> done_{false};
  std::thread thread_;
};

}  // namespace testing
}  // namespace Net
