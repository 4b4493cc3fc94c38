// Validators of a task's start rule: the general one, which every schedule
// passes, and the stricter ones of the update task (no start on base reload)
// and of the on-access scan task (manual or product start only, no random
// interval, no time limit). They add errors only; an enumeration value without
// meaning throws the unknown-enumeration error at once.
#pragma once

#include "schedule/src/settings/schedule_settings.h"
#include "settings/pondix/settings/validators/validator.h"

namespace Vigil {
namespace Validation {

template <>
void Validator<Vigil::Settings::Schedule::ScheduleSettings>::Validate(
    const Vigil::Settings::Schedule::ScheduleSettings& schedule);

class UpdateScheduleValidator : public Validator<Vigil::Settings::Schedule::ScheduleSettings> {
 public:
  void Validate(const Vigil::Settings::Schedule::ScheduleSettings& schedule);
};

class OasScheduleValidator : public Validator<Vigil::Settings::Schedule::ScheduleSettings> {
 public:
  void Validate(const Vigil::Settings::Schedule::ScheduleSettings& schedule);
};

namespace Details {

void ValidateSchedule(const Vigil::Settings::Schedule::ScheduleSettings& schedule,
                      ValidationContext& c);
// The start time under `rule`; `current_year` is the UTC year the allowed
// years are counted from.
void ValidateScheduleTime(const Vigil::Settings::Schedule::ScheduleTime& time,
                          Vigil::Settings::Schedule::StartRuleType::Type rule,
                          ValidationContext& c, unsigned current_year);
void ValidateScheduleTime(const Vigil::Settings::Schedule::ScheduleTime& time,
                          Vigil::Settings::Schedule::StartRuleType::Type rule,
                          ValidationContext& c);

}  // namespace Details
}  // namespace Validation
}  // namespace Vigil
