/*
 * Pins the numbers and names of the object event classifications, and of the task class and task
 * state look-ups, to literals written out by hand. Because the expected rows are not generated
 * from the enumerations, renumbering or renaming a value shows up here as a failure. The tables go
 * through one shared helper together with numbers that have no row; the remaining checks cover how
 * a held value, a default object and a failed look-up behave.
 */
#include "event_manager_iface/object_event_enums.h"

#include <gtest/gtest.h>

#include "Loom/settings/enum_table_for_test.h"
#include "bl_iface/task_class.h"
#include "Loom/settings/framework_enums.h"

namespace object_event_enums_test {
namespace {

using Loom::Settings::testing::ExpectTable;
using namespace Vigil::Events;

// Each call gives the enumeration's name, its complete rows and some numbers without a row. Those
// last are the neighbours of the range, such as -1 and 4 around 0..3, plus the holes inside it,
// such as 3 in ObjectNotProcessedReason. A new enumerator therefore needs a row here, and its
// number must leave the last list if it stood there.
TEST(ObjectEventEnumsTest, TablesWithTheirGaps) {
  ExpectTable<DetectCertainty>("DetectCertainty",
                               {{0, "Unknown"}, {1, "Sure"}, {2, "Warning"}, {3, "Suspicion"}},
                               {-1, 4});
  ExpectTable<ObjectProcessedSource>(
      "ObjectProcessedSource",
      {{0, "Unknown"}, {1, "LocalFile"}, {2, "RemoteSambaFile"}, {3, "RemoteNfsFile"}}, {-1, 4});
  ExpectTable<ObjectProcessedReason>("ObjectProcessedReason",
                                     {{0, "Unknown"},
                                      {1, "ExcludedByICheck"},
                                      {2, "ExcludedByCache"},
                                      {3, "ExcludedByMinSize"},
                                      {4, "ObjectClean"}},
                                     {-1, 5});
  ExpectTable<ObjectNotProcessedReason>("ObjectNotProcessedReason",
                                        {{0, "Unknown"},
                                         {1, "Encrypted"},
                                         {2, "PwdProtected"},
                                         {4, "ExcludedByMaxSize"},
                                         {5, "ExcludedByType"},
                                         {6, "ExcludedByExcludeMasks"},
                                         {7, "ExcludedByTime"},
                                         {8, "ExcludedByExcludeThreats"}},
                                        {-1, 3, 9});
  const std::vector<std::pair<int, std::string>> shared = {
      {0, "Unknown"},        {1, "InternalError"}, {2, "ObjectIOError"},
      {3, "ObjectReadOnly"}, {4, "SystemError"},   {5, "AccessDenied"},
      {6, "OutOfSpace"},     {7, "ObjectCorrupted"}, {8, "ObjectNotFound"}};
  // Both lists start as copies of the nine shared rows because the two enumerations part at 9: it
  // is ObjectCantBeDeleted for a processing error but ExcludedByTime for an object not
  // disinfected. A number from one must not be read with the other's table.
  auto processing = shared;
  processing.push_back({9, "ObjectCantBeDeleted"});
  ExpectTable<ObjectProcessingErrorReason>("ObjectProcessingErrorReason", processing, {-1, 10});
  auto not_disinfected = shared;
  not_disinfected.push_back({9, "ExcludedByTime"});
  not_disinfected.push_back({10, "ObjectNotCurable"});
  ExpectTable<ObjectNotDisinfectedReason>("ObjectNotDisinfectedReason", not_disinfected, {-1, 11});
  ExpectTable<ObjectActionsCompletedReason>("ObjectActionsCompletedReason",
                                            {{0, "Unknown"},
                                             {1, "Cured"},
                                             {2, "Removed"},
                                             {4, "Quarantined"},
                                             {5, "Skipped"},
                                             {6, "AllActionsFailed"}},
                                            {-1, 3, 7});
}

TEST(ObjectEventEnumsTest, WrapperRefusesUnlistedNumbersAndKeepsItsValue) {
  Loom::Settings::enum_value_wrap<ObjectActionsCompletedReason> held(
      ObjectActionsCompletedReason::Removed);
  // The cast compiles for 3 although the enumeration has a hole there, so the wrapper has to check
  // at run time.
  EXPECT_THROW(held.Set(ObjectActionsCompletedReason::Type(3)),
               CommonFiles::Util::ItemToStringEnumError);
  // The refused Set must leave the earlier value, Removed, in place rather than a half-made
  // change.
  EXPECT_EQ(held.Get().GetValue(), ObjectActionsCompletedReason::Removed);
  // The plain object stores unchecked; the check comes when it is named.
  ObjectNotProcessedReason loose(ObjectNotProcessedReason::Type(3));
  EXPECT_EQ(loose.GetValue(), 3);
  EXPECT_THROW(loose.GetValueStr(), CommonFiles::Util::ItemToStringEnumError);
  EXPECT_EQ(ObjectProcessedReason::GetTypeValue("objectclean"), ObjectProcessedReason::ObjectClean);
  // An empty name is an error and does not fall back to Unknown, even though the table has that
  // row at 0.
  EXPECT_THROW(ObjectProcessedReason::GetTypeValue(""), CommonFiles::Util::StringToItemEnumError);
}

TEST(TaskLookUpsTest, TaskClassAndTaskStateByName) {
  using BLIface::Task::TaskClass;
  // The class numbers lie in separate groups, 0, then 10 and 11, then 256..265; the probes 1, 12,
  // 255 and 266 sit right against the edges of those groups.
  ExpectTable<TaskClass>("TaskClass",
                         {{0, "Unknown"},
                          {10, "EventManager"},
                          {11, "Update"},
                          {256, "ODS"},
                          {257, "OAS"},
                          {258, "Quarantine"},
                          {259, "EventStorage"},
                          {260, "Notifier"},
                          {261, "AVS"},
                          {262, "Statistics"},
                          {263, "QS"},
                          {264, "Snmp"},
                          {265, "Rollback"}},
                         {-1, 1, 12, 255, 266, 300});
  EXPECT_EQ(TaskClass::GetTypeValue("qs"), 263);
  EXPECT_EQ(TaskClass::GetTypeValue("EVENTSTORAGE"), 259);
  EXPECT_EQ(TaskClass::GetTypeValue("ods"), 256);
  // A default object must hold a listed value, here Unknown.
  EXPECT_EQ(TaskClass().GetValue(), TaskClass::Unknown);
  try {
    TaskClass::GetTypeValue("");
    ADD_FAILURE();
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    // Compares the characters of the message; an equality check against a literal would compare
    // pointers if what() returns a C string.
    EXPECT_STREQ(e.what(), "Cannot find value for string '' in enum TaskClass");
  }

  using Loom::Settings::TaskState;
  EXPECT_EQ(TaskState::GetTypeValue("SUSPENDED"), 5);
  EXPECT_EQ(TaskState::GetTypeValue("suspended"), 5);
  // Unknown is an ordinary name that gives 0, so a caller cannot take 0 as a sign that the look-up
  // failed; failure is reported by the exception checked below.
  EXPECT_EQ(TaskState::GetTypeValue("Unknown"), 0);
  try {
    TaskState::GetTypeValue("Sleeping");
    ADD_FAILURE();
  } catch (const CommonFiles::Util::StringToItemEnumError& e) {
    EXPECT_STREQ(e.what(), "Cannot find value for string 'Sleeping' in enum TaskState");
  }
}

}  // namespace
}  // namespace object_event_enums_test
