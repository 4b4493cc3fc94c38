/*
 * Checks the numbers and names generated from the event table against that same table, expanded
 * here a second time into plain rows. The rows drive a round trip from number to name and back and
 * also decide which numbers must be refused, while literal numbers and names pin down what a
 * comparison of two expansions cannot notice.
 */
#include "event_manager_iface/event_type.h"

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "Loom/settings/enum_table_for_test.h"

namespace event_type_test {
namespace {

using Vigil::Events::EventType;

struct Row {
  int id;
  const char* name;
  int enumerator;  // EventManagerIface::EventTypeEnum's value of the row
};

// Takes the enumerator from the suffix column, not the name, since the two can differ: 5121 pairs
// "ObjectSavedToQuarantine" with etObjectAddedToQuarantine.
#define ROW_(id, name, suffix, payload) {id, name, EventManagerIface::EventTypeEnum::et##suffix},
const Row kRows[] = {HALVGARD_EVENT_TABLE(ROW_)};
#undef ROW_

std::string NameError(long long id) {
  return "Cannot find description for " + std::to_string(id) + " in enum EventType";
}

std::string ValueError(const std::string& text) {
  return "Cannot find value for string '" + text + "' in enum EventType";
}

TEST(EventTypeTest, EveryRowNamesItsIdentifierAndBack) {
  ASSERT_EQ(std::size(kRows), 52u);
  for (const Row& row : kRows) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(row.enumerator, row.id) << "both enumerations carry the same number";
    EXPECT_STREQ(EventType::GetTypeName(EventType::CreateType(row.id)), row.name);
    EXPECT_EQ(EventType::GetTypeValue(row.name), row.id);
    using Loom::Settings::testing::Cased;
    EXPECT_EQ(EventType::GetTypeValue(Cased(row.name, ::tolower)), row.id);
    EXPECT_EQ(EventType::GetTypeValue(Cased(row.name, ::toupper)), row.id);
  }
}

TEST(EventTypeTest, NamedRows) {
  EXPECT_STREQ(EventType::GetTypeName(EventType::Type(2)), "PackedObjectDetected");
  EXPECT_STREQ(EventType::GetTypeName(EventType::Type(7270)), "EventsErased");
  EXPECT_STREQ(EventType::GetTypeName(EventType::Type(5128)), "QuarantineSoftSizeLimitExceeded");
  EXPECT_EQ(EventType::GetTypeValue("eventserased"), 7270);
  EXPECT_EQ(EventType::GetTypeValue("EVENTSERASED"), 7270);
  // Names that end alike are different events.
  EXPECT_EQ(EventType::GetTypeValue("ThreatDetected"), 3);
  // This name ends in "ThreatDetected", so a look-up that compared endings could return 3 instead.
  EXPECT_EQ(EventType::GetTypeValue("QuarantineThreatDetected"), 5221);
  EXPECT_EQ(EventType::GetTypeValue("ObjectProcessingError"), 6);
  EXPECT_EQ(EventType::GetTypeValue("QuarantineObjectProcessingError"), 5222);
  // The name vocabulary does not follow the enumerators.
  EXPECT_EQ(EventManagerIface::EventTypeEnum::etObjectAddedToQuarantine, 5121);
  EXPECT_STREQ(EventType::GetTypeName(EventType::Type(5121)), "ObjectSavedToQuarantine");
}

// Every number in and around the families' ranges is a row exactly when the
// table lists it.
TEST(EventTypeTest, NumbersWithoutARowAreRefused) {
  std::set<int> listed;
  for (const Row& row : kRows) listed.insert(row.id);
  // Starts below zero and ends past 7270, the highest identifier, so the gaps between families are
  // covered too.
  for (int id = -3; id <= 7300; ++id) {
    if (listed.count(id)) continue;
    try {
      EventType::GetTypeName(EventType::Type(id));
      ADD_FAILURE() << "named " << id;
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      if (id == 12) {
        EXPECT_EQ(e.what(), NameError(12));
      }
    }
  }
  // Numbers beside the families' edges, such as 2048 and 2066 around 2049..2065. The loop above
  // skips whatever the table lists; these fail if a row is added on one of them.
  for (int id : {0, 1, 12, 2048, 2066, 5120, 5131, 5220, 5227, 6144, 6149, 7168, 7172, 7268, 7271}) {
    EXPECT_THROW(EventType::GetTypeName(EventType::Type(id)),
                 CommonFiles::Util::ItemToStringEnumError)
        << id;
  }
  try {
    // Cut to 32 bits this number would become 2, a listed event, so the range must be checked
    // before narrowing.
    EventType::CreateType(4294967296LL + 2);
    ADD_FAILURE() << "2^32 + 2 is not the event 2";
  } catch (const CommonFiles::Util::ItemToStringEnumError&) {
  }
}

TEST(EventTypeTest, NamesMustMatchWhole) {
  // Empty, trailing space, leading space, bare prefix: trimming or prefix matching would wrongly
  // accept one of the last three as event 3.
  for (const std::string text : {"", "ThreatDetected ", " ThreatDetected", "Threat"}) {
    SCOPED_TRACE("'" + text + "'");
    try {
      EventType::GetTypeValue(text);
      ADD_FAILURE() << "accepted";
    } catch (const CommonFiles::Util::StringToItemEnumError& e) {
      EXPECT_EQ(e.what(), ValueError(text));
    }
  }
}

}  // namespace
}  // namespace event_type_test
