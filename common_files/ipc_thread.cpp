#include "common_files/ipc_thread.h"

#include <cerrno>

namespace CommonFiles {
namespace Ipc {

// What the handle and its running thread share: the running thread holds its
// own reference, so a handle may go away while the body runs.
struct thread::shared {
  mutex_t mutex{CMutexAttr::ErrorCheck};
  int state = Idle;
};

// Handed to the new thread, which takes ownership of it.
struct thread::launch {
  std::shared_ptr<shared> state;
  body_type body;
};

thread::thread() : shared_(std::make_shared<shared>()) {}

thread::~thread() {
  try {
    // Idle means never started or already joined; anything else still owns a
    // thread, and nobody can join it once the handle is gone.
    if (state() != Idle) ::pthread_detach(handle_.get());
  } catch (...) {
  }
}

int thread::state() const {
  CGuard<mutex_t> lock(shared_->mutex);
  return shared_->state;
}

void* thread::thread_start_function(void* arg) noexcept {
  std::unique_ptr<launch> own(static_cast<launch*>(arg));
  {
    CGuard<mutex_t> lock(own->state->mutex);
    own->state->state = Running;
  }
  void* result = own->body();
  {
    CGuard<mutex_t> lock(own->state->mutex);
    own->state->state = Finished;
  }
  // The body (and whatever it captured) goes here, on this thread, before
  // pthread_join returns to a joiner.
  return result;
}

int start(thread& t, const thread::body_type& body) {
  if (!body) CF_THROW(Exception, "Empty thread body", EINVAL);
  auto package = std::make_unique<thread::launch>(thread::launch{t.shared_, body});
  {
    CGuard<thread::mutex_t> lock(t.shared_->mutex);
    if (t.shared_->state != thread::Idle) CF_THROW(Exception, "Thread already started", errno);
    t.shared_->state = thread::Started;
  }
  int rc = ::pthread_create(t.handle_.get_ptr(), nullptr, &thread::thread_start_function,
                            package.get());
  if (rc != 0) {
    {
      CGuard<thread::mutex_t> lock(t.shared_->mutex);
      t.shared_->state = thread::Idle;
    }
    CF_THROW(Exception, "pthread_create", rc);
  }
  package.release();  // the new thread owns it now
  return 0;
}

bool join(thread& t, void** result) {
  if (t.state() == thread::Idle) return false;
  int rc = ::pthread_join(t.handle_.get(), result);
  if (rc != 0) CF_THROW(Exception, "pthread_join", rc);
  CGuard<thread::mutex_t> lock(t.shared_->mutex);
  t.shared_->state = thread::Idle;
  return true;
}

}  // namespace Ipc
}  // namespace CommonFiles
