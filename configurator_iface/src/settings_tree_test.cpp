// The on-access and on-demand settings trees as wholes: defaults, required
// entries, factory settings and round trips of full trees.
#include <cstring>
#include <string>

#include <gtest/gtest.h>

#include "common_files/exception.h"
#include "common_files/testing/locale.h"
#include "configurator_iface/src/oas_settings.h"
#include "configurator_iface/src/ods_settings.h"
#include "configurator_iface/src/testing/settings_tree.h"
#include "settings/pondix/testing/wire.h"
#include "fabric/serialization/errors.h"
#include "schedule/src/settings/schedule_settings.h"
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

// Both file forms, for the loops below that must hold in each. They differ in more than syntax,
// since INI drops an empty list, so a pass in one says nothing of the other.
constexpr DataFormat::Type kFormats[] = {DataFormat::Xml, DataFormat::Ini};

// Writes the value in each file form, reads the text back as the same T and compares with T's own
// operator==, so whatever that operator leaves out is not checked here. The trace names the form
// that failed, and the failure prints at most the first 2000 characters of the text.
template <class T>
void ExpectFileRoundTrips(const T& value) {
  for (DataFormat::Type format : kFormats) {
    SCOPED_TRACE(testing::FormatName(format));
    const std::string text = FileText(value, format);
    EXPECT_TRUE(ReadFile<T>(text, format) == value) << text.substr(0, 2000);
  }
}

// Reads the text as on-demand settings, drops the result and turns the outcome into a string that
// a table row can be compared with: the exception's message, or "accepted" if nothing was thrown.
// A CommonFiles::Exception is looked for first because its message is taken from Description() and
// not from what().
std::string Refusal(const std::string& text, DataFormat::Type format) {
  try {
    ReadFile<ODSSettings>(text, format);
  } catch (const std::exception& e) {
    if (auto common = dynamic_cast<const CommonFiles::Exception*>(&e)) return common->Description();
    return e.what();
  }
  return "accepted";
}

class SettingsTreeTest : public CommonFiles::testing::Utf8LocaleTest {};

