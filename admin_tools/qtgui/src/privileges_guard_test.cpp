/*
 * Checks the guard against the kernel's real ids and the real lock, replacing id calls only where
 * a failure has to be forced. Tests that need particular saved ids fork a child, which changes its
 * own ids and reports through its wait status, so the test process keeps its ids; these are
 * skipped without root. Forced failures come from a call table whose two setters consult global
 * switches.
 */
#include "admin_tools/qtgui/src/privileges_guard.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include <QTest>

#include "admin_tools/qtgui/src/testing/privileges_seams.h"
#include "common_files/testing/bounded_wait.h"

namespace {

// The ids of this process: real, effective, saved.
struct Ids {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  bool operator==(const Ids& o) const {
    return ruid == o.ruid && euid == o.euid && suid == o.suid && rgid == o.rgid &&
           egid == o.egid && sgid == o.sgid;
  }
};
Ids Now() {
  Ids ids{};
  ::getresuid(&ids.ruid, &ids.euid, &ids.suid);
  ::getresgid(&ids.rgid, &ids.egid, &ids.sgid);
  return ids;
}

// Runs `body` in a child process of user and group 65534 whose saved ids
// are `saved` (0: a set-id program run by that user), and gives its wait
// status.
template <class Body>
int InChild(unsigned saved, Body body) {
  const pid_t pid = ::fork();
  // The child leaves through _exit, so it neither returns into the test runner nor runs the
  // parent's exit handlers. Status 90 marks a failed id setup, apart from the body's own small
  // codes.
  if (pid == 0) {
    // Groups are set first, because after setresuid has moved the effective user away from root
    // the process may no longer choose arbitrary group ids.
    if (::setresgid(65534, 65534, saved) != 0 || ::setresuid(65534, 65534, saved) != 0)
      ::_exit(90);
    ::_exit(body());
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

int g_failing_seteuid_to = -1;  // the id whose seteuid fails, -1 none
int g_failing_setegid = 0;      // setegid fails
int FailingSeteuid(uid_t id) {
  if (static_cast<int>(id) == g_failing_seteuid_to) {
    errno = EPERM;
    return -1;
  }
  // Other ids reach the system: with the switch at 65534, raising to 0 still works and only the
  // drop fails.
  return ::seteuid(id);
}
int FailingSetegid(gid_t id) {
  if (g_failing_setegid != 0) {
    errno = EPERM;
    return -1;
  }
  return ::setegid(id);
}
const GetPrivilegesGuard::IdCalls kFailing{&::getresuid, &::getresgid, &FailingSeteuid,
                                           &FailingSetegid};

// The state letter of thread `tid` of this process ('S' while it sleeps, as
// on a mutex).
char ThreadState(pid_t tid) {
  std::ifstream stat("/proc/self/task/" + std::to_string(tid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The thread name stands in parentheses and may itself hold spaces or a closing one, so the last
  // one counts. In "12 (a) b) S 1" it is at index 8 and the state letter at 10.
  const auto close = text.rfind(')');
  return close == std::string::npos || close + 2 >= text.size() ? '?' : text[close + 2];
}

}  // namespace

class PrivilegesGuardTest : public QObject {
  Q_OBJECT

 private slots:
  // Qt Test runs this slot after each test function, even a failed one, so a forced failure does
  // not carry over.
  void cleanup() {
    privileges_guard_testing::SetIdCalls(nullptr);
    g_failing_seteuid_to = -1;
    g_failing_setegid = 0;
  }

  void withoutSetIdBitsNoIdChanges() {
    if (::geteuid() != 0) QSKIP("needs root to set the ids of a child");
    const int status = InChild(65534, [] {
      const Ids before = Now();
      {
        GetPrivilegesGuard guard;
        if (!(Now() == before)) return 1;
      }
      return Now() == before ? 0 : 2;
    });
    // A child killed by a signal has no exit code; -1 keeps it from passing as 0.
    QCOMPARE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }

  // A set-user-ID program run by an ordinary user: the effective id is the
  // user's except inside the guard.
  void raisesToTheSavedIdsAndDropsBack() {
    if (::geteuid() != 0) QSKIP("needs root to set the ids of a child");
    const int status = InChild(0, [] {
      // Confirms the starting point first: without a lowered effective id, the check inside the
      // guard would prove nothing.
      if (::geteuid() != 65534) return 1;
      {
        GetPrivilegesGuard guard;
        if (::geteuid() != 0 || ::getegid() != 0) return 2;
      }
      return ::geteuid() == 65534 && ::getegid() == 65534 ? 0 : 3;
    });
    QCOMPARE(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  }

  void aSecondTakeOnTheSameThreadFailsAtOnce() {
    {
      GetPrivilegesGuard guard;
      try {
        GetPrivilegesGuard again;
        QFAIL("a second guard on the same thread");
      } catch (const GetPrivilegesGuard::Error& e) {
        QCOMPARE(QString(e.what()), QString("The privileges' lock is already held by this thread"));
      }
      QVERIFY_THROWS_EXCEPTION(CommonFiles::Ipc::Exception, GetPrivilegesGuard::Locker());
    }
    {
      GetPrivilegesGuard::Locker locker;
      QVERIFY_THROWS_EXCEPTION(GetPrivilegesGuard::Error, GetPrivilegesGuard());
    }
    // This would throw if either scope above had left the lock held.
    GetPrivilegesGuard after;  // all was released
  }

  void anotherThreadWaitsForTheLock() {
    std::atomic<pid_t> tid{0};
    std::atomic<bool> entered{false};
    std::thread other;
    {
      GetPrivilegesGuard::Locker held;
      other = std::thread([&] {
        // Published before the guard is made, because this thread may block there and the poll
        // below needs its id.
        tid = ::gettid();
        GetPrivilegesGuard guard;
        entered = true;
      });
      CommonFiles::testing::PollUntil([&] { return tid != 0 && ThreadState(tid) == 'S'; },
                                      "the other thread to sleep on the privileges' lock",
                                      CommonFiles::testing::kTestWaitLimit,
                                      std::chrono::milliseconds(1));
      QVERIFY(!entered);
    }
    // Joined only after the scope has released the lock; inside it, both threads would wait for
    // each other.
    other.join();
    QVERIFY(entered);
  }

  void aFailedRaiseChangesNothingAndReleasesTheLock() {
    privileges_guard_testing::SetIdCalls(&kFailing);
    // Only the group step fails, after seteuid has succeeded, so the constructor has to take its
    // rollback path.
    g_failing_setegid = 1;
    const Ids before = Now();
    try {
      GetPrivilegesGuard guard;
      QFAIL("no exception");
    } catch (const GetPrivilegesGuard::Error& e) {
      QVERIFY2(QString(e.what()).startsWith("Couldn't raise the privileges: setegid failed: "),
               e.what());
    }
    QVERIFY(Now() == before);
    // Cleared so that the next guard can only fail on the lock or a real id call.
    g_failing_setegid = 0;
    GetPrivilegesGuard again;  // the lock is free
  }

  void aFailedDropEndsTheProcess() {
    if (::geteuid() != 0) QSKIP("needs root to set the ids of a child");
    const int status = InChild(0, [] {
      privileges_guard_testing::SetIdCalls(&kFailing);
      {
        GetPrivilegesGuard guard;
        // Switched on inside the section, so the guard's destructor meets the failure when it
        // calls seteuid with the real id, 65534.
        g_failing_seteuid_to = 65534;  // the drop back to the user fails
      }
      return 0;  // never: a privileged process must not go on
    });
    QVERIFY(WIFSIGNALED(status));
    QCOMPARE(WTERMSIG(status), SIGABRT);
  }
};

QTEST_GUILESS_MAIN(PrivilegesGuardTest)
#include "privileges_guard_test.moc"
