/*
 * Checks how the request and reply bodies of both namespaces travel: some tests compare exact
 * bytes, the others write a value to a container, often change its version, and read it back.
 * Reply() and Counted() supply the altered replies and the sample counters for the first half. The
 * central rule is that fields marked as coming with minor 1 stay at their defaults when the stored
 * version is 1.0, while unmarked fields are read at either minor.
 */
#include "bl_iface/control_types.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/testing/wire_bytes.h"
#include "Loom/settings/testing/settings_forms.h"
#include "bl_iface/bl_types.h"
#include "common_files/testing/hex.h"
#include "fabric/serialization/errors.h"
#include "fabric/serialization/schema.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

// A reply as the service writes it, with the version `major`.`minor`.
template <class T>
fs::ContainerPtr Reply(const T& value, unsigned short major, unsigned short minor) {
  auto c = WireContainer(value);
  // Overwrites only the outermost version. The fields are already written in full and nested
  // structures keep their own version, so a difference in what is read comes from this number
  // alone.
  c->Set(fs::kVersionTag, fs::version_t(major, minor));
  return c;
}

AVODSTasksStatisticsByTaskId Counted() {
  AVODSTasksStatisticsByTaskId s;
  // Needs more than 32 bits, so a counter cut to 32 bits on the way would read as 0 and fail the
  // comparison.
  s.ScannedObjects = 1ULL << 33;
  s.ThreatsFound = 2;
  s.NotCuredObjects = 9;
  s.CorruptedObjects = 12;
  return s;
}

TEST(ControlTypesTest, RepliesOfMinorZeroKeepTheirDefaults) {
  // Type, code and message all differ from a fresh CommandError, so fields that were skipped
  // cannot pass for fields that were read.
  const CommandError failure(static_cast<Protocol::ErrorType::Type>(7), 42, L"no backup");
  struct Case {
    unsigned short minor;
    bool fields_read;
  };
  // Minor 5 stands for a newer writer: a higher minor is accepted and its known fields are read.
  for (const Case& k : {Case{0, false}, Case{1, true}, Case{5, true}}) {
    SCOPED_TRACE(k.minor);
    CommandError error;
    ASSERT_EQ(ReadWire(Reply(failure, 1, k.minor), error), "ok");
    EXPECT_EQ(error == failure, k.fields_read);
    EXPECT_EQ(error.IsOk(), !k.fields_read);

    ScanResult result;
    ASSERT_EQ(ReadWire(Reply(ScanResult(failure, Counted()), 1, k.minor), result), "ok");
    EXPECT_EQ(result.Error.IsOk(), !k.fields_read);
    EXPECT_EQ(result.Statistics == Counted(), k.fields_read);
    // The counters themselves have no minimum minor. They stay 0 here because the enclosing
    // ScanResult skips its whole Statistics field at 1.0.
    EXPECT_EQ(result.Statistics == AVODSTasksStatisticsByTaskId{}, !k.fields_read);
  }
  // The major version must match exactly: both 2 and 0 are refused, even with a minor that would
  // enable the fields.
  CommandError error;
  EXPECT_THROW(Loom::protocol::def_deserialize(error, Reply(failure, 2, 1)),
               fs::IncompatibleVersionError);
  EXPECT_THROW(Loom::protocol::def_deserialize(error, Reply(failure, 0, 1)),
               fs::IncompatibleVersionError);
}

TEST(ControlTypesTest, ScanCountersAreNamedInWordsAndReadAtAnyMinor) {
  const auto names = fs::SchemaValidator<AVODSTasksStatisticsByTaskId>::Names();
  const std::vector<std::wstring> expected = {
      L"ScannedObjects", L"ThreatsFound",     L"InfectedObjects", L"RiskwareObjects",
      L"SuspiciousObjects", L"CuredObjects",  L"MovedToQuarantine", L"RemovedObjects",
      L"NotCuredbjects", L"ScanErrors",       L"PasswordProtectedObjects",
      L"CorruptedObjects"};
  EXPECT_EQ(std::vector<std::wstring>(names.begin(), names.end()), expected);

  AVODSTasksStatisticsByTaskId read;
  ASSERT_EQ(ReadWire(Reply(Counted(), 1, 0), read), "ok");
  EXPECT_EQ(read, Counted());
  // The lookup passes the number 9 with an empty name, so the number alone has to find the
  // counter; Counted() stored 9 in it.
  unsigned long long not_cured = 0;
  WireContainer(Counted())->Get(fs::Tag(9, L""), not_cured);
  EXPECT_EQ(not_cured, 9u);
}

