#include "common_files/crash_backtrace.h"

#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/temp_folder.h"

namespace CommonFiles {
namespace bt {
namespace {

TEST(CrashBacktraceTest, AppendsToTheFileOfTheProcess) {
  CommonFiles::testing::TempFolder folder;
  // The working directory changes for the whole process: run it in a child.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ChangeDirAndBacktrace(11, folder.path().c_str());
    ChangeDirAndBacktrace(6, "..");
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  std::ifstream in(folder / std::to_string(pid) + "/backtrace");
  std::stringstream text;
  text << in.rdbuf();
  EXPECT_NE(text.str().find(" Backtrace on signal 11 size "), std::string::npos) << text.str();
  EXPECT_NE(text.str().find(" Backtrace on signal 6 size "), std::string::npos)
      << "the second crash appends to the same file";
  EXPECT_NE(text.str().find("] in "), std::string::npos);
}

TEST(CrashBacktraceTest, FramesOutsideEveryModuleAreUnknown) {
  void* frames[] = {reinterpret_cast<void*>(0x10)};
  char buffer[128];
  const int n = Backtrace::GetBacktraceSymbols(frames, 1, buffer, sizeof buffer);
  EXPECT_EQ(std::string(buffer, n), "[0x00000010] unknown\n");
  EXPECT_EQ(Backtrace::GetBacktraceSymbols(frames, 1, buffer, 8), 7) << "cut at the buffer's end";
}

}  // namespace
}  // namespace bt
}  // namespace CommonFiles
