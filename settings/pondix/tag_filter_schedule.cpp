/*
 * Carries a start time between the filter's storage and one text entry, leaving the text form to
 * the stream operators of ScheduleTime. Load adds the check that the whole text was used up.
 */
#include "settings/pondix/tag_filter_schedule.h"

#include <cctype>
#include <locale>
#include <sstream>
#include <string>

#include "schedule/src/settings/schedule_text.h"
#include "settings/pondix/settings_validator.h"

namespace Vigil::Settings {

namespace {
constexpr fabric::Serialization::Tag kStartTimeTag(2, L"StartTime");
}  // namespace

ScheduleSettingsStartRulesFilter::ScheduleSettingsStartRulesFilter()
    : TagFilter(kStartTimeTag, kStartTimeTag) {}

const fabric::Serialization::Tag& ScheduleSettingsStartRulesFilter::Id() {
  static const fabric::Serialization::Tag id = kStartTimeTag;
  return id;
}

void ScheduleSettingsStartRulesFilter::Save(AnyStorage& values,
                                            fabric::Serialization::Container& container) const {
  for (const std::any& value : values) {
    std::ostringstream text;
    // The classic locale keeps the numbers plain; one with digit grouping could turn 2012 into
    // "2,012".
    text.imbue(std::locale::classic());
    text << std::any_cast<const Schedule::ScheduleTime&>(value);
    if (!text.str().empty()) container.Set(Id(), text.str());
  }
}

void ScheduleSettingsStartRulesFilter::Load(
    AnyStorage& values, const fabric::Serialization::Container& container) const {
  std::string text;
  container.Get(Id(), text);
  std::istringstream in(text);
  in.imbue(std::locale::classic());
  Schedule::ScheduleTime time;
  in >> time;
  // Trailing blanks are skipped, so "07:05:09;; 3  " passes, while "10:30:00;; 2 x" stops at the x
  // and is refused, quoting the whole text.
  if (in.peek() != EOF) {
    while (std::isspace(in.peek())) in.ignore();
    if (in.peek() != EOF) CF_THROW(ValidationError, "Invalid StartTime setting: " + text);
  }
  values.emplace_back(std::move(time));
}

}  // namespace Vigil::Settings
