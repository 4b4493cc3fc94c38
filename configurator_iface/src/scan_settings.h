// The scanning parameters shared by the on-access and on-demand families:
// the actions on verdicts and the scan settings every scan area carries.
//
// The two families are twins. Their ActionsOnVerdict differ only in the
// action type; their ScanSettings differ in that the on-access one has
// ScanByAccessType (tag 11) and the on-demand one has its first nine tags
// moved up by one. Tags, both families:
//
//   field                   OAS  ODS  type         default      absent on read
//   ScanArchived              2    3  bool         off          fails
//   ScanSfxArchived           3    4  bool         off          fails
//   ScanMailBases             4    5  bool         off          fails
//   ScanPlainMail             5    6  bool         off          fails
//   ScanPacked                6    7  bool         on           fails
//   UseTimeLimit              7    8  bool         on           fails
//   TimeLimit                 8    9  i32 0-3600   120          120 in 0-3600
//   UseSizeLimit              9   10  bool         off          fails
//   SizeLimit                10   11  i32 0-2^31-1 0            0 in 0-2^31-1
//   ScanByAccessType         11    -  AccessType   SmartCheck   fails
//   InfectedFirstAction      12   12  Action       Recommended  fails
//   InfectedSecondAction     13   13  Action       Skip         Skip
//   SuspiciousFirstAction    14   14  Action       Recommended  fails
//   SuspiciousSecondAction   15   15  Action       Skip         Skip
//   UseAdvancedActions       16   16  bool         off          fails
//   AdvancedActions          17   17  list         empty        fails
//   UseExcludeMasks          18   18  bool         off          fails
//   ExcludeMasks             19   19  wide texts   empty        fails
//   UseExcludeThreats        20   20  bool         off          fails
//   ExcludeThreats           21   21  wide texts   empty        fails
//   ReportCleanObjects       23   23  bool         off          fails
//   ReportPackedObjects      24   24  bool         off          fails
//   UseAnalyzer              25   25  bool         on           kept
//   HeuristicLevel           26   26  Heuristic    Recommended  kept
//
// Version 1.1; UseAnalyzer and HeuristicLevel came with minor 1, so a wire
// structure of version 1.0 leaves them as the target holds them. On the wire
// enumerations are numbers (i32), in files names (any case read).
#pragma once

#include <string>
#include <vector>

#include "Loom/settings/enum_value.h"
#include "Loom/settings/framework_enums.h"
#include "Loom/settings/values_range.h"
#include "fabric/serialization/schema.h"
#include "fabric/serialization/struct_decl.h"

// The action table both families share, as distinct types.
#define VIGIL_ACTION_TABLE                                                  \
  enum Type : int { Cure = 1, Remove = 2, Recommended = 3, Quarantine = 4, Skip = 5 }; \
  LOOM_ENUMERATION(Action, {Cure, "Cure"}, {Remove, "Remove"},              \
                   {Recommended, "Recommended"}, {Quarantine, "Quarantine"}, {Skip, "Skip"})

namespace Vigil::Settings {

using fabric::Serialization::SchemaValidator;
using fabric::Serialization::Serializer;
using fabric::Serialization::StructList;


namespace OAS {
struct Action {
  VIGIL_ACTION_TABLE
};
struct AccessType {
  enum Type : int { SmartCheck = 1, Open = 2, OpenAndModify = 3 };
  LOOM_ENUMERATION(AccessType,
                   {SmartCheck, "SmartCheck"}, {Open, "Open"}, {OpenAndModify, "OpenAndModify"})
};
}  // namespace OAS

namespace ODS {
// The same table as the on-access action, a distinct type.
struct Action {
  VIGIL_ACTION_TABLE
};
}  // namespace ODS

#undef VIGIL_ACTION_TABLE

struct HeuristicLevel {
  enum Type : int { Light = 1, Medium = 2, Deep = 3, Recommended = 4 };
  LOOM_ENUMERATION(HeuristicLevel,
                   {Light, "Light"}, {Medium, "Medium"}, {Deep, "Deep"},
                   {Recommended, "Recommended"})
};

// The actions for one verdict type (version 1.0).
template <class ActionEnum>
struct BasicActionsOnVerdict {
  Loom::Settings::enum_value_wrap<Loom::Settings::VerdictType> Verdict;  // Undefined
  Loom::Settings::enum_value_wrap<ActionEnum> FirstAction{ActionEnum::Recommended};
  Loom::Settings::enum_value_wrap<ActionEnum> SecondAction{ActionEnum::Skip};

  BasicActionsOnVerdict() = default;
  BasicActionsOnVerdict(Loom::Settings::VerdictType::Type verdict,
                        typename ActionEnum::Type first_action)
      : Verdict(verdict), FirstAction(first_action) {}
  BasicActionsOnVerdict(Loom::Settings::VerdictType::Type verdict,
                        typename ActionEnum::Type first_action,
                        typename ActionEnum::Type second_action)
      : Verdict(verdict), FirstAction(first_action), SecondAction(second_action) {}

