// The settings-file form of a schedule's start time: the whole ScheduleTime
// of a rule (tag 2, "StartTime") as one text value under the same tag, in the
// text form of schedule/src/settings/schedule_text.h. A start time whose text
// is empty leaves no entry, and a rule read without one gets the default
// start time.
#pragma once

#include "settings/pondix/tag_filter.h"

namespace Vigil::Settings {

class ScheduleSettingsStartRulesFilter : public TagFilter {
 public:
  // First and last tag (2, "StartTime").
  ScheduleSettingsStartRulesFilter();

  // Writes each start time handed over (the writer hands over one) as text;
  // an empty text writes nothing.
  void Save(AnyStorage& values, fabric::Serialization::Container& container) const override;
  // Reads the text and queues the start time it holds. Throws ValidationError
  // "Invalid StartTime setting: <text>" when anything but blanks is left
  // unread, and the range error of an hour, minute, second or period outside
  // its range.
  void Load(AnyStorage& values, const fabric::Serialization::Container& container) const override;

  // The tag of the text value, (2, "StartTime").
  static const fabric::Serialization::Tag& Id();
};

}  // namespace Vigil::Settings
