// Converts a value read from a database column to the type a caller asks for:
// numbers by a plain static conversion (no range check: 300 becomes 44 as
// unsigned char, the unsigned int 4294967295 becomes -1 as int), text and
// byte values handed on by reference, unconverted.
#pragma once

#include <string>
#include <type_traits>
#include <vector>

namespace fabric {
namespace dblite {
namespace detail {
// The SQLite wrapper's tag of a column's value type (fabric/dblite/dblite.h).
template <class T>
struct xtype;
}  // namespace detail
}  // namespace dblite

namespace utils {

// cast_val<To>::do_cast<From>(value): To from an arithmetic From.
template <class To>
struct cast_val {
  static_assert(std::is_arithmetic_v<To>, "cast_val: no conversion to this type");

  template <class From>
  static To do_cast(const From& value) {
    static_assert(std::is_arithmetic_v<From>, "cast_val: no conversion from this type");
    return static_cast<To>(value);
  }
};

// For target types whose values are handed on unchanged: do_cast accepts
// exactly `Value` and returns a reference to its argument, which must
// outlive the reference.
template <class Value>
struct pass_through_cast {
  template <class From>
  static const Value& do_cast(const From& value) {
    static_assert(std::is_same_v<From, Value>, "cast_val: no conversion from this type");
    return value;
  }
};

template <>
struct cast_val<std::string> : pass_through_cast<std::string> {};
template <>
struct cast_val<std::wstring> : pass_through_cast<std::wstring> {};

// The column tags of text and byte values stand for the value itself.
template <class Value>
struct cast_val<dblite::detail::xtype<Value>> : pass_through_cast<Value> {
  static_assert(std::is_same_v<Value, std::string> || std::is_same_v<Value, std::wstring> ||
                    std::is_same_v<Value, std::vector<char>> ||
                    std::is_same_v<Value, std::vector<unsigned char>>,
                "cast_val: no conversion to this column tag");
};

}  // namespace utils
}  // namespace fabric
