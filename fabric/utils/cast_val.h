// Converts a column value to the type a caller asks for: numbers by a plain
// static conversion (no range check: 300 becomes 44 as unsigned char), text
// and byte values passed through by reference.
#pragma once

#include <string>
#include <type_traits>

namespace fabric {
namespace utils {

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
// exactly `Value` and returns a reference to its argument. Wrapper types that
// stand for a Value (a text or blob column type, say) derive their cast_val
// from pass_through_cast<Value>.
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

}  // namespace utils
}  // namespace fabric
