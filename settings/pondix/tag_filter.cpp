/*
 * Holds the parts of tag folding that need no template: matching tags and searching the filter
 * list, which stops at the first filter that accepts.
 */
#include "settings/pondix/tag_filter.h"

#include <cwchar>

namespace Vigil::Settings {

bool TagFilter::Translate(const names_type&, names_type&) const { return false; }

bool TagFilter::TagCompare(const fabric::Serialization::Tag& a,
                           const fabric::Serialization::Tag& b) {
  return a.Id() == b.Id() && std::wcscmp(a.Name(), b.Name()) == 0;
}

bool TagFilterContainer::Translate(const TagFilter::names_type& names,
                                   TagFilter::names_type& translated) const {
  for (const TagFilterPtr& filter : *filters_)
    if (filter->Translate(names, translated)) return true;
  return false;
}

TagFilterPtr TagFilterContainer::Find(const fabric::Serialization::Tag& tag) const {
  for (const TagFilterPtr& filter : *filters_)
    if (filter->FromTag(tag)) return filter;
  return nullptr;
}

// Keeps the filter list, so the container can be used again. A filter left active would make the
// next field join the old run without a search.
void TagFilterContainer::Reset() noexcept {
  write_values_.clear();
  read_values_.clear();
  active_write_.reset();
  active_read_.reset();
}

}  // namespace Vigil::Settings
