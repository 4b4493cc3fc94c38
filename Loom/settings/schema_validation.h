// The name check that the settings-file strategies run on every level of a
// file before it is read: each name present must be one of the structure's
// names, and no name may appear twice. Allowed names that are absent are left
// to deserialization.
#pragma once

#include <string>
#include <vector>

namespace Loom {
namespace Settings {

struct SchemaValidationStrategyMixin {
  using names_type = std::vector<std::wstring>;
  using iterators_type = std::vector<names_type::const_iterator>;

  // Compares `present` (the names of one level of a file) with `allowed`
  // (the structure's names); names compare exactly, case included. Throws
  // CommonFiles::Exception "Duplicate property: <name>" for the first name,
  // in sorted order, that appears twice; otherwise "Unknown property:
  // <name>" for one name that is not allowed, or "Unknown properties: <a>,
  // <b>" for several, sorted. Names are converted to the locale's multibyte
  // text, characters it cannot encode as "?".
  static void CheckFieldNamesImpl(const names_type& present, const names_type& allowed);

  // Replaces `iterators` with one iterator per element of `names`, in order.
  static void assign(iterators_type& iterators, const names_type& names);
  static bool iter_less(names_type::const_iterator a, names_type::const_iterator b);
  static bool iter_equal(names_type::const_iterator a, names_type::const_iterator b);
};

}  // namespace Settings
}  // namespace Loom
