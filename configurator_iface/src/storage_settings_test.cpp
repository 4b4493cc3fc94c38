/*
 * Checks the storage structures in their file and wire forms: exact texts, 64-bit sizes, the
 * rotation enumerations, required entries and structures without fields. Storage() supplies a
 * filled sample that the tests write out, and several then spoil one entry and read the result
 * into a fresh structure. The read helpers return "ok" or the refusal's text; one test calls the
 * framework directly because it needs the exception object.
 */
#include "configurator_iface/src/storage_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "Loom/settings/testing/settings_forms.h"
#include "common_files/exception.h"
#include "fabric/serialization/errors.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using namespace Loom::Settings::testing;

// Every field differs from its default, so one lost on the way shows up in a comparison: Move and
// not Erase, Weekly and not Daily, and a size of 2 to the 40th, 1099511627776, which does not fit
// in 32 bits.
EventStorageSettings Storage() {
  EventStorageSettings s;
  s.EventStorageFolder = L"/var/events";
  s.RotateMoveFolder = L"/var/events-old";
  s.RotateMethod = EventStorage::RotateMethod::Move;
  s.RotatePeriod = EventStorage::RotatePeriod::Weekly;
  s.EventStorageMaxSize = 1ULL << 40;
  return s;
}

TEST(StorageSettingsTest, EveryFormRoundTripsWithAllSixtyFourBits) {
  EXPECT_EQ(XmlText(Storage()),
            "<root><EventStorageFolder>/var/events</EventStorageFolder>"
            "<RotateMoveFolder>/var/events-old</RotateMoveFolder><RotateMethod>Move</RotateMethod>"
            "<RotatePeriod>Weekly</RotatePeriod><EventStorageMaxSize>1099511627776"
            "</EventStorageMaxSize></root>");
  ExpectEveryFormRoundTrips(Storage());

  QuarantineSettings q;
  q.QuarantineFolder = L"/var/quarantine";
  // The largest unsigned 64-bit number, which would not survive a signed conversion. The soft
  // limit below is 2 to the 32nd plus 1, so a cut to 32 bits would leave 1.
  q.QuarantineSizeLimit = 0xFFFFFFFFFFFFFFFFULL;
  q.QuarantineSoftSizeLimit = 0x100000001ULL;
  EXPECT_EQ(XmlText(q),
            "<root><QuarantineFolder>/var/quarantine</QuarantineFolder>"
            "<QuarantineSizeLimit>18446744073709551615</QuarantineSizeLimit>"
            "<QuarantineSoftSizeLimit>4294967297</QuarantineSoftSizeLimit></root>");
  ExpectEveryFormRoundTrips(q);
  StatisticsSettings st;
  st.StatisticsFolder = L"/var/statistics";
  ExpectEveryFormRoundTrips(st);

  auto c = WireContainer(Storage());
  EXPECT_EQ(WireVersion(*c), "1.0");
  int method = 0;
  c->Get(fs::Tag(3, L""), method);
  // On the wire the method is the number of Move, 2, and not its name.
  EXPECT_EQ(method, 2);
}

TEST(StorageSettingsTest, RotationNamesAndNumbersAreChecked) {
  struct Case {
    std::string field, value, outcome;
    int read;
  };
  // The last column is the number expected after reading. A 0 marks a refused row, which is
  // possible because neither enumeration has a value 0.
  const Case cases[] = {
      {"RotateMethod", "mOvE", "ok", 2},
      {"RotateMethod", "ERASE", "ok", 1},
      {"RotatePeriod", "never", "ok", 4},
      {"RotatePeriod", "NeVeR", "ok", 4},
      {"RotateMethod", "Copy", "Cannot find value for string 'Copy' in enum RotateMethod", 0},
      {"RotatePeriod", "Hourly", "Cannot find value for string 'Hourly' in enum RotatePeriod", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.field + "=" + k.value);
    EventStorageSettings read;
    EXPECT_EQ(ReadXml(WithXmlValue(XmlText(Storage()), "<root>", k.field, k.value), read),
              k.outcome);
    if (k.read == 0) continue;
    // The two fields have different enumeration types, so both are turned into int to be compared
    // with one column.
    const int got = k.field == "RotateMethod" ? static_cast<int>(read.RotateMethod.Get().GetValue())
                                              : static_cast<int>(read.RotatePeriod.Get().GetValue());
    EXPECT_EQ(got, k.read);
  }

  // The numbers just outside the table, which runs from Daily, 1, to Never, 4. They are set in the
  // container directly because the structure's writer starts from a valid sample.
  for (int period : {0, 5}) {
    auto c = WireContainer(Storage());
    c->Set(fs::Tag(4, L""), period);
    EventStorageSettings read;
    EXPECT_EQ(ReadWire(c, read), "Cannot find description for " + std::to_string(period) +
                                     " in enum RotatePeriod");
  }
  auto c = WireContainer(Storage());
  c->Set(fs::Tag(3, L""), 0);
  EventStorageSettings read;
  EXPECT_EQ(ReadWire(c, read), "Cannot find description for 0 in enum RotateMethod");
}

TEST(StorageSettingsTest, EveryEntryIsRequired) {
  std::string file = XmlText(Storage());
  // Removes the whole element and not just its value, so the entry is missing and not merely
  // empty.
  file.erase(file.find("<RotatePeriod>"), std::string("<RotatePeriod>Weekly</RotatePeriod>").size());
  EventStorageSettings read;
  try {
    // The reading steps are spelled out because ReadXml would give only a text, while the name and
    // reason of the missing entry are wanted here. The names are checked before the values are
    // read.
    auto container = fs::ExpatXml::CreateContainerFromXml(file);
    fs::ValidateSchema<File>(read, *container);
    fs::Deserialize<File>(read, *container);
    ADD_FAILURE() << "read without RotatePeriod";
  } catch (const fs::ContainerElementAccessError& e) {
    EXPECT_EQ(e.ElementName(), L"RotatePeriod");
    EXPECT_EQ(e.Reason(), fs::ContainerElementAccessError::NotFound);
  }
  // Two of the three entries are missing; the check asks only for a refusal and leaves its wording
  // open.
  QuarantineSettings q;
  EXPECT_NE(ReadXml("<root><QuarantineFolder>/q</QuarantineFolder></root>", q), "ok");
}

TEST(StorageSettingsTest, SettingsWithoutEntries) {
  QSSettings qs;
  RollbackSettings rollback;
  EXPECT_EQ(XmlText(qs), "<root></root>");
  EXPECT_EQ(ReadXml("<root></root>", qs), "ok");
  EXPECT_EQ(ReadIni(L"", rollback), "ok");
  // Having no fields does not mean that anything is accepted: every name is then unknown, in XML
  // and in INI.
  EXPECT_EQ(ReadXml("<root><Folder>/x</Folder></root>", qs), "Unknown property: Folder");
  EXPECT_EQ(ReadIni(L"Folder=\"/x\"\n", rollback), "Unknown property: Folder");
  EXPECT_TRUE(QSSettings{} == qs);
  EXPECT_TRUE(RollbackSettings{} == rollback);
  EXPECT_EQ(WireVersion(*WireContainer(rollback)), "1.0");
  StatisticsSettings st;
  // A valid entry beside it does not help; the one unknown name refuses the whole file.
  EXPECT_EQ(ReadXml("<root><StatisticsFolder>/s</StatisticsFolder><Size>1</Size></root>", st),
            "Unknown property: Size");
}

}  // namespace
}  // namespace Vigil::Settings
