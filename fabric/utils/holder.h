// Intrusively counted owners of a resource that a deleter type releases:
// ptr_holder owns a pointer handle, ref_holder a value held in place. Both are
// reached through boost::intrusive_ptr.
//
// The counts are plain integers: a holder belongs to one thread at a time.
#pragma once

#include <boost/intrusive_ptr.hpp>

namespace fabric {
namespace utils {

// Deleter: a type with a static destroy(Handle*). A throwing destroy is
// swallowed: the holder goes from a destructor (intrusive_ptr's among them),
// where an exception would end the process.
template <class Handle, class Deleter>
class ptr_holder {
 public:
  explicit ptr_holder(Handle* handle) : handle_(handle) {}
  ~ptr_holder() {
    try {
      Deleter::destroy(handle_);
    } catch (...) {
    }
  }
  ptr_holder(const ptr_holder&) = delete;
  ptr_holder& operator=(const ptr_holder&) = delete;

  Handle* self() const { return handle_; }

  // Return the new count.
  int add_ref() const { return ++count_; }
  int release() const { return --count_; }

 private:
  Handle* handle_;
  mutable int count_ = 0;
};

// Deleter: a type with a static destroy(Value&), applied to the value before
// the value itself is destroyed. A throwing destroy is swallowed as above.
template <class Value, class Deleter>
class ref_holder {
 public:
  ref_holder() = default;
  ~ref_holder() {
    try {
      Deleter::destroy(value_);
    } catch (...) {
    }
  }
  ref_holder(const ref_holder&) = delete;
  ref_holder& operator=(const ref_holder&) = delete;

  Value& self() { return value_; }
  const Value& self() const { return value_; }

  int add_ref() const { return ++count_; }
  int release() const { return --count_; }

 private:
  Value value_{};
  mutable int count_ = 0;
};

template <class Handle, class Deleter>
void intrusive_ptr_add_ref(const ptr_holder<Handle, Deleter>* p) {
  p->add_ref();
}
template <class Handle, class Deleter>
void intrusive_ptr_release(const ptr_holder<Handle, Deleter>* p) {
  if (p->release() <= 0) delete p;
}

template <class Value, class Deleter>
void intrusive_ptr_add_ref(const ref_holder<Value, Deleter>* p) {
  p->add_ref();
}
template <class Value, class Deleter>
void intrusive_ptr_release(const ref_holder<Value, Deleter>* p) {
  if (p->release() <= 0) delete p;
}

}  // namespace utils
}  // namespace fabric
