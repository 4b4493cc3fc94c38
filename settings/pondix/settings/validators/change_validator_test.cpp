/*
 * Checks the read-only comparison at three levels: the validator that gathers findings,
 * ValidateChange that throws the first, and VisitError that picks the class to throw. Settings
 * objects start from their defaults and are changed field by field, so each finding can be traced
 * to one assignment.
 */
#include "settings/pondix/settings/validators/change_validator.h"

#include <stdexcept>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "configurator_iface/src/product_settings.h"

namespace Vigil::Validation {
namespace {

using Product = ConfiguratorIface::Settings::ProductSettings;

TEST(ChangeValidator, OnlyReadOnlyPropertiesCountAndAnyDifferenceIsAChange) {
  const Product current;
  Product changed;
  // These two properties are not in the read-only table, so changing them must stay silent.
  changed.TraceLevel = Loom::Settings::TraceLevel::Debug;
  changed.TempFolder = L"/elsewhere";
  ChangeValidator<Product> quiet;
  quiet.Validate(current, changed);
  EXPECT_TRUE(quiet.Context().GetErrors().empty());

  // Assigned in another order than the table's, to show that the findings follow the table.
  changed.UpdateFolder = L"/u";
  changed.StartWithUser = L"Root";
  // A single trailing blank must count as a change, so values may not be trimmed before comparing.
  changed.AVBasesBackupFolderName = current.AVBasesBackupFolderName + L" ";
  // A fresh validator, because the context keeps the findings of earlier calls.
  ChangeValidator<Product> v;
  v.Validate(current, changed);
  std::vector<std::string> texts;
  for (const auto& e : v.Context().GetErrors()) texts.push_back(e->what());
  EXPECT_THAT(texts, ::testing::ElementsAre(
                         "Incorrect settings, property StartWithUser is readonly",
                         "Incorrect settings, property UpdateFolder is readonly",
                         "Incorrect settings, property AVBasesBackupFolderName is readonly"));
  EXPECT_TRUE(v.Context().GetWarnings().empty());
}

TEST(ChangeValidator, ValidateChangeThrowsTheFirstFindingAsItsOwnClass) {
  const Product current;
  EXPECT_NO_THROW(ValidateChange(current, current));
  Product changed;
  changed.StartWithGroup = L"other";
  // Set last but listed first in the table, so this is the one that must be thrown.
  changed.StartWithUser = L"nobody";
  try {
    ValidateChange(current, changed);
    FAIL() << "no exception";
  } catch (const TryModifyReadOnlyProperty& e) {
    EXPECT_STREQ(e.what(), "Incorrect settings, property StartWithUser is readonly");
  }
}

TEST(ChangeValidator, VisitErrorKeepsTheClassAndRefusesUnlistedOnes) {
  ThrowAcceptor acceptor;
  const TryModifyReadOnlyProperty readonly("UpdateFolder");
  // Forms the text before the throw, so the thrown copy is made from a finding that has already
  // been asked for it.
  EXPECT_STREQ(readonly.what(), "Incorrect settings, property UpdateFolder is readonly");
  try {
    VisitError(readonly, acceptor);
    FAIL() << "no exception";
  } catch (const TryModifyReadOnlyProperty& e) {
    EXPECT_STREQ(e.what(), "Incorrect settings, property UpdateFolder is readonly");
  }
  // A subclass is thrown as itself, not as its listed base.
  const InvalidBaseReloadUpdateSchedule reload;
  EXPECT_THROW(VisitError(reload, acceptor), InvalidBaseReloadUpdateSchedule);

  for (const ValidationError* unlisted :
       {static_cast<const ValidationError*>(new InvalidOasSchedule),
        static_cast<const ValidationError*>(new ScheduleError)}) {
    try {
      VisitError(*unlisted, acceptor);
      // Unlike FAIL, this doesn't leave the test, so the finding is still deleted and the next one
      // still tried.
      ADD_FAILURE() << "no exception";
    } catch (const std::runtime_error& e) {
      EXPECT_THAT(e.what(), ::testing::StartsWith("Unregistred validation error: "));
    }
    delete unlisted;
  }
}

}  // namespace
}  // namespace Vigil::Validation