TEST(ControlTypesTest, ScanRequest) {
  // count 2 | tag 1 array of 0 | tag 2 int 5 (Skip) | 0xFF00 version 1.1
  EXPECT_EQ(CommonFiles::testing::ToHex(Loom::protocol::testing::WireBytes(ScanRequest{}), " "),
            "00 00 00 00 00 00 00 03 "
            "00 00 00 01 00 00 00 0d 00 00 00 00 00 00 00 00 "
            "00 00 00 02 00 00 00 05 00 00 00 05 "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
  const ScanRequest two({"/home/a", "/home/b"}, ODS::Action::Quarantine);
  // Paths compare in order, so the same two files swapped make a different request.
  EXPECT_FALSE(two == ScanRequest({"/home/b", "/home/a"}, ODS::Action::Quarantine));
  EXPECT_FALSE(two == ScanRequest({"/home/a", "/home/b"}, ODS::Action::Cure));
  EXPECT_TRUE(two == ScanRequest({"/home/a", "/home/b"}, ODS::Action::Quarantine));
  ScanRequest read;
  ASSERT_EQ(ReadWire(WireContainer(two), read), "ok");
  EXPECT_EQ(read, two);
}

TEST(ControlTypesTest, ScheduleRequestAndReplies) {
  auto request = WireContainer(TaskRules{});
  EXPECT_EQ(WireVersion(*request), "1.2");
  // Starts at 5 so that the 0 expected below can only come from the container; the flag further
  // down starts false for the same reason.
  Loom::Settings::TaskID task(5);
  Loom::protocol::def_deserialize(task, request->GetContainer(fs::Tag(1, L"")));
  EXPECT_EQ(task.Id, 0u);
  Schedule::ScheduleSettings schedule;
  Loom::protocol::def_deserialize(schedule, request->GetContainer(fs::Tag(2, L"")));
  EXPECT_EQ(schedule, Schedule::ScheduleSettings());
  bool flag = false;
  request->Get(fs::Tag(3, L""), flag);
  EXPECT_TRUE(flag);

  TaskRulesAndError sent;
  sent.TaskId = Loom::Settings::TaskID(77);
  sent.Schedule = Schedule::ScheduleSettings(Schedule::StartRuleType::Daily, 5, 60);
  sent.Error = CommandError(static_cast<Protocol::ErrorType::Type>(4), L"busy");
  QueryResultAndError answer;
  // The schedule is held through a pointer and reading builds a new object, so the equality below
  // depends on comparing the schedules, not the addresses.
  answer.Result.ScheduleRules.push_back(std::make_shared<Schedule::ScheduleSettings>(sent.Schedule));
  answer.Error = sent.Error;
  for (unsigned short minor : {0, 1}) {
    SCOPED_TRACE(minor);
    TaskRulesAndError rules;
    ASSERT_EQ(ReadWire(Reply(sent, 1, minor), rules), "ok");
    // Each field of the sent reply differs from its default, so minor 0 must give exactly a fresh
    // object and minor 1 the full reply.
    EXPECT_EQ(rules == sent, minor == 1);
    EXPECT_EQ(rules == TaskRulesAndError(), minor == 0);
    QueryResultAndError predicted;
    ASSERT_EQ(ReadWire(Reply(answer, 1, minor), predicted), "ok");
    EXPECT_EQ(predicted == answer, minor == 1);
  }
}

// Pins the bytes themselves, because a writer and reader changed in the same way would still pass
// a round trip. The length 0x0a is the ten characters of the path, with no terminator counted.
TEST(ControlTypesTest, FilenameRequest) {
  // count 2 | tag 1 narrow string "/tmp/p.xml" | 0xFF00 version 1.1
  EXPECT_EQ(CommonFiles::testing::ToHex(Loom::protocol::testing::WireBytes(Filename("/tmp/p.xml")),
                                        " "),
            "00 00 00 00 00 00 00 02 "
            "00 00 00 01 00 00 00 09 00 00 00 00 00 00 00 0a "
            "2f 74 6d 70 2f 70 2e 78 6d 6c "
            "00 00 ff 00 00 00 00 0d 00 00 00 00 00 00 00 02 "
            "00 00 00 04 00 01 00 00 00 04 00 01");
}

}  // namespace
}  // namespace Vigil::Settings

namespace BLIface::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

// At minor 0 the refusal reads back as a default CommandError, which means success. A caller that
// looks only at IsOk() therefore cannot tell such a stored error from a real success.
TEST(BLTypesTest, CommandErrorFieldsCameWithMinorOne) {
  const CommandError refused(Protocol::ErrorType::InvalidTaskId, 3, L"no such task");
  for (unsigned short minor : {0, 1, 5}) {
    SCOPED_TRACE(minor);
    auto c = WireContainer(refused);
    c->Set(fs::kVersionTag, fs::version_t(1, minor));
    CommandError read;
    ASSERT_EQ(ReadWire(c, read), "ok");
    EXPECT_EQ(read == refused, minor > 0);
    EXPECT_EQ(read == CommandError(), minor == 0);
  }
  // A type the table does not list is carried as it is.
  auto c = WireContainer(CommandError(static_cast<Protocol::ErrorType::Type>(77)));
  CommandError read;
  ASSERT_EQ(ReadWire(c, read), "ok");
  // The enumeration has int as its fixed underlying type, so holding the unlisted 77 is well
  // defined.
  EXPECT_EQ(read.Type, 77);
}

// Unlike CommandError, this type's fields have no minimum minor, so 1.0 still delivers the 64
// percent. The nested error also survives, because only the outer version is lowered and its own
// stays 1.1.
TEST(BLTypesTest, ProgressReadsWhateverItsMinor) {
  Proto_TaskProgressDescription sent;
  sent.Percent = 64;
  sent.Error = CommandError(Protocol::ErrorType::TaskNotStarted, L"stopped");
  auto c = WireContainer(sent);
  c->Set(fs::kVersionTag, fs::version_t(1, 0));
  Proto_TaskProgressDescription read;
  ASSERT_EQ(ReadWire(c, read), "ok");
  EXPECT_EQ(read, sent);
}

}  // namespace
}  // namespace BLIface::Settings
