/*
 * Checks the scan settings of both families: default texts, versions, absent entries, limits,
 * action names and the list of advanced actions. Most file tests start from one literal of the
 * on-demand default XML, change a single element with Replace and read the result; the on-access
 * text is derived from the same literal. Wire tests send a structure through a container from
 * which entries can be dropped, or whose version or numbers can be altered. Sent values are chosen
 * to differ from the defaults wherever a default is expected back, so the two cannot be confused.
 */
#include "configurator_iface/src/scan_settings.h"

#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "settings/pondix/testing/wire.h"
#include "fabric/serialization/errors.h"
#include "settings/pondix/settings_validator.h"
#include "settings/pondix/testing/file_form.h"

namespace Vigil::Settings {
namespace {

namespace fs = fabric::Serialization;
using testing::DataFormat;
using testing::FileText;
using testing::PeerContainer;
using testing::ReadFile;
using testing::ReadWire;
using testing::WireRoundTrip;
using Verdict = Loom::Settings::VerdictType;

constexpr DataFormat::Type kFormats[] = {DataFormat::Xml, DataFormat::Ini};

// Doubles as the expected output of writing and as the valid input that other tests edit. The
// elements stand in tag order, and ScanByAccessType is missing because only the on-access family
// has it.
const std::string kOdsDefaultXml =
    "<root><ScanArchived>no</ScanArchived><ScanSfxArchived>no</ScanSfxArchived>"
    "<ScanMailBases>no</ScanMailBases><ScanPlainMail>no</ScanPlainMail>"
    "<ScanPacked>yes</ScanPacked><UseTimeLimit>yes</UseTimeLimit><TimeLimit>120</TimeLimit>"
    "<UseSizeLimit>no</UseSizeLimit><SizeLimit>0</SizeLimit>"
    "<InfectedFirstAction>Recommended</InfectedFirstAction>"
    "<InfectedSecondAction>Skip</InfectedSecondAction>"
    "<SuspiciousFirstAction>Recommended</SuspiciousFirstAction>"
    "<SuspiciousSecondAction>Skip</SuspiciousSecondAction>"
    "<UseAdvancedActions>no</UseAdvancedActions><AdvancedActions></AdvancedActions>"
    "<UseExcludeMasks>no</UseExcludeMasks><ExcludeMasks></ExcludeMasks>"
    "<UseExcludeThreats>no</UseExcludeThreats><ExcludeThreats></ExcludeThreats>"
    "<ReportCleanObjects>no</ReportCleanObjects><ReportPackedObjects>no</ReportPackedObjects>"
    "<UseAnalyzer>yes</UseAnalyzer><HeuristicLevel>Recommended</HeuristicLevel></root>";

// Changes the first occurrence only, so the search text must be specific enough to hit the
// intended element. If it is not found, the test is marked failed but the text is returned
// unchanged and the caller runs on, which can bring further failures after the first.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
  const auto at = text.find(from);
  EXPECT_NE(at, std::string::npos) << from;
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// ScanByAccessType has tag 11 and so is written between SizeLimit and InfectedFirstAction, tags 10
// and 12. The lower tags differ by one between the families, but tags do not appear in files, so
// the rest of the text is shared.
std::string OasDefaultXml() {
  return Replace(kOdsDefaultXml, "<InfectedFirstAction>",
                 "<ScanByAccessType>SmartCheck</ScanByAccessType><InfectedFirstAction>");
}

class ScanSettingsTest : public CommonFiles::testing::Utf8LocaleTest {};

// The defaults, names and order of both families at once; both default
// structures also come back from both file forms (the INI form writes no
// entry for their empty lists).
TEST_F(ScanSettingsTest, DefaultsAsTheFilesShowThem) {
  EXPECT_EQ(FileText(ODSSettings::ScanSettings(), DataFormat::Xml), kOdsDefaultXml);
  EXPECT_EQ(FileText(OASSettings::ScanSettings(), DataFormat::Xml), OasDefaultXml());
  for (DataFormat::Type format : kFormats) {
    SCOPED_TRACE(testing::FormatName(format));
    const std::string ods = FileText(ODSSettings::ScanSettings(), format);
    EXPECT_TRUE(ReadFile<ODSSettings::ScanSettings>(ods, format) == ODSSettings::ScanSettings());
    const std::string oas = FileText(OASSettings::ScanSettings(), format);
    EXPECT_TRUE(ReadFile<OASSettings::ScanSettings>(oas, format) == OASSettings::ScanSettings());
  }
  // The leading line break keeps the search from matching inside UseExcludeMasks=, which is
  // written.
  EXPECT_EQ(FileText(ODSSettings::ScanSettings(), DataFormat::Ini).find("\nExcludeMasks="),
            std::string::npos);
}

TEST_F(ScanSettingsTest, TheAnalyzerCameWithMinorVersionOne) {
  OASSettings::ScanSettings sent;
  // Both values are the opposite of what a fresh target holds, so finding true and Recommended
  // later shows that nothing was taken from the 1.0 sender.
  sent.UseAnalyzer = false;
  sent.HeuristicLevel = HeuristicLevel::Deep;
  const auto old_peer = ReadWire<OASSettings::ScanSettings>(PeerContainer(sent, {}, {{1, 0}}));
  EXPECT_TRUE(old_peer.UseAnalyzer);
  EXPECT_EQ(old_peer.HeuristicLevel.Get().GetValue(), HeuristicLevel::Recommended);
  // A minor number above the known 1 is accepted, and both newer fields are then read as sent.
  const auto new_peer = ReadWire<OASSettings::ScanSettings>(PeerContainer(sent, {}, {{1, 7}}));
  EXPECT_TRUE(new_peer == sent);
  // The minor number stays at the supported 1, so the refusal comes from the major number alone,
  // whether lower or higher.
  for (unsigned short major : {0, 2})
    EXPECT_THROW(ReadWire<ODSSettings::ScanSettings>(
                     PeerContainer(ODSSettings::ScanSettings(), {}, {{major, 1}})),
                 fs::IncompatibleVersionError);

  // Files have no versions: both entries are always read, and required.
  const std::string text = FileText(sent, DataFormat::Xml);
  EXPECT_TRUE(ReadFile<OASSettings::ScanSettings>(text, DataFormat::Xml) == sent);
  // Unlike a 1.0 structure on the wire, a file without UseAnalyzer is an error and does not fall
  // back to the target's value.
  EXPECT_THROW(ReadFile<OASSettings::ScanSettings>(
                   Replace(text, "<UseAnalyzer>no</UseAnalyzer>", ""), DataFormat::Xml),
               fs::ContainerElementAccessError);
}

// What a peer that leaves an entry out gets: the entry's default, or an
// error for a required one.
TEST_F(ScanSettingsTest, AbsentEntriesOnTheWire) {
  ODSSettings::ScanSettings sent;
  // None of these four values is a default, so 120, 0 and Skip below can only come from the
  // absent-entry rules.
  sent.TimeLimit = 5;
  sent.SizeLimit = 9;
  sent.InfectedSecondAction = ODS::Action::Remove;
  sent.SuspiciousSecondAction = ODS::Action::Cure;

  auto no_limits = ReadWire<ODSSettings::ScanSettings>(
      PeerContainer(sent, {L"TimeLimit", L"SizeLimit", L"InfectedSecondAction",
                           L"SuspiciousSecondAction"}));
  EXPECT_EQ(no_limits.TimeLimit.GetValue(), 120);
  EXPECT_EQ(no_limits.SizeLimit.GetValue(), 0);
  EXPECT_EQ(no_limits.InfectedSecondAction.Get().GetValue(), ODS::Action::Skip);
  EXPECT_EQ(no_limits.SuspiciousSecondAction.Get().GetValue(), ODS::Action::Skip);
  // The whole default range came with it.
  ODSSettings::ScanSettings narrowed;
  // The target starts with the range 1-2. The default for an absent TimeLimit assigns a whole new
  // range and not just the number 120, which the old bounds would not admit, so the maximum
  // afterwards is 3600.
  narrowed.TimeLimit = Loom::Settings::ValuesRange<int>(1, 1, 2);
  narrowed = ReadWire<ODSSettings::ScanSettings>(PeerContainer(sent, {L"TimeLimit"}), narrowed);
  EXPECT_EQ(narrowed.TimeLimit.GetMax(), 3600);

  // HeuristicLevel belongs to this group because the container carries the current version 1.1;
  // its absence is excused only for minor 0.
  for (const wchar_t* required :
       {L"ScanArchived", L"InfectedFirstAction", L"AdvancedActions", L"ExcludeThreats",
        L"HeuristicLevel"}) {
    SCOPED_TRACE(testing::FormatName(DataFormat::Xml));
    EXPECT_THROW(ReadWire<ODSSettings::ScanSettings>(PeerContainer(sent, {required})),
                 fs::ContainerElementAccessError);
  }
}

TEST_F(ScanSettingsTest, LimitsRefuseValuesOutsideTheirRanges) {
  struct Row {
    const char* entry;
    const char* value;
    const char* refusal;  // null: accepted
  };
  // Both ends of each range are accepted. SizeLimit has no row above its maximum, since 2147483647
  // is already the largest 32-bit signed integer.
  const Row rows[] = {
      {"TimeLimit", "3600", nullptr},
      {"TimeLimit", "3601", "Value 3601 is not in the range(0-3600)"},
      {"TimeLimit", "-1", "Value -1 is not in the range(0-3600)"},
      {"SizeLimit", "2147483647", nullptr},
      {"SizeLimit", "-1", "Value -1 is not in the range(0-2147483647)"},
  };
  for (const Row& row : rows) {
    const std::string entry = std::string("<") + row.entry + ">";
    // The old default has to be part of the search text, so that the new value replaces it and is
    // not put in front of it: <TimeLimit>120 becomes <TimeLimit>3601. A row for another entry
    // whose default is not 0 needs its own case here.
    const std::string old = row.entry == std::string("TimeLimit") ? "120" : "0";
    const std::string text = Replace(kOdsDefaultXml, entry + old, entry + row.value);
    SCOPED_TRACE(text);
    if (!row.refusal) {
      EXPECT_NO_THROW(ReadFile<ODSSettings::ScanSettings>(text, DataFormat::Xml));
      continue;
    }
    try {
      ReadFile<ODSSettings::ScanSettings>(text, DataFormat::Xml);
      ADD_FAILURE() << "accepted";
    } catch (const CommonFiles::Exception& e) {
      EXPECT_STREQ(e.Description(), row.refusal);
    }
  }
  ODSSettings::ScanSettings kept;
  // Assigning a plain number is checked against the bounds just like reading, and a refused
  // assignment leaves the former value in place.
  EXPECT_THROW(kept.TimeLimit = 3601, CommonFiles::Exception);
  EXPECT_EQ(kept.TimeLimit.GetValue(), 120);
}

TEST_F(ScanSettingsTest, ActionsByNumberOnTheWireAndByNameInFiles) {
  // The action table runs from 1 to 5, so these are the nearest numbers outside it on either side.
  for (int number : {0, 6}) {
    auto c = testing::WireContainer(OASSettings::ScanSettings());
    c->Set(fs::Tag(12, L"InfectedFirstAction"), number);
    try {
      ReadWire<OASSettings::ScanSettings>(c);
      ADD_FAILURE() << number;
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      // On the wire the message names the enumeration, Action; in a file the same kind of refusal
      // names the field, as the Burn case below shows.
      EXPECT_EQ(std::string(e.what()),
                "Cannot find description for " + std::to_string(number) + " in enum Action");
    }
  }
  // Neither spelling is the one in the table, Quarantine, because file names are matched in any
  // case.
  for (const char* name : {"quarantine", "QUARANTINE"}) {
    const auto read = ReadFile<ODSSettings::ScanSettings>(
        Replace(kOdsDefaultXml, "<InfectedFirstAction>Recommended",
                std::string("<InfectedFirstAction>") + name),
        DataFormat::Xml);
    EXPECT_EQ(read.InfectedFirstAction.Get().GetValue(), ODS::Action::Quarantine);
  }
  try {
    ReadFile<ODSSettings::ScanSettings>(
        Replace(kOdsDefaultXml, "<InfectedFirstAction>Recommended", "<InfectedFirstAction>Burn"),
        DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_STREQ(e.what(), "Cannot find value for string 'Burn' in enum InfectedFirstAction");
  }
}

TEST_F(ScanSettingsTest, EachFamilyKnowsOnlyItsOwnNames) {
  try {
    // The inserted element would be valid in an on-access file, at this very place and with this
    // value; the on-demand family refuses it by name.
    ReadFile<ODSSettings::ScanSettings>(
        Replace(kOdsDefaultXml, "<InfectedFirstAction>",
                "<ScanByAccessType>Open</ScanByAccessType><InfectedFirstAction>"),
        DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Unknown property: ScanByAccessType");
  }
  try {
    // Names are checked inside list elements as well. SecondAction is also missing from this one,
    // but it has a default, so the refusal is about Rule.
    ReadFile<ODSSettings::ScanSettings>(
        Replace(kOdsDefaultXml, "<AdvancedActions></AdvancedActions>",
                "<AdvancedActions><AdvancedActions.element><Verdict>Adware</Verdict>"
                "<FirstAction>Skip</FirstAction><Rule>1</Rule></AdvancedActions.element>"
                "</AdvancedActions>"),
        DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Unknown property: Rule");
  }
  // An entry without SecondAction reads Skip.
  const auto read = ReadFile<ODSSettings::ScanSettings>(
      Replace(kOdsDefaultXml, "<AdvancedActions></AdvancedActions>",
              "<AdvancedActions><AdvancedActions.element><Verdict>Adware</Verdict>"
              "<FirstAction>cure</FirstAction></AdvancedActions.element></AdvancedActions>"),
      DataFormat::Xml);
  // Stops the test on a wrong size, as the next check indexes the first element.
  ASSERT_EQ(read.AdvancedActions.size(), 1u);
  // The list holds pointers, so the element is dereferenced to compare contents. The expected
  // SecondAction is the Skip filled in for the absent entry.
  EXPECT_TRUE(*read.AdvancedActions[0] ==
              ODSSettings::ActionsOnVerdict(Verdict::Adware, ODS::Action::Cure, ODS::Action::Skip));
}

TEST_F(ScanSettingsTest, AdvancedActionsCompareInOrderAndCopyDeep) {
  ODSSettings::ScanSettings a;
  a.AdvancedActions.push_back(
      std::make_shared<ODSSettings::ActionsOnVerdict>(Verdict::Adware, ODS::Action::Cure));
  a.AdvancedActions.push_back(
      std::make_shared<ODSSettings::ActionsOnVerdict>(Verdict::Malware, ODS::Action::Remove));
  ODSSettings::ScanSettings reversed = a;
  // Swaps the two pointers in the copy's own list, so both settings hold the same actions and
  // differ in order alone.
  std::swap(reversed.AdvancedActions[0], reversed.AdvancedActions[1]);
  EXPECT_FALSE(a == reversed);

  const ODSSettings::ScanSettings copy = a;
  EXPECT_TRUE(copy == a);
  // Equal contents at different addresses: copying the settings clones each action, so changing
  // one through the copy does not reach the original.
  EXPECT_NE(copy.AdvancedActions[0].get(), a.AdvancedActions[0].get());
  // The verdict is checked on construction, so a number outside the table, forced in by the cast,
  // throws before any settings could hold it.
  EXPECT_THROW(
      ODSSettings::ActionsOnVerdict(static_cast<Verdict::Type>(9), ODS::Action::Cure),
      CommonFiles::Util::ItemToStringEnumError);
  // Complements the round trip of the defaults, whose list is empty: here two elements must come
  // back in their order, each with the Skip that the two-argument constructor left in
  // SecondAction.
  for (DataFormat::Type format : kFormats)
    EXPECT_TRUE(ReadFile<ODSSettings::ScanSettings>(FileText(a, format), format) == a);
  EXPECT_TRUE(WireRoundTrip(a) == a);
}

}  // namespace
}  // namespace Vigil::Settings
