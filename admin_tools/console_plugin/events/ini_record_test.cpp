// The text event record written straight by the INI text writer against the
// record as the INI container, its wide-text conversion and the escaping of
// line breaks made it before (the reference): the same bytes, or the same
// error, for every row of the event table, with default payloads and with
// every text of the payload replaced by each awkward text, under a
// UTF-8 locale and under the C locale (where what is not ASCII becomes "?").
#include <string>
#include <typeinfo>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "admin_tools/console_plugin/events/testing/ini_record_reference.h"
#include "common_files/testing/locale.h"
#include "common_files/testing/time_zone.h"
#include "event_manager_iface/event_type.h"
#include "include/vigil/time_conv.h"

namespace {

using Loom::SerializeUtil::DataFormat;
using console_events::LineBreaks;
using console_events::testing::ForEveryPayload;
using console_events::testing::ReferenceIniRecord;
using console_events::testing::ReferenceIniText;

constexpr long k20110512_090507_UTC = 1305191107;

// The text, or the type and text of what was thrown.
template <class Write>
std::string Outcome(Write write) {
  try {
    return write();
  } catch (const std::exception& e) {
    return std::string("threw ") + typeid(e).name() + ": " + e.what();
  }
}

class IniRecordTest : public ::testing::TestWithParam<const char*> {
 protected:
  CommonFiles::testing::ScopedLocale locale_{GetParam()};
  CommonFiles::testing::ScopedTimeZone utc_{"UTC"};
};

template <class Payload>
void ExpectSameRecord(Vigil::Events::EventType::Type id, const Payload& payload,
                      unsigned int task_id, unsigned int number) {
  const std::string straight = Outcome([&] {
    std::string record;
    console_events::AppendEvent(record, DataFormat::Ini, id, payload, task_id, number,
                                k20110512_090507_UTC);
    return record;
  });
  EXPECT_EQ(straight, Outcome([&] {
              return ReferenceIniRecord(id, payload, task_id, number, k20110512_090507_UTC);
            }));
  // The writer appends each record after those before it, dated by the text
  // it keeps for the second: the same bytes after them, and on a failure
  // they are left as they were.
  const std::string earlier = "EventType=Earlier\nEventId=0\n\n";
  std::string output = earlier;
  const std::string appended = Outcome([&] {
    console_events::AppendEventDated(output, DataFormat::Ini, id, payload, task_id, number,
                                     Vigil::TimeToStr(k20110512_090507_UTC, false));
    return output.substr(earlier.size());
  });
  EXPECT_EQ(appended, straight);
  EXPECT_EQ(output, straight.starts_with("threw ") ? earlier : earlier + straight);
  // Settings files' form: line breaks kept.
  const std::string kept = Outcome([&] {
    std::string text;
    console_events::AppendIniText(text, payload, LineBreaks::Keep);
    return text;
  });
  EXPECT_EQ(kept, Outcome([&] { return ReferenceIniText(payload, LineBreaks::Keep); }));
}

TEST_P(IniRecordTest, EveryRowAsTheContainerWroteIt) {
  ASSERT_TRUE(locale_.ok()) << GetParam();
  unsigned int number = 0;
  const std::size_t rows = ForEveryPayload([&](auto id, const char* name, const auto& payload,
                                               const char* what) {
    SCOPED_TRACE(std::string(name) + ", " + what);
    ExpectSameRecord(id, payload, 4294967295u - number, number);
    ++number;
  });
  EXPECT_EQ(rows, EventManagerIface::kEventCount);
}

INSTANTIATE_TEST_SUITE_P(Locales, IniRecordTest, ::testing::Values("C.UTF-8", "C"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param) == "C" ? "C" : "Utf8";
                         });

// One record in full: the nested object's section after every value of the
// payload's own level, line breaks and backslashes escaped inside quotes,
// "?" for what the C locale cannot express.
TEST(IniRecordFormTest, NestedSectionLastLineBreaksEscaped) {
  CommonFiles::testing::ScopedTimeZone utc("UTC");
  CommonFiles::testing::ScopedLocale locale("C");
  ASSERT_TRUE(locale.ok());
  Vigil::Events::ThreatDetectedEventData threat;
  threat.Object.FileName = L"/tmp/a\n\u00e9\\\"";
  threat.Object.AccessHost = "host\r";
  threat.ObjectName = L"x";
  std::string record;
  console_events::AppendEvent(record, DataFormat::Ini,
                              Vigil::Events::EventType::etThreatDetectedEvent, threat, 1, 2,
                              k20110512_090507_UTC);
  EXPECT_EQ(record,
            "EventType=ThreatDetected\nEventId=2\nDate=\"2011-05-12 09:05:07\"\nTaskID=1\n"
            "ObjectName=\"x\"\nThreatName=\"\"\nVerdictType=\"Undefined\"\n"
            "DangerLevel=\"Unknown\"\nDetectCertainty=\"Unknown\"\n"
            "[Object]\nFileName=\"/tmp/a\\n?\\\\\\\"\"\nObjectSource=\"Unknown\"\n"
            "AccessHost=\"host\\r\"\nAccessUser=\"\"\nAccessUserId=-1\nFileOwner=\"\"\n"
            "FileOwnerId=-1\n\n");
}

}  // namespace
