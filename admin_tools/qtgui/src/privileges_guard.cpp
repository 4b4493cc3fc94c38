/*
 * Raises the process's effective ids to the saved ones for the lifetime of a guard and puts the
 * real ones back afterwards. The constructor takes a process-wide mutex, reads the ids through a
 * replaceable table of calls and raises them; the destructor lowers them and unlocks last, so the
 * next holder starts from lowered ids. A failed raise becomes an Error, a failed drop aborts.
 */
#include "admin_tools/qtgui/src/privileges_guard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "admin_tools/qtgui/src/detail/privileges_calls.h"
#include "common_files/exception.h"

namespace {

// Reads errno, so it must run before any other call that could overwrite it.
std::string Failed(const char* what) {
  return std::string(what) + ": " + CommonFiles::Util::GetErrnoMsg(errno);
}

// No privileged code may run on after a failed drop.
[[noreturn]] void Abort(const char* what) {
  const std::string text = "halvgard-gui: " + Failed(what) + "; ending the process\n";
  std::fputs(text.c_str(), stderr);
  std::abort();
}

}  // namespace

namespace privileges_detail {
const GetPrivilegesGuard::IdCalls kSystemIdCalls{&::getresuid, &::getresgid, &::seteuid,
                                                 &::setegid};
std::atomic<const GetPrivilegesGuard::IdCalls*> g_id_calls{&kSystemIdCalls};
}  // namespace privileges_detail

using privileges_detail::g_id_calls;

const CommonFiles::Ipc::CMutex& GetPrivilegesGuard::Mutex() {
  static const CommonFiles::Ipc::CMutex mutex(CommonFiles::Ipc::CMutexAttr::ErrorCheck);
  return mutex;
}

GetPrivilegesGuard::GetPrivilegesGuard() {
  try {
    Mutex().Lock();
  } catch (const CommonFiles::Ipc::Exception& error) {
    // An error-checking mutex says EDEADLK where a plain one would wait for
    // ever: the privileged section that holds it is further up this
    // thread's stack.
    throw Error(error.ErrorNumber() == EDEADLK
                    ? "The privileges' lock is already held by this thread"
                    : std::string("Couldn't take the privileges' lock: ") + error.Description());
  }
  const IdCalls& calls = *g_id_calls.load();
  uid_t uid_e = 0, uid_s = 0;
  gid_t gid_e = 0, gid_s = 0;
  const char* failure = nullptr;
  // Set by the comma expression below once seteuid has succeeded, so the failure path knows
  // whether there is a user id to put back.
  bool uid_raised = false;
  if (calls.getresuid(&real_uid_, &uid_e, &uid_s) != 0)
    failure = "getresuid failed";
  else if (calls.getresgid(&real_gid_, &gid_e, &gid_s) != 0)
    failure = "getresgid failed";
  else if (calls.seteuid(uid_s) != 0)
    failure = "seteuid failed";
  else if ((uid_raised = true, calls.setegid(gid_s) != 0))
    failure = "setegid failed";
  if (failure == nullptr) return;

  // Built before the rollback, whose seteuid could replace the errno being reported.
  const std::string text = "Couldn't raise the privileges: " + Failed(failure);
  if (uid_raised && calls.seteuid(real_uid_) != 0) Abort("seteuid to the real user failed");
  // Unlocked by hand, since no destructor runs for an object whose constructor throws.
  Mutex().Unlock();
  throw Error(text);
}

GetPrivilegesGuard::~GetPrivilegesGuard() {
  const IdCalls& calls = *g_id_calls.load();
  if (calls.seteuid(real_uid_) != 0) Abort("seteuid to the real user failed");
  // Still permitted after the user id is lowered: an unprivileged process may set its effective
  // group to its real one.
  if (calls.setegid(real_gid_) != 0) Abort("setegid to the real group failed");
  try {
    Mutex().Unlock();
  } catch (...) {
    // Only the thread that locked it unlocks it: this cannot fail.
  }
}

GetPrivilegesGuard::Locker::Locker() : guard_(Mutex()) {}
