#include "supervisor/src/supervisor/watchdog/task_comm.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/ipc/pipe.h"

namespace Loom {
namespace Task {
namespace Comm {
namespace {

// The statuses a task's start-report pipe gives, byte by byte: what the task
// wrote, whether a writer is still there once it has been read, and the
// statuses of the reads that follow.
struct Report {
  std::string bytes;
  bool writer_stays;
  std::vector<InitStatus::Type> statuses;
};

class StartReportTest : public ::testing::TestWithParam<Report> {};

TEST_P(StartReportTest, EachByteGivesItsStatus) {
  auto pipe = std::make_shared<CommonFiles::Ipc::Pipe>();
  ASSERT_EQ(::write(pipe->WriteFd(), GetParam().bytes.data(), GetParam().bytes.size()),
            static_cast<ssize_t>(GetParam().bytes.size()));
  // The task's own copy of the write end, which the reader leaves open.
  const int writer = GetParam().writer_stays ? ::dup(pipe->WriteFd()) : -1;
  Task task(pipe);
  std::vector<InitStatus::Type> got;
  for (std::size_t i = 0; i < GetParam().statuses.size(); ++i)
    got.push_back(task.GetTaskInitStatus());
  EXPECT_EQ(got, GetParam().statuses);
  if (writer >= 0) ::close(writer);
}

using S = InitStatus;
INSTANTIATE_TEST_SUITE_P(
    TaskComm, StartReportTest,
    ::testing::Values(
        Report{"I", true, {S::Started, S::None}},
        Report{"PPI", true, {S::Progress, S::Progress, S::Started}},
        Report{"\r\nI", true, {S::None, S::None, S::Started}},
        Report{"F", true, {S::Failed}},
        // Anything but the three letters and line ends is a failed start.
        Report{"i", true, {S::Failed}},
        Report{std::string(1, '\0'), true, {S::Failed}},
        Report{"\xFF", true, {S::Failed}},
        Report{" I", true, {S::Failed, S::Started}},
        // Nothing yet: keep waiting while the task holds the pipe; once the
        // last writer is gone the end of data is a failure.
        Report{"", true, {S::None, S::None}},
        Report{"", false, {S::Failed}},
        Report{"P", false, {S::Progress, S::Failed}}));

}  // namespace
}  // namespace Comm
}  // namespace Task
}  // namespace Loom
