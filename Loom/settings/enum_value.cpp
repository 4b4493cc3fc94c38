/*
 * Holds the throwing helpers and the name search behind the enumeration templates, which keeps
 * Boost out of the header.
 */
#include "Loom/settings/enum_value.h"

#include <locale>

#include <boost/algorithm/string/predicate.hpp>

#include "common_files/exception.h"

namespace Loom::Settings::detail {

void ThrowUnknownNumber(int number, const char* enum_name) {
  throw CommonFiles::Util::ItemToStringEnumError(number, enum_name);
}

void ThrowUnknownName(const std::string& text, const char* enum_name) {
  throw CommonFiles::Util::StringToItemEnumError(text, enum_name);
}

int FindName(const EnumName* table, std::size_t count, const std::string& text) {
  // A default-constructed locale is the global one at this moment, so a later change affects the
  // next search.
  const std::locale locale;
  for (std::size_t i = 0; i < count; ++i)
    if (boost::algorithm::iequals(text, table[i].name, locale)) return static_cast<int>(i);
  return -1;
}

}  // namespace Loom::Settings::detail
