// A non-owning view of `size()` elements starting at a pointer.
#pragma once

#include <concepts>

namespace fabric {
namespace util {

template <class T>
class static_array {
 public:
  using value_type = T;
  using iterator = T*;

  static_array() = default;
  static_array(T* first, T* last) : first_(first), count_(static_cast<unsigned>(last - first)) {}
  // A template so that a literal count (0 among them) is not taken for a
  // pointer.
  template <std::integral Count>
  static_array(T* first, Count count) : first_(first), count_(static_cast<unsigned>(count)) {}

  T* begin() const { return first_; }
  T* end() const { return first_ + count_; }
  unsigned size() const { return count_; }
  bool empty() const { return count_ == 0; }
  // No range check.
  T& operator[](unsigned i) const { return first_[i]; }

 private:
  T* first_ = nullptr;
  unsigned count_ = 0;
};

}  // namespace util
}  // namespace fabric
