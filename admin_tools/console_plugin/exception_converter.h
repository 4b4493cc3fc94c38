// Catchers for exc::guard (common_files/exc_guard.h): each turns one exception
// type, and every type derived from it, into the target error type.
//
// A catcher list is a std::list of catcher<To>, tried front to back; the first
// catcher whose type matches the exception in flight converts it. exc::insert
// keeps a list ordered from derived types to their bases, so that the first
// match is the most specific one; exc::auto_inserter registers a catcher for
// one step of a command.
#pragma once

#include <cassert>
#include <exception>
#include <functional>
#include <iterator>
#include <memory>
#include <type_traits>
#include <typeinfo>

#include "common_files/exc_guard.h"

namespace exc {

namespace details {

class try_catcher_base {
 public:
  virtual ~try_catcher_base() = default;
  // Called only while an exception is being handled. Throws the converted
  // error when the exception in flight is of the catcher's type (or derived
  // from it), failed_to_catch_exception otherwise; never returns normally.
  virtual void convert() const = 0;
  // Throws a null pointer to the catcher's exception type.
  virtual void try_throw_self_exception() const = 0;
  // True when `other`'s exception type is this catcher's type or derives
  // publicly from it.
  virtual bool try_catch_self_exception(const try_catcher_base& other) const = 0;
  virtual const std::type_info& type() const = 0;
};

template <class Texception_to, class Texception_from>
class try_catcher : public try_catcher_base {
 public:
  using converter_type = std::function<const Texception_to(const Texception_from&)>;

  // `converter` must not be empty. It may return the converted error or throw
  // it itself.
  explicit try_catcher(const converter_type& converter) : converter_(converter) {
    assert(converter_ && "Null converter");
  }

  void convert() const override {
    try {
      throw;
    } catch (const Texception_from& e) {
      throw converter_(e);
    } catch (...) {
      throw failed_to_catch_exception();
    }
  }

  void try_throw_self_exception() const override {
    throw static_cast<const Texception_from*>(nullptr);
  }

  bool try_catch_self_exception(const try_catcher_base& other) const override {
#if defined(__GLIBCXX__)
    // A command context orders a few dozen catchers when it is built, most
    // commands then raise nothing, and a throw costs the unwinder's first
    // look-ups and page faults in a process that lives for a millisecond.
    // So ask the runtime directly what a handler for `const From*` answers
    // to a thrown null `const Other*`: matching the throw below, the
    // personality routine ends in this very call (the pointee types, the
    // null object, and 3 for one const-qualified pointer level above them),
    // so the answer is the same.
    void* object = nullptr;
    return typeid(Texception_from).__do_catch(&other.type(), &object, 3);
#else
    return caught_as_self(other);
#endif
  }

  // The answer of try_catch_self_exception, found by a throw and a catch.
  bool caught_as_self(const try_catcher_base& other) const {
    try {
      other.try_throw_self_exception();
    } catch (const Texception_from*) {
      return true;
    } catch (...) {
      return false;
    }
    return false;
  }

  const std::type_info& type() const override { return typeid(Texception_from); }

 private:
  const converter_type converter_;
};

}  // namespace details

// An element of a catcher list. Copies share one immutable try_catcher.
template <class Texception_to>
class catcher {
 public:
  using exception_to = Texception_to;

  // `impl` must not be null.
  explicit catcher(const std::shared_ptr<details::try_catcher_base>& impl) : impl_(impl) {
    assert(impl_ && "NULL catcher implementation");
  }

  // See details::try_catcher_base::convert.
  void convert() const { impl_->convert(); }

  // True when `other`'s exception type is this catcher's type or derives from it.
  bool try_catch_self_exception(const catcher& other) const {
    return impl_->try_catch_self_exception(*other.impl_);
  }

  const std::type_info& type() const { return impl_->type(); }

 private:
  std::shared_ptr<details::try_catcher_base> impl_;
};

// A catcher for E made from a plain function.
template <class Texception_to, class E>
const catcher<Texception_to> create(const Texception_to (*mapper)(const E&)) {
  return catcher<Texception_to>(std::make_shared<details::try_catcher<Texception_to, E>>(
      typename details::try_catcher<Texception_to, E>::converter_type(mapper)));
}

// A catcher for E made from a function with bound arguments.
template <class Texception_to, class E>
const catcher<Texception_to> create(std::function<const Texception_to(const E&)> mapper) {
  return catcher<Texception_to>(
      std::make_shared<details::try_catcher<Texception_to, E>>(std::move(mapper)));
}

namespace details {
template <class T>
struct is_std_function : std::false_type {};
template <class R, class... A>
struct is_std_function<std::function<R(A...)>> : std::true_type {};
}  // namespace details

// A catcher for Mapper::argument_type made from a copy of a mapper object.
template <class Mapper, class To = typename Mapper::result_type,
          class From = typename Mapper::argument_type>
requires(!details::is_std_function<Mapper>::value) const catcher<To> create(const Mapper& mapper) {
  return catcher<To>(std::make_shared<details::try_catcher<To, From>>(
      typename details::try_catcher<To, From>::converter_type(mapper)));
}

// The first position in [first, last) whose catcher would also take the
// exceptions of `c` (a catcher of the same type or of a base of it).
template <class Iterator>
Iterator find(Iterator first, Iterator last,
              const typename std::iterator_traits<Iterator>::value_type& c) {
  for (; first != last; ++first) {
    if (first->try_catch_self_exception(c)) break;
  }
  return first;
}

// Inserts `c` right before the first catcher of its own type or of a base,
// or at the end when there is none; returns the new element's position.
template <class List>
typename List::iterator insert(List& list, const typename List::value_type& c) {
  return list.insert(exc::find(list.begin(), list.end(), c), c);
}

// Registers a catcher for one scope. When the scope ends normally the catcher
// is removed again; when it is left by an exception the catcher stays, so
// that the guard handling that exception further up still finds it.
template <class List>
class auto_inserter {
 public:
  auto_inserter(List& list, const typename List::value_type& c)
      : list_(list), position_(exc::insert(list, c)), exceptions_(std::uncaught_exceptions()) {}
  ~auto_inserter() {
    if (std::uncaught_exceptions() <= exceptions_) list_.erase(position_);
  }
  auto_inserter(const auto_inserter&) = delete;
  auto_inserter& operator=(const auto_inserter&) = delete;

 private:
  List& list_;
  typename List::iterator position_;
  int exceptions_;
};

}  // namespace exc
