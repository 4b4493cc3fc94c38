/*
 * Compares two lists of names without copying or reordering them. CheckFieldNamesImpl has assign
 * fill a vector of iterators for each list, sorts those with iter_less, then looks for neighbours
 * that are equal and for names missing from the allowed list. The duplicate check comes first and
 * throws, so unknown names are reported only when no name repeats.
 */
#include "Loom/settings/schema_validation.h"

#include <algorithm>
#include <iterator>

#include "common_files/conv.h"
#include "common_files/exception.h"

namespace Loom {
namespace Settings {

// The iterators point into `names`, so they hold only while that vector lives and is not changed.
void SchemaValidationStrategyMixin::assign(iterators_type& iterators, const names_type& names) {
  iterators_type all;
  all.reserve(names.size());
  for (auto it = names.begin(); it != names.end(); ++it) all.push_back(it);
  iterators.swap(all);
}

bool SchemaValidationStrategyMixin::iter_less(names_type::const_iterator a,
                                              names_type::const_iterator b) {
  return *a < *b;
}

bool SchemaValidationStrategyMixin::iter_equal(names_type::const_iterator a,
                                               names_type::const_iterator b) {
  return *a == *b;
}

void SchemaValidationStrategyMixin::CheckFieldNamesImpl(const names_type& present,
                                                        const names_type& allowed) {
  // Sorting iterators keeps the names where they are.
  iterators_type found;
  assign(found, present);
  std::sort(found.begin(), found.end(), iter_less);

  // Sorting put equal names side by side: b, b, a, a becomes a, a, b, b, and "a" is reported.
  const auto duplicate = std::adjacent_find(found.begin(), found.end(), iter_equal);
  if (duplicate != found.end())
    CF_THROW(CommonFiles::Exception,
             "Duplicate property: " + CommonFiles::conv::ConvertWString()(**duplicate));

  iterators_type known;
  assign(known, allowed);
  std::sort(known.begin(), known.end(), iter_less);

  iterators_type unknown;
  // Both ranges must be sorted by the same iter_less; the result then comes out sorted too.
  std::set_difference(found.begin(), found.end(), known.begin(), known.end(),
                      std::back_inserter(unknown), iter_less);
  if (unknown.empty()) return;

  std::string message = unknown.size() == 1 ? "Unknown property: " : "Unknown properties: ";
  for (auto it = unknown.begin(); it != unknown.end(); ++it) {
    if (it != unknown.begin()) message += ", ";
    message += CommonFiles::conv::ConvertWString()(**it);
  }
  CF_THROW(CommonFiles::Exception, message);
}

}  // namespace Settings
}  // namespace Loom
