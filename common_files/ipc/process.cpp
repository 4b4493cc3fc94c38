/*
 * Splits a process in two, swaps its program image and controls what the next program inherits.
 * Both forking functions return in the child and throw the pid in the parent, so callers must
 * catch int. Descriptor changes belong before the exec, since a successful execve never comes
 * back.
 */
#include "common_files/ipc/process.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

#include "common_files/exception.h"

extern char** environ;

namespace CommonFiles {
namespace Ipc {

void unix_fork() {
  const pid_t pid = ::fork();
  if (pid < 0) CF_THROW(Exception, ExceptionReason::CallFailed, "Can`t fork");
  if (pid > 0) throw static_cast<int>(pid);
}

void unix_exec(const std::string& path, const std::vector<std::string>& arguments,
               const std::vector<std::string>& environment) {
  // Both pointer arrays borrow the strings' storage, so the strings must stay unchanged until
  // execve has copied them.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : arguments) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);

  std::vector<char*> envp;
  for (const std::string& e : environment) envp.push_back(const_cast<char*>(e.c_str()));
  for (char** e = environ; e && *e; ++e) envp.push_back(*e);
  envp.push_back(nullptr);

  struct sigaction deflt {};
  deflt.sa_handler = SIG_DFL;
  sigemptyset(&deflt.sa_mask);
  // An exec resets caught signals but keeps ignored ones and the mask; SIGKILL and SIGSTOP refuse
  // the call and cannot be changed anyway.
  for (int signal = 1; signal < NSIG; ++signal) ::sigaction(signal, &deflt, nullptr);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);

  ::execve(path.c_str(), argv.data(), envp.data());
  CF_THROW(Exception, ExceptionReason::CallFailed, "Execve failed");
}

void unix_daemonize() {
  if (::chdir("/") != 0) CF_THROW(Exception, ExceptionReason::CallFailed, "Can`t chdir");
  // setsid fails for a process group leader, which a freshly forked child never is.
  const pid_t pid = ::fork();
  if (pid < 0) CF_THROW(Exception, ExceptionReason::CallFailed, "Cannot fork");
  if (pid > 0) throw static_cast<int>(pid);
  ::setsid();
  const int null = ::open("/dev/null", O_RDWR);
  if (null >= 0) {
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // If 0, 1 or 2 was closed at entry, open may return that number, and it must then stay open.
    if (null > 2) ::close(null);
  }
}

bool CloseDescriptorsAbove(int last_kept) {
  const unsigned first = static_cast<unsigned>(last_kept) + 1;
  if (::syscall(SYS_close_range, first, ~0U, 0U) == 0) return true;
  // A kernel without close_range: every number the process may hold.
  rlimit limit{};
  if (::getrlimit(RLIMIT_NOFILE, &limit) != 0) return false;
  // An unlimited setting would make the loop endless in practice, so it stops at 1 << 20.
  const rlim_t end = limit.rlim_cur == RLIM_INFINITY ? 1 << 20 : limit.rlim_cur;
  for (rlim_t fd = first; fd < end; ++fd) ::close(static_cast<int>(fd));
  return true;
}

bool KeepAcrossExec(int fd) {
  const int flags = ::fcntl(fd, F_GETFD);
  return flags >= 0 && ::fcntl(fd, F_SETFD, flags & ~FD_CLOEXEC) == 0;
}

}  // namespace Ipc
}  // namespace CommonFiles