  FABRIC_STRUCT(BasicActionsOnVerdict, (1, 0),
                FABRIC_FIELD(Verdict, 1), FABRIC_FIELD(FirstAction, 2),
                FABRIC_FIELD(SecondAction, 3).Default(ActionEnum::Skip))
};

// One action of a family, default Recommended. No serialized form.
template <class ActionEnum>
struct BasicAction {
  Loom::Settings::enum_value_wrap<ActionEnum> Value{ActionEnum::Recommended};

  BasicAction() = default;
  BasicAction(typename ActionEnum::Type action) : Value(action) {}
  friend bool operator==(const BasicAction& a, const BasicAction& b) { return a.Value == b.Value; }
};

inline constexpr int kTimeLimitDefault = 120;
inline constexpr int kTimeLimitMax = 3600;
inline constexpr int kSizeLimitMax = 2147483647;

// The members both families' scan settings share, at their defaults.
template <class ActionEnum>
struct ScanSettingsFields {
  using HeuristicLevelEnum = ::Vigil::Settings::HeuristicLevel;
  using ActionsOnVerdict = BasicActionsOnVerdict<ActionEnum>;

  bool ScanArchived = false;
  bool ScanSfxArchived = false;
  bool ScanMailBases = false;
  bool ScanPlainMail = false;
  bool ScanPacked = true;
  bool UseTimeLimit = true;
  Loom::Settings::ValuesRange<int> TimeLimit{kTimeLimitDefault, 0, kTimeLimitMax};
  bool UseSizeLimit = false;
  Loom::Settings::ValuesRange<int> SizeLimit{0, 0, kSizeLimitMax};
  Loom::Settings::enum_value_wrap<ActionEnum> InfectedFirstAction{ActionEnum::Recommended};
  Loom::Settings::enum_value_wrap<ActionEnum> InfectedSecondAction{ActionEnum::Skip};
  Loom::Settings::enum_value_wrap<ActionEnum> SuspiciousFirstAction{ActionEnum::Recommended};
  Loom::Settings::enum_value_wrap<ActionEnum> SuspiciousSecondAction{ActionEnum::Skip};
  bool UseAdvancedActions = false;
  StructList<ActionsOnVerdict> AdvancedActions;
  bool UseExcludeMasks = false;
  std::vector<std::wstring> ExcludeMasks;
  bool UseExcludeThreats = false;
  std::vector<std::wstring> ExcludeThreats;
  bool ReportCleanObjects = false;
  bool ReportPackedObjects = false;
  bool UseAnalyzer = true;
  Loom::Settings::enum_value_wrap<HeuristicLevelEnum> HeuristicLevel{
      HeuristicLevelEnum::Recommended};
};

}  // namespace Vigil::Settings

// The declaration of a family's ScanSettings: `shift` moves tags 2 to 10,
// the variadic part holds the family's own fields (with a trailing comma).
#define VIGIL_SCAN_SETTINGS_DECL(shift, ...)                                                   \
  FABRIC_STRUCT(                                                                               \
      ScanSettings, (1, 1), FABRIC_FIELD(ScanArchived, 2 + (shift)),                           \
      FABRIC_FIELD(ScanSfxArchived, 3 + (shift)), FABRIC_FIELD(ScanMailBases, 4 + (shift)),    \
      FABRIC_FIELD(ScanPlainMail, 5 + (shift)), FABRIC_FIELD(ScanPacked, 6 + (shift)),         \
      FABRIC_FIELD(UseTimeLimit, 7 + (shift)),                                                 \
      FABRIC_FIELD(TimeLimit, 8 + (shift))                                                     \
          .Default([](::Loom::Settings::ValuesRange<int>& r) {                                 \
            r = ::Loom::Settings::ValuesRange<int>(::Vigil::Settings::kTimeLimitDefault, 0,    \
                                                   ::Vigil::Settings::kTimeLimitMax);          \
          }),                                                                                  \
      FABRIC_FIELD(UseSizeLimit, 9 + (shift)),                                                 \
      FABRIC_FIELD(SizeLimit, 10 + (shift))                                                    \
          .Default([](::Loom::Settings::ValuesRange<int>& r) {                                 \
            r = ::Loom::Settings::ValuesRange<int>(0, 0, ::Vigil::Settings::kSizeLimitMax);    \
          }),                                                                                  \
      __VA_ARGS__ FABRIC_FIELD(InfectedFirstAction, 12),                                       \
      FABRIC_FIELD(InfectedSecondAction, 13).Default(ActionType::Skip),                        \
      FABRIC_FIELD(SuspiciousFirstAction, 14),                                                 \
      FABRIC_FIELD(SuspiciousSecondAction, 15).Default(ActionType::Skip),                      \
      FABRIC_FIELD(UseAdvancedActions, 16), FABRIC_FIELD(AdvancedActions, 17),                 \
      FABRIC_FIELD(UseExcludeMasks, 18), FABRIC_FIELD(ExcludeMasks, 19),                       \
      FABRIC_FIELD(UseExcludeThreats, 20), FABRIC_FIELD(ExcludeThreats, 21),                   \
      FABRIC_FIELD(ReportCleanObjects, 23), FABRIC_FIELD(ReportPackedObjects, 24),             \
      FABRIC_FIELD(UseAnalyzer, 25).SinceMinor(1), FABRIC_FIELD(HeuristicLevel, 26).SinceMinor(1))
