/*
 * Checks the crash writer against files on disk and the death of a real process. A forked child
 * opens the folder, writes one backtrace by a plain call and a second from its SIGABRT handler,
 * and dies of that signal; the parent waits, then finds the result under the child's pid. The
 * remaining tests run in the test process itself and cover a refused link, a write without a
 * folder, and the text for an address no module holds.
 */
#include "common_files/crash_backtrace.h"

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace CommonFiles {
namespace bt {
namespace {

// A file that cannot be opened gives an empty string, so the searches that follow fail instead of
// the read.
std::string Read(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The default action must be back before the raise, or the handler would be entered again. SIGABRT
// is blocked while its handler runs, so the raised signal ends the process when the handler
// returns.
void OnCrash(int signal, siginfo_t* info, void*) {
  WriteCrashBacktrace(signal, info);
  ::signal(signal, SIG_DFL);
  ::raise(signal);
}

// A child that opens `folder` as its crash folder, crashes twice (the first
// crash handled and survived, the second one fatal) and returns its pid.
pid_t CrashTwice(const std::string& folder) {
  // Exit status 3 means the folder did not open, 4 that the process outlived the raise; the parent
  // prints it when no signal ended the child.
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!OpenCrashFolder(folder.c_str())) ::_exit(3);
    // A direct call with no siginfo: no SIGSEGV is raised, so the child goes on to the real
    // signal.
    WriteCrashBacktrace(SIGSEGV, nullptr);
    struct sigaction action {};
    action.sa_sigaction = &OnCrash;
    action.sa_flags = SA_SIGINFO;
    ::sigaction(SIGABRT, &action, nullptr);
    ::raise(SIGABRT);
    ::_exit(4);
  }
  return pid;
}

TEST(CrashBacktraceTest, AppendsToTheFileOfTheProcessInTheCrashFolder) {
  CommonFiles::testing::TempFolder folder;
  const std::string crashes = folder / "crash";
  const pid_t pid = CrashTwice(crashes);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  ASSERT_TRUE(WIFSIGNALED(status)) << "exit status " << WEXITSTATUS(status);
  EXPECT_EQ(WTERMSIG(status), SIGABRT) << "the handler ends the process with its signal";

  struct stat info {};
  ASSERT_EQ(::stat(crashes.c_str(), &info), 0);
  // The mask drops the file type and keeps the permission, set-id and sticky bits, so a stray
  // special bit fails too.
  EXPECT_EQ(info.st_mode & 07777, 0700u);
  const std::string file = crashes + "/" + std::to_string(pid) + "/backtrace";
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 07777, 0600u);

  const std::string text = Read(file);
  const auto first = text.find(" Backtrace on signal 11 size ");
  const auto second = text.find(" Backtrace on signal 6 size ");
  ASSERT_NE(first, std::string::npos) << text;
  ASSERT_NE(second, std::string::npos) << "the second crash appends to the same file\n" << text;
  EXPECT_LT(first, second);
  // raise() directs the signal at the calling thread, hence SI_TKILL with the child's own pid and
  // the user id it shares with the parent. The match stops before the status number.
  EXPECT_NE(text.find("SIGINFO sign 6 errno 0 code " + std::to_string(SI_TKILL) + " PID " +
                      std::to_string(pid) + " UID " + std::to_string(::getuid()) + " status "),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("        addr 0x"), std::string::npos) << text;
  EXPECT_NE(text.find("[0x"), std::string::npos) << "one line per frame\n" << text;
  // Nothing beside the crash folder: no file at the working directory.
  EXPECT_FALSE(std::filesystem::exists(folder / std::to_string(pid)));
}

TEST(CrashBacktraceTest, NoFolderNoFileAndErrnoKept) {
  CommonFiles::testing::TempFolder folder;
  const std::string target = folder / "elsewhere";
  ASSERT_EQ(::mkdir(target.c_str(), 0700), 0);
  const std::string link = folder / "crash";
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
  EXPECT_FALSE(OpenCrashFolder(link.c_str())) << "a planted link is not followed";

  CloseCrashFolder();
  // The value only has to be one that the call would not leave by chance.
  errno = ENOSPC;
  WriteCrashBacktrace(SIGSEGV, nullptr);
  EXPECT_EQ(errno, ENOSPC);
  EXPECT_TRUE(std::filesystem::is_empty(target));
}

TEST(CrashBacktraceTest, FramesOutsideEveryModuleAreUnknown) {
  void* frames[] = {reinterpret_cast<void*>(0x10)};
  char buffer[128];
  // The whole line is 21 bytes; with a size of 8 the count below is 7, one less than the buffer.
  const int n = Backtrace::GetBacktraceSymbols(frames, 1, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "[0x00000010] unknown\n");
  EXPECT_EQ(Backtrace::GetBacktraceSymbols(frames, 1, buffer, 8), 7) << "cut at the buffer's end";
}

}  // namespace
}  // namespace bt
}  // namespace CommonFiles
