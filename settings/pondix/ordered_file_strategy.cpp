/*
 * Gives each thread its own filter container over one shared filter list and checks a level's
 * field names against the list a filter translates, or the plain list when none does. The nesting
 * depth and the container are both per thread, so a CallScope has to end on the thread that began
 * it.
 */
#include "settings/pondix/ordered_file_strategy.h"

#include "settings/pondix/tag_filter_areapath.h"
#include "settings/pondix/tag_filter_schedule.h"

namespace Vigil::Settings {

namespace {

// Nesting depth of the calling thread's structure calls.
thread_local int call_depth = 0;

}  // namespace

TagFilterListPtr OrderedFileSerializationStrategy::GetFilters() {
  auto filters = std::make_shared<TagFilterList>();
  filters->push_back(std::make_shared<AreaPathFilter>());
  filters->push_back(std::make_shared<ScheduleSettingsStartRulesFilter>());
  return filters;
}

TagFilterContainer& OrderedFileSerializationStrategy::GetFilterContainer() {
  // The filters keep no state, so every thread shares one list; the runs
  // are the thread's own.
  static const TagFilterListPtr filters = GetFilters();
  thread_local TagFilterContainer container(filters);
  return container;
}

void OrderedFileSerializationStrategy::CheckFieldNames(
    const fabric::Serialization::Container& container, const wchar_t* const* first,
    const wchar_t* const* last) {
  names_type present;
  if (!container.GetFieldNames(present)) return;
  const names_type allowed(first, last);
  names_type translated;
  if (GetFilterContainer().Translate(allowed, translated))
    CheckFieldNamesImpl(present, translated);
  else
    CheckFieldNamesImpl(present, allowed);
}

OrderedFileSerializationStrategy::CallScope::CallScope() {
  // Only the step from 0 to 1 resets; a nested scope leaves its caller's open runs alone.
  if (call_depth++ == 0) GetFilterContainer().Reset();
}

OrderedFileSerializationStrategy::CallScope::~CallScope() {
  // Also happens during unwinding, so a run cut short by an exception does not reach the thread's
  // next call.
  if (--call_depth == 0) GetFilterContainer().Reset();
}

}  // namespace Vigil::Settings
