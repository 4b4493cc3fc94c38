// The desktop client's privileged sections. halvgard-gui may run with
// set-user-ID or set-group-ID rights; main drops them at once, and a
// GetPrivilegesGuard raises the effective ids to the saved set-ids for the
// length of one call into the product's services. Effective ids belong to the
// whole process, so one process-wide lock covers every privileged section and
// every Locker: at most one privileged section is open at a time, and while a
// Locker is held none is (code that must act with the user's own rights, such
// as a file dialog, holds one).
//
// The lock is not recursive and is never waited for twice on one thread: a
// second take on the thread that holds it fails at once (Error for the guard,
// CommonFiles::Ipc::Exception for a Locker) instead of waiting for ever.
// Another thread waits. Without set-id bits the saved ids are the real ones
// and the guard changes no id, but it still takes the lock.
#pragma once

#include <sys/types.h>

#include <stdexcept>

#include "common_files/ipc_mutex.h"

class GetPrivilegesGuard {
 public:
  // Why no privileged section was opened: the lock is this thread's already,
  // or an id could not be read or raised. Nothing is held and no id is
  // changed then.
  class Error : public std::runtime_error {
   public:
    using std::runtime_error::runtime_error;
  };

  // Takes the lock (waiting while another thread holds it), then raises the
  // effective user id, then the effective group id, to the saved ones.
  GetPrivilegesGuard();
  // Drops the effective user id, then the group id, to the real ones kept at
  // construction and releases the lock. A drop that fails ends the process
  // (abort): it must not go on with raised rights.
  ~GetPrivilegesGuard();
  GetPrivilegesGuard(const GetPrivilegesGuard&) = delete;
  GetPrivilegesGuard& operator=(const GetPrivilegesGuard&) = delete;

  // The same lock, no id changed.
  class Locker {
   public:
    // Throws CommonFiles::Ipc::Exception "pthread_mutex_lock failed" (EDEADLK
    // on the thread that holds the lock already).
    Locker();
    // Releases the lock; a failure to do so is ignored.
    ~Locker() = default;
    Locker(const Locker&) = delete;
    Locker& operator=(const Locker&) = delete;

   private:
    CommonFiles::Ipc::CGuard<CommonFiles::Ipc::CMutex> guard_;
  };

  // The id calls the guard makes: the system's (a test may put others in
  // place through qtgui_backend_testing, which no shipped program links).
  struct IdCalls {
    int (*getresuid)(uid_t*, uid_t*, uid_t*);
    int (*getresgid)(gid_t*, gid_t*, gid_t*);
    int (*seteuid)(uid_t);
    int (*setegid)(gid_t);
  };

 private:
  // The process-wide lock, an error-checking mutex made on first use.
  static const CommonFiles::Ipc::CMutex& Mutex();

  uid_t real_uid_ = 0;
  gid_t real_gid_ = 0;
};
