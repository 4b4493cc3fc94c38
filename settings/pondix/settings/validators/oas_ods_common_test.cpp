/*
 * Runs the scan settings validators on small hand-built settings and compares the texts of the
 * findings, mostly as whole lists so that order counts too. Check runs a validator and returns its
 * errors and warnings as strings, and Area supplies an enabled scan area that passes by itself, so
 * each test adds only the faults it is about. The action rules are tested apart from the settings,
 * over all 25 pairs. Some tests use the real file system and account database, and expect the root
 * user and group to exist.
 */
#include "settings/pondix/settings/validators/oas_ods_common.h"

#include <unistd.h>

#include <memory>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

namespace Vigil::Validation {
namespace {

using Vigil::Settings::OASSettings;
using Vigil::Settings::ODSSettings;
using ::testing::ElementsAre;

// Holds copies of the texts, because the findings belong to a validator that is gone when Check
// returns.
struct Findings {
  std::vector<std::string> errors;
  std::vector<std::string> warnings;
};

template <class T>
Findings Check(const T& value) {
  Validator<T> v;
  v.Validate(value);
  Findings f;
  for (const auto& e : v.GetErrors()) f.errors.push_back(e->what());
  for (const auto& w : v.GetWarnings()) f.warnings.push_back(w->what());
  return f;
}

// The default path "/" exists, so an area built without arguments causes no path warning.
template <class Settings>
std::shared_ptr<typename Settings::ScanArea> Area(const std::wstring& path = L"/") {
  auto area = std::make_shared<typename Settings::ScanArea>();
  area->AreaPath.Path = path;
  return area;
}

TEST(ScanValidators, ActionPairsFollowTheMatrix) {
  // Rows: first action, columns: second action; 1 Cure ... 5 Skip.
  const char* D = "Duplicating";
  const char* S = "AfterSkip";
  const char* R = "SecondRecommended";
  const char* M = "AfterRemove";
  const char* Q = "AfterRecommended";
  // A cell lists the kinds in the order ValidateActions adds them. Row 3, column 3 holds {D, R}:
  // Recommended twice is a duplicate and also has Recommended as its second action. Row 5, column
  // 5 is empty, as Skip after Skip is fine.
  const std::vector<std::vector<std::vector<std::string>>> matrix = {
      {{D}, {}, {R}, {}, {}},
      {{}, {D}, {R}, {M}, {}},
      {{}, {}, {D, R}, {Q}, {}},
      {{}, {}, {R}, {D}, {}},
      {{S}, {S}, {S, R}, {S}, {}},
  };
  for (int first = 1; first <= 5; ++first) {
    for (int second = 1; second <= 5; ++second) {
      ValidationContext c;
      Details::ValidateActions(
          first, second,
          InvalidAction::Location(0, InvalidAction::Location::Infected,
                                  Loom::Settings::VerdictType::Undefined),
          c);
      std::vector<std::string> kinds;
      // The class of a finding is tested and not its text, so rewording a message doesn't disturb
      // the matrix.
      for (const auto& e : c.GetErrors()) {
        if (dynamic_cast<const DuplicatingActions*>(e.get())) kinds.push_back(D);
        if (dynamic_cast<const SecondActionAfterSkip*>(e.get())) kinds.push_back(S);
        if (dynamic_cast<const InvalidSecondActionRecommended*>(e.get())) kinds.push_back(R);
        if (dynamic_cast<const InvalidActionAfterRemove*>(e.get())) kinds.push_back(M);
        if (dynamic_cast<const QuarantineAfterRecommended*>(e.get())) kinds.push_back(Q);
      }
      EXPECT_EQ(kinds, matrix[first - 1][second - 1]) << first << " then " << second;
    }
  }
}

TEST(ScanValidators, AreasActionsAndScanners) {
  // Default settings hold no scan area, which ValidateScanArea reports twice.
  ODSSettings ods;
  EXPECT_THAT(Check(ods).errors,
              ElementsAre("Incorrect settings, there must be at least one ScanScope section",
                          "Incorrect settings, there must be at least one ScanScope section"));
  // A disabled area doesn't count as a scan area, but its actions are still checked. The list is
  // no longer empty, so the first finding now comes once.
  auto off = Area<ODSSettings>();
  off->UseScanArea = false;
  off->ScanSettings.InfectedFirstAction = Vigil::Settings::ODS::Action::Remove;
  off->ScanSettings.InfectedSecondAction = Vigil::Settings::ODS::Action::Quarantine;
  ods.ScanScope.push_back(off);
  EXPECT_THAT(Check(ods).errors,
              ElementsAre("Incorrect settings, there must be at least one ScanScope section",
                          "Incorrect settings, InfectedSecondAction must not be Quarantine if "
                          "InfectedFirstAction is Remove (ScanScope #1)"));

  // Enabled, so the missing area finding goes away. The one error left comes from the disabled
  // area's Remove and Quarantine pair.
  auto on = Area<ODSSettings>();
  on->ScanSettings.AdvancedActions.push_back(
      std::make_shared<ODSSettings::ActionsOnVerdict>(Loom::Settings::VerdictType::Malware,
                                                      Vigil::Settings::ODS::Action::Cure,
                                                      Vigil::Settings::ODS::Action::Cure));
  ods.ScanScope.push_back(on);
  EXPECT_EQ(Check(ods).errors.size(), 1u) << "advanced actions off";
  // The settings hold this same object through a shared pointer, so the change takes effect
  // without adding the area again.
  on->ScanSettings.UseAdvancedActions = true;
  EXPECT_THAT(Check(ods).errors.back(),
              "Incorrect settings, FirstAction is equal to SecondAction (ScanScope #2, verdict "
              "Malware)");

  OASSettings oas;
  oas.ScanScope.push_back(Area<OASSettings>());
  EXPECT_TRUE(Check(oas).errors.empty());
  // The default count passed just above; 8 differs from the fixed 4.
  oas.TotalScanners = 8;
  EXPECT_THAT(Check(oas).errors,
              ElementsAre("Incorrect settings, property TotalScanners is readonly"));
}

TEST(ScanValidators, PathsMasksAndDescriptions) {
  ODSSettings ods;
  // The blanks around the path must be missing from the warning, which shows the trimmed form.
  auto area = Area<ODSSettings>(L" /no/such/area ");
  ods.ScanScope.push_back(area);
  auto shared = std::make_shared<ODSSettings::ExcludedFromScanArea>();
  shared->AreaPath.Path = L"/no/such/share";
  // Not local, so its missing path gives no warning. It still takes position #1, which makes the
  // next excluded area #2.
  shared->AreaPath.FSType = Vigil::Settings::FSType::Shared;
  ods.ExcludedFromScanScope.push_back(shared);
  auto excluded = std::make_shared<ODSSettings::ExcludedFromScanArea>();
  excluded->AreaPath.Path = L"/";
  excluded->AreaMask = {L"[a"};
  excluded->AreaDesc = std::wstring(L"two\nlines");
  ods.ExcludedFromScanScope.push_back(excluded);

  // All three must pass: 4099 characters with the prefix "re:" count as 4096, a plain mask may use
  // the full 4096, and a bare "re:" is accepted.
  area->AreaMask = {L"re:" + std::wstring(4096, L'a'), std::wstring(4096, L'b'), L"re:"};
  area->ScanSettings.ExcludeMasks = {L"re:("};
  area->ScanSettings.ExcludeThreats = {L" "};
  Findings f = Check(ods);
  EXPECT_THAT(f.warnings,
              ElementsAre("Incorrect Settings, path '/no/such/area' doesn't exists (ScanScope #1)"));
  {
    // A path that is there but cannot be used says what was found.
    const std::string loop = ::testing::TempDir() + "oas_ods_area_loop";
    ::unlink(loop.c_str());
    // The link points to itself, so it exists but can never be resolved. A leftover from an
    // earlier run is removed first, or symlink would fail with EEXIST.
    ASSERT_EQ(::symlink(loop.c_str(), loop.c_str()), 0);
    ODSSettings looped;
    looped.ScanScope.push_back(Area<ODSSettings>(std::wstring(loop.begin(), loop.end())));
    EXPECT_THAT(Check(looped).warnings,
                ElementsAre("Incorrect Settings, path '" + loop +
                            "' can't be used: a symbolic link on the way is not followed "
                            "(ScanScope #1)"));
    ::unlink(loop.c_str());
  }
  // The order is that of ValidateMasks, scan areas before excluded ones, followed by the
  // descriptions.
  EXPECT_THAT(f.errors,
              ElementsAre("Incorrect settings, regex mask is invalid (ScanScope #1, property "
                          "ExcludeMasks)",
                          "Incorrect settings, ExcludeThreats is empty.",
                          "Incorrect settings, regex mask is invalid (ExcludedFromScanScope #2, "
                          "property AreaMask)",
                          "Incorrect settings, multiline AreaDesc is invalid "
                          "(ExcludedFromScanScope #2)"));

  // One character over the limit. The two lists cleared below held the faults of the first run,
  // which would otherwise upset the count.
  area->AreaMask = {std::wstring(4097, L'b')};
  area->ScanSettings.ExcludeMasks.clear();
  area->ScanSettings.ExcludeThreats.clear();
  // The slash makes this 4097 characters, again one too many.
  area->AreaPath.Path = L"/" + std::wstring(4096, L'p');
  f = Check(ods);
  // Path length and mask length come first, then the bad mask and the multiline description of the
  // excluded area, which were left in place. The overlong path is still looked up, hence the one
  // warning.
  EXPECT_EQ(f.errors.size(), 4u);
  EXPECT_THAT(f.errors[0], ::testing::EndsWith("...'. Max. allowed size is 4096."));
  EXPECT_THAT(f.errors[1], ::testing::EndsWith("...'. Max. allowed size is 4096."));
  EXPECT_EQ(f.warnings.size(), 1u);
}

TEST(ScanValidators, OnAccessUsersAndGroupsAreLookedUp) {
  OASSettings oas;
  auto area = Area<OASSettings>();
  area->AccessUser.UserName = {"root", "no-such-user-x"};
  area->AccessUser.UserGroup = {"root", "no-such-group-x"};
  oas.ScanScope.push_back(area);
  // The unknown names are already set, but they must not be looked up until the switch is on.
  EXPECT_TRUE(Check(oas).warnings.empty()) << "UseAccessUser off";
  area->UseAccessUser = true;
  auto excluded = std::make_shared<OASSettings::ExcludedFromScanArea>();
  excluded->AreaPath.Path = L"/";
  excluded->UseAccessUser = true;
  // An empty name is not skipped: it is looked up like the others and reported as unknown.
  excluded->AccessUser.UserName = {""};
  oas.ExcludedFromScanScope.push_back(excluded);
  const Findings f = Check(oas);
  EXPECT_TRUE(f.errors.empty());
  // Users come before groups within an area, and scan areas before excluded ones.
  EXPECT_THAT(f.warnings,
              ElementsAre("Incorrect settings, user name 'no-such-user-x' doesn't exists",
                          "Incorrect settings, group name 'no-such-group-x' doesn't exists",
                          "Incorrect settings, user name '' doesn't exists"));
}

}  // namespace
}  // namespace Vigil::Validation
