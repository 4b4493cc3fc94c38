// A joinable POSIX thread handle: start a body, poll its state, join it.
#pragma once

#include <pthread.h>

#include <functional>
#include <memory>

#include "common_files/ipc_mutex.h"

namespace CommonFiles {
namespace Ipc {

namespace detail {

// Keeps an operating-system handle and hands out its value or its address.
template <class T>
class os_type_holder {
 public:
  T get() const { return value_; }
  T* get_ptr() { return &value_; }

 private:
  T value_{};
};

}  // namespace detail

class thread;

// Starts `body` on a new thread. The handle must be idle (never started, or
// joined). Returns 0. Throws Ipc::Exception "Thread already started" (with the
// current errno) when it is not idle, "Empty thread body" (EINVAL) for an
// empty body, and "pthread_create" with the call's error number, the handle
// then being idle again. The body must not let an exception escape: that ends
// the process.
int start(thread& t, const std::function<void*()>& body);

// Waits for a started thread to end and makes the handle idle again. Returns
// false at once when the handle is idle. Stores the body's result through
// `result` when it is not null. Throws Ipc::Exception "pthread_join" with the
// call's error number (joining from the thread itself, for one), the state
// then unchanged. One joiner at a time.
bool join(thread& t, void** result = nullptr);

// The running body shares the handle's state and mutex, so the handle may be
// destroyed while its body runs: a handle destroyed before it was joined
// detaches its thread, which then ends on its own.
class thread {
 public:
  using mutex_t = CMutex;
  using body_type = std::function<void*()>;

  enum State {
    Idle = 0,      // never started, or joined
    Started = 1,   // the creating call is under way
    Running = 2,   // the body has begun
    Finished = 3,  // the body has returned; join to reuse the handle
  };

  thread();
  ~thread();
  thread(const thread&) = delete;
  thread& operator=(const thread&) = delete;

  // One of State, read under the thread's mutex.
  int state() const;

 private:
  struct shared;
  struct launch;

  friend int start(thread& t, const body_type& body);
  friend bool join(thread& t, void** result);

  static void* thread_start_function(void* arg) noexcept;

  detail::os_type_holder<pthread_t> handle_;
  std::shared_ptr<shared> shared_;
};

}  // namespace Ipc
}  // namespace CommonFiles
