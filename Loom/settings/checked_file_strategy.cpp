/*
 * Compares the names found at one level of a container with the declared ones, through the shared
 * check.
 */
#include "Loom/settings/checked_file_strategy.h"

namespace Loom::Settings {

void CheckedFileSerializationStrategy::CheckFieldNames(
    const fabric::Serialization::Container& container, const wchar_t* const* first,
    const wchar_t* const* last) {
  // Must keep repeated names, or duplicates would go unnoticed.
  names_type present;
  if (!container.GetFieldNames(present)) return;
  const names_type allowed(first, last);
  CheckFieldNamesImpl(present, allowed);
}

}  // namespace Loom::Settings
