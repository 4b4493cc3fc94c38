// A number bounded by an inclusive minimum and maximum. The bounds belong to
// the owning structure, which sets them in its constructor; they travel with
// copies but are never serialized and never compared. Serializers store the
// bare value and read it back through the checked assignment, so a stored
// number outside the receiving object's bounds is refused.
#pragma once

#include <string>
#include <type_traits>

#include "common_files/exception.h"

namespace Loom::Settings {

template <class T>
  requires std::is_same_v<T, int> || std::is_same_v<T, unsigned int>
class ValuesRange {
 public:
  using value_type = T;

  // All three are 0.
  ValuesRange() = default;
  // Stored as given, unchecked.
  ValuesRange(T value, T minimum, T maximum) : value_(value), min_(minimum), max_(maximum) {}

  // Keeps the bounds; throws CommonFiles::Exception "Value <v> is not in the
  // range(<min>-<max>)" and keeps the old value when `value` is outside them.
  ValuesRange& operator=(T value) {
    value_ = process(value, min_, max_);
    return *this;
  }

  const T& GetValue() const { return value_; }
  T GetMin() const { return min_; }
  T GetMax() const { return max_; }

  // `value` when minimum <= value <= maximum; throws as above otherwise.
  static T process(T value, T minimum, T maximum) {
    if (value < minimum || value > maximum)
      CF_THROW(CommonFiles::Exception, "Value " + std::to_string(value) + " is not in the range(" +
                                           std::to_string(minimum) + "-" +
                                           std::to_string(maximum) + ")");
    return value;
  }

  // Values only: ranges with other bounds but the same value are equal.
  friend bool operator==(const ValuesRange& a, const ValuesRange& b) {
    return a.value_ == b.value_;
  }

 private:
  T value_ = 0;
  T min_ = 0;
  T max_ = 0;
};

}  // namespace Loom::Settings
