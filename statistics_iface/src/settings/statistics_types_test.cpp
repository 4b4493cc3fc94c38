/*
 * Pins the wire form of two statistics types: the exact bytes of a request, and how a reply is
 * read back from a container whose version or fields were altered first.
 */
#include "statistics_iface/src/settings/statistics_types.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "common_files/testing/hex.h"

namespace Vigil::Statistics {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

TEST(StatisticsTypesTest, RuntimeTaskIdIsVersionAndIdentifier) {
  // count 2 | tag 1 unsigned 64-bit | 0xFF00 version 1.1
  EXPECT_EQ(CommonFiles::testing::ToHex(Loom::protocol::testing::WireBytes(RuntimeTaskId(0x0102030405060708ULL)), " "),
            "00 00 00 00 00 00 00 02 "
            "00 00 00 01 00 00 00 08 01 02 03 04 05 06 07 08 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
}

TEST(StatisticsTypesTest, TaskStateReplyReadsEveryMinorAndChecksItsTables) {
  const AVTasksStatisticsByTaskId defaults;
  EXPECT_EQ(defaults.TaskState, Loom::Settings::TaskState::Stopped);
  EXPECT_EQ(defaults.TaskStateReason, Loom::Settings::TaskStateReason::Unknown);
  EXPECT_EQ(defaults.Date, 0);

  AVTasksStatisticsByTaskId sent;
  sent.TaskState = Loom::Settings::TaskState::Stopping;
  sent.TaskStateReason = Loom::Settings::TaskStateReason::Completion;
  sent.Date = 1700000000;
  // Only the minor version is overwritten and the major stays 1, so 1.0, 1.1 and 1.9 must all give
  // back the same three fields.
  for (unsigned short minor : {0, 1, 9}) {
    auto c = WireContainer(sent);
    c->Set(fs::kVersionTag, fs::version_t(1, minor));
    AVTasksStatisticsByTaskId read;
    EXPECT_EQ(ReadWire(c, read), "ok");
    EXPECT_EQ(read, sent);
  }
  auto c = WireContainer(sent);
  // Tag 2 is TaskStateReason, whose table has no 4. Fields are read in tag order, so TaskState
  // under tag 1 is already stored when the reader fails.
  c->Set(fs::Tag(2, L""), 4);
  AVTasksStatisticsByTaskId read;
  EXPECT_EQ(ReadWire(c, read), "Cannot find description for 4 in enum TaskStateReason");
  EXPECT_EQ(read.TaskState, Loom::Settings::TaskState::Stopping);  // read before the failure
}

}  // namespace
}  // namespace Vigil::Statistics