TEST_F(SettingsTreeTest, OnAccessDefaultsAndScannerCount) {
  OASSettings settings;
  EXPECT_TRUE(settings.ScanScope.empty());
  EXPECT_TRUE(settings.ExcludedFromScanScope.empty());
  EXPECT_EQ(settings.ProtectionType.Get().GetValue(), OAS::ProtectionType::Full);
  EXPECT_EQ(settings.TotalScanners.GetValue(), 4u);
  // The upper bound itself is allowed. The 256 stored here is also the value that the two refused
  // assignments below must leave in place.
  EXPECT_NO_THROW(settings.TotalScanners = 256);
  for (unsigned int refused : {3u, 257u}) {
    try {
      settings.TotalScanners = refused;
      ADD_FAILURE();
    } catch (const CommonFiles::Exception& e) {
      EXPECT_EQ(std::string(e.Description()),
                "Value " + std::to_string(refused) + " is not in the range(4-256)");
    }
  }
  // Still 256: a refused assignment changes nothing, neither storing 257 nor going back to the
  // default 4.
  EXPECT_EQ(settings.TotalScanners.GetValue(), 256u);

  auto wire = testing::WireContainer(OASSettings());
  // Puts 257 straight into the container, past the check that an assignment to TotalScanners
  // makes, so the refusal has to come from reading.
  wire->Set(fs::Tag(4, L"TotalScanners"), 257u);
  EXPECT_THROW(ReadWire<OASSettings>(wire), CommonFiles::Exception);
  const std::string xml = FileText(OASSettings(), DataFormat::Xml);
  // The whole text is compared, which fixes the order of the entries and shows that in XML an
  // empty list still has its element.
  EXPECT_EQ(xml,
            "<root><ScanScope></ScanScope><ExcludedFromScanScope></ExcludedFromScanScope>"
            "<ProtectionType>Full</ProtectionType><TotalScanners>4</TotalScanners></root>");
  try {
    std::string text = xml;
    // The brackets in the search text tie the match to an element's whole value, here that of
    // TotalScanners; a bare 4 could match elsewhere.
    text.replace(text.find(">4<"), 3, ">3<");
    ReadFile<OASSettings>(text, DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Exception& e) {
    EXPECT_STREQ(e.Description(), "Value 3 is not in the range(4-256)");
  }
  // Each entry is left out in turn, and the read must fail instead of falling back to the defaults
  // Full and 4.
  for (const wchar_t* entry : {L"ProtectionType", L"TotalScanners"})
    EXPECT_THROW(ReadWire<OASSettings>(PeerContainer(OASSettings(), {entry})),
                 fs::ContainerElementAccessError);

  std::string lower = xml;
  // The 6 is the length of ">Full<". The name is put in lower case to show that reading ignores
  // case.
  lower.replace(lower.find(">Full<"), 6, ">kernelonly<");
  EXPECT_EQ(ReadFile<OASSettings>(lower, DataFormat::Xml).ProtectionType.Get().GetValue(),
            OAS::ProtectionType::KernelOnly);
  std::string cut = xml;
  // Kernel is only the beginning of the valid name KernelOnly, so this shows that a name has to
  // match in full.
  cut.replace(cut.find(">Full<"), 6, ">Kernel<");
  try {
    ReadFile<OASSettings>(cut, DataFormat::Xml);
    ADD_FAILURE();
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_STREQ(e.what(), "Cannot find value for string 'Kernel' in enum ProtectionType");
  }
}

TEST_F(SettingsTreeTest, OnDemandPriority) {
  const ODSSettings settings;
  EXPECT_EQ(settings.ScanPriority.Get().GetValue(), ODS::Priority::System);
  ODSSettings high;
  high.ScanPriority = ODS::Priority::High;
  // On the wire ScanPriority may be missing. The source holds High, so getting System back shows
  // that the reader's default was used and not the sender's value.
  EXPECT_EQ(ReadWire<ODSSettings>(PeerContainer(high, {L"ScanPriority"})).ScanPriority.Get()
                .GetValue(),
            ODS::Priority::System);
  // A file may leave ScanPriority out as well, with the same result.
  EXPECT_EQ(ReadFile<ODSSettings>("<root><ScanScope/><ExcludedFromScanScope/></root>",
                                  DataFormat::Xml)
                .ScanPriority.Get()
                .GetValue(),
            ODS::Priority::System);
  EXPECT_EQ(ReadFile<ODSSettings>("<root><ScanScope/><ExcludedFromScanScope/>"
                                  "<ScanPriority>high</ScanPriority></root>",
                                  DataFormat::Xml)
                .ScanPriority.Get()
                .GetValue(),
            ODS::Priority::High);
  // Neither number has a name in the Priority table. The wire refusal names the enumeration,
  // Priority, whereas the file refusal in OnDemandFilesRefuseWhatTheyCannotHold names the entry,
  // ScanPriority.
  for (int number : {0, 5}) {
    auto wire = testing::WireContainer(ODSSettings());
    wire->Set(fs::Tag(3, L"ScanPriority"), number);
    try {
      ReadWire<ODSSettings>(wire);
      ADD_FAILURE();
    } catch (const CommonFiles::Util::ItemToStringEnumError& e) {
      EXPECT_EQ(std::string(e.what()),
                "Cannot find description for " + std::to_string(number) + " in enum Priority");
    }
  }
  // Unlike ScanPriority, the list of exclusions has to be present even when it is empty.
  EXPECT_THROW(ReadWire<ODSSettings>(PeerContainer(ODSSettings(), {L"ExcludedFromScanScope"})),
               fs::ContainerElementAccessError);
  // No entry is left out here; major version 2 alone stops the read.
  EXPECT_THROW(ReadWire<ODSSettings>(PeerContainer(ODSSettings(), {}, {{2, 0}})),
               fs::IncompatibleVersionError);
}

TEST_F(SettingsTreeTest, FactorySettingsOfANewOnDemandTask) {
  const ODSSettings created = Defaulter<ODSSettings>::Create();
  // An assertion and not an expectation, since the lines below use element 0 and must not run on
  // an empty list.
  ASSERT_EQ(created.ScanScope.size(), 1u);
  EXPECT_TRUE(created.ExcludedFromScanScope.empty());
  EXPECT_EQ(created.ScanPriority.Get().GetValue(), ODS::Priority::System);
  // Refers into the created tree, which therefore has to stay alive and keep this area until the
  // end of the test.
  const ODSSettings::ScanArea& area = *created.ScanScope[0];
  EXPECT_TRUE(area.UseScanArea);
  EXPECT_TRUE(area.AreaPath == ODSSettings::AreaPath(FSType::Local, FSName::any, L"/"));
  EXPECT_EQ(area.AreaMask, std::vector<std::wstring>{L"*"});
  EXPECT_EQ(area.AreaDesc.GetValue(), L"All objects");
  EXPECT_EQ(area.AreaDesc.GetMaxSize(), 4096u);

  // Only the fields that matter are set; the others keep their defaults, so the comparison below
  // also fails if the factory changes one of those.
  ODSSettings::ScanSettings expected;
  expected.ScanArchived = true;
  expected.ScanSfxArchived = true;
  expected.UseAdvancedActions = true;
  expected.UseTimeLimit = false;
  expected.AdvancedActions.push_back(std::make_shared<ODSSettings::ActionsOnVerdict>(
      Loom::Settings::VerdictType::Riskware, ODS::Action::Skip, ODS::Action::Skip));
  // The two AdvancedActions lists hold different objects, so this passes only because their
  // contents are compared and not their pointers.
  EXPECT_TRUE(area.ScanSettings == expected);
  // The limit keeps its value of 120 although UseTimeLimit is off.
  EXPECT_EQ(area.ScanSettings.TimeLimit.GetValue(), 120);
  EXPECT_EQ(area.ScanSettings.TimeLimit.GetMax(), 3600);

  // A second call must give an equal tree that shares no area or action with the first. If they
  // were shared, a change made through one task's pointer would show in the other's settings.
  const ODSSettings again = Defaulter<ODSSettings>::Create();
  EXPECT_TRUE(again == created);
  EXPECT_NE(again.ScanScope[0].get(), created.ScanScope[0].get());
  EXPECT_NE(again.ScanScope[0]->ScanSettings.AdvancedActions[0].get(),
            area.ScanSettings.AdvancedActions[0].get());
}

// The file form of the whole on-demand tree: only its own names, at every
// level, and refusals of everything the file cannot hold.
TEST_F(SettingsTreeTest, OnDemandFilesRefuseWhatTheyCannotHold) {
  // The factory tree is used because it has an area with an advanced action; a default tree has an
  // empty ScanScope and would lack most of the texts that the rows look for.
  const std::string xml = FileText(Defaulter<ODSSettings>::Create(), DataFormat::Xml);
  struct Row {
    const char* from;
    const char* to;
    const char* refusal;
  };
  // The first three rows insert names that the on-access tree does have, so a name known to the
  // sibling structure is still unknown here. The other rows keep the names and spoil a value.
  const Row rows[] = {
      {"<ScanPriority>", "<ProtectionType>Full</ProtectionType><ScanPriority>",
       "Unknown property: ProtectionType"},
      {"<AreaDesc>", "<UseAccessUser>no</UseAccessUser><AreaDesc>",
       "Unknown property: UseAccessUser"},
      {"<InfectedFirstAction>", "<ScanByAccessType>Open</ScanByAccessType><InfectedFirstAction>",
       "Unknown property: ScanByAccessType"},
      {"<SecondAction>Skip", "<SecondAction>Later",
       "Cannot find value for string 'Later' in enum SecondAction"},
      {"<Path>/</Path>", "<Path>Shared:nfs:public</Path>",
       "'Path' should begin with '/' (slash)"},
      {"<ScanPriority>System", "<ScanPriority>Idle",
       "Cannot find value for string 'Idle' in enum ScanPriority"},
  };
  for (const Row& row : rows) {
    // Each row starts from a fresh copy, so exactly one fault is present and the message can only
    // be about that one.
    std::string text = xml;
    const auto at = text.find(row.from);
    ASSERT_NE(at, std::string::npos) << row.from;
    text.replace(at, std::strlen(row.from), row.to);
    EXPECT_EQ(Refusal(text, DataFormat::Xml), row.refusal);
  }

  // An area made without a path can be held in memory, but FileText itself throws for it, in both
  // forms, so no text is produced.
  ODSSettings with_default_area;
  with_default_area.ScanScope.push_back(std::make_shared<ODSSettings::ScanArea>());
  for (DataFormat::Type format : kFormats) {
    try {
      FileText(with_default_area, format);
      ADD_FAILURE();
    } catch (const ValidationError& e) {
      EXPECT_STREQ(e.what(), "'Path' cannot be empty in case 'FSType' is 'Local'");
    }
  }
}

// Default trees of every settings structure come back from both file forms,
// although the INI form leaves no entry for an empty list.
TEST_F(SettingsTreeTest, DefaultTreesRoundTripThroughBothFileForms) {
  ExpectFileRoundTrips(ODSSettings());
  ExpectFileRoundTrips(OASSettings());
  ExpectFileRoundTrips(Defaulter<ODSSettings>::Create());
  ExpectFileRoundTrips(Schedule::ScheduleSettings());

  OASSettings oas;
  oas.ScanScope.push_back(std::make_shared<OASSettings::ScanArea>(OASSettings::AreaPath(L"/")));
  oas.ExcludedFromScanScope.push_back(
      std::make_shared<OASSettings::ExcludedFromScanArea>(OASSettings::AreaPath(L"/proc")));
  ExpectFileRoundTrips(oas);
  ODSSettings ods;
  ods.ScanScope.push_back(std::make_shared<ODSSettings::ScanArea>(ODSSettings::AreaPath(L"/")));
  ods.ExcludedFromScanScope.push_back(
      std::make_shared<ODSSettings::ExcludedFromScanArea>(ODSSettings::AreaPath(L"/proc")));
  ExpectFileRoundTrips(ods);
  // Areas made from a path alone have an empty mask list, which INI leaves out entirely. The round
  // trip above passed all the same, so a missing list is read as an empty one.
  EXPECT_EQ(FileText(ods, DataFormat::Ini).find("AreaMask"), std::string::npos);
}

TEST_F(SettingsTreeTest, FullTreesRoundTripOnTheWireAndInFiles) {
  const ODSSettings tree = testing::MakeOdsTree(100, 10);
  EXPECT_TRUE(WireRoundTrip(tree) == tree);
  ExpectFileRoundTrips(tree);

  OASSettings oas;
  oas.ProtectionType = OAS::ProtectionType::SambaOnly;
  oas.TotalScanners = 16;
  for (const auto& area : tree.ScanScope) {
    OASSettings::User user;
    // The size is taken before the area is added, so the users are user0, user1 and so on. That
    // makes every area different, which the swap at the end relies on.
    user.UserName = {"user" + std::to_string(oas.ScanScope.size())};
    auto copy = std::make_shared<OASSettings::ScanArea>(
        OASSettings::AreaPath(area->AreaPath.FSType.Get().GetValue(),
                              area->AreaPath.FSName.Get().GetValue(), area->AreaPath.Path),
        area->AreaMask, user, area->AreaDesc);
    // These two settings belong to the on-access tree and have no source in the on-demand area, so
    // they are set by hand.
    copy->UseAccessUser = true;
    copy->ScanSettings.ScanByAccessType = OAS::AccessType::OpenAndModify;
    oas.ScanScope.push_back(copy);
  }
  EXPECT_TRUE(WireRoundTrip(oas) == oas);
  ExpectFileRoundTrips(oas);

  // Order matters; copies own their areas.
  OASSettings swapped = oas;
  EXPECT_TRUE(swapped == oas);
  EXPECT_NE(swapped.ScanScope[0].get(), oas.ScanScope[0].get());
  // Exchanges only the pointers. The areas of user0 and user1 differ, so comparing the lists
  // position by position must now fail. The tree needs at least two areas for this.
  std::swap(swapped.ScanScope[0], swapped.ScanScope[1]);
  EXPECT_FALSE(swapped == oas);
}

}  // namespace
}  // namespace Vigil::Settings
