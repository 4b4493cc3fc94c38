// The XML event record written straight by the indented writer against the
// record as libxml2 and libxslt laid it out before (the reference): the same
// bytes for every row of the event table, with default payloads and with
// every text of the payload replaced by each awkward text below.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "admin_tools/console_plugin/events/testing/xml_record_reference.h"
#include "common_files/testing/locale.h"
#include "common_files/testing/time_zone.h"
#include "event_manager_iface/event_type.h"
#include "fabric/serialization/binary_form.h"

namespace {

using Loom::SerializeUtil::DataFormat;
using console_events::testing::ForEventRow;
using console_events::testing::ReferenceXmlRecord;
using console_events::testing::WithEveryText;

// 1305158400 is midnight of that day, and the remaining 32707 seconds are 9 hours, 5 minutes and 7
// seconds.
constexpr long k20110512_090507_UTC = 1305191107;

class XmlRecordTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  // Held for the whole of a test, so the date text does not vary with the machine's time zone.
  CommonFiles::testing::ScopedTimeZone utc{"UTC"};
};

template <class Payload>
void ExpectSameRecord(Vigil::Events::EventType::Type id, const Payload& payload,
                      unsigned int task_id, unsigned int number) {
  // Must start empty because AppendEvent adds to it; the comparison then covers the whole record,
  // including the empty line that ends it.
  std::string straight;
  console_events::AppendEvent(straight, DataFormat::Xml, id, payload, task_id, number,
                              k20110512_090507_UTC);
  EXPECT_EQ(straight, ReferenceXmlRecord(id, payload, task_id, number, k20110512_090507_UTC));
}

struct Text {
  const char* what;
  std::string narrow;
  std::wstring wide;
};

// Texts with a NUL are given a length, as a bare literal would end at the NUL: "ab\0cd" would keep
// 2 characters instead of 5. The literal "a\x01" "b\x1f" is split because the hex escape would
// otherwise take the b as another digit.
const Text kTexts[] = {
    {"empty", "", L""},
    {"blanks only", " \t\n", L" \t\n\r "},
    {"a carriage return only", "\r", L"\r"},
    {"markup", "a<b>&c\"d'e]]>", L"<x>&amp;</x>"},
    {"line breaks inside", "x\r\ny\rz\n", L"x\r\ny\rz\n"},
    {"blanks around", "  x  ", L"\tx\n"},
    {"beyond ASCII", "\xc3\xa9\xe2\x82\xac\xf0\x9f\x98\x80", L"\u00e9\u20ac\U0001F600"},
    {"characters XML does not allow", std::string("a\x01" "b\x1f", 4), L"a\x01\x1f\xfffe\xffff"},
    {"a NUL inside", std::string("ab\0cd", 5), std::wstring(L"ab\0cd", 5)},
    {"not UTF-8, lone surrogate", "\xff\xc3(\xed\xa0\x80", L"\xd800x"},
};

TEST_F(XmlRecordTest, EveryRowAsTheReferenceWroteIt) {
  // Has no upper bound of its own: ForEventRow returns false for the first index past the table,
  // and that ends the loop.
  for (std::size_t row = 0;; ++row) {
    const bool more = ForEventRow(row, [&](auto id, const char* name, auto* type) {
      using Payload = std::remove_pointer_t<decltype(type)>;
      SCOPED_TRACE(name);
      ExpectSameRecord(id, Payload(), 7, static_cast<unsigned int>(row));

      std::vector<unsigned char> stream;
      // Encoded once per row; WithEveryText returns a new vector, so each text starts from the
      // same default payload.
      fabric::Serialization::StlDTree::Encode<Loom::protocol::ProtocolSerializationStrategy>(
          Payload(), stream, false);
      for (const Text& text : kTexts) {
        SCOPED_TRACE(text.what);
        const auto changed = WithEveryText(stream, text.narrow, text.wide);
        Payload payload;
        // A failure here returns from the lambda only: the row's remaining texts are skipped, but
        // ForEventRow still reports the row as found and the loop goes on.
        ASSERT_TRUE(fabric::Serialization::StlDTree::Decode<
                    Loom::protocol::ProtocolSerializationStrategy>(changed.data(), changed.size(),
                                                                   payload));
        // The largest 32-bit unsigned value, which would come out as -1 if a writer treated it as
        // signed.
        ExpectSameRecord(id, payload, 4294967295u, 4294967295u);
      }
    });
    if (!more) {
      // Rows count from 0, so the first index without a row equals the number of rows visited.
      EXPECT_EQ(row, EventManagerIface::kEventCount);
      break;
    }
  }
}

}  // namespace
