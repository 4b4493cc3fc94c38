// Runs a function and converts what it throws through a list of exception
// converters, so that a program reports every failure as one error type.
#pragma once

#include <cassert>
#include <functional>
#include <type_traits>

namespace exc {

namespace details {

// Thrown by a catcher's convert() that does not recognise the exception being
// handled; guard swallows it and asks the next catcher.
struct failed_to_catch_exception {};

}  // namespace details

// Calls `func` and returns what it returns. An exception of the catchers'
// target type (Tcatchers::value_type::exception_to, or a type derived from
// it) leaves unchanged: an error that is already converted is never converted
// again. Any other exception is offered to the catchers in list order: each
// catcher's convert() is called while the exception is being handled and
// either throws the converted error (or whatever else arises while
// converting), which leaves guard at once, or throws
// details::failed_to_catch_exception. When no catcher converts it, the
// exception is rethrown as `func` threw it. `func` must not be empty.
//
// Tcatchers is a sequence of catchers; a catcher is anything with a const
// convert() that rethrows the current exception and never returns normally
// (one that does return is skipped), and a member type exception_to.
template <class Treturn = void, class Tcatchers>
Treturn guard(const Tcatchers& catchers,
              const std::type_identity_t<std::function<Treturn()>>& func) {
  using PassThrough = typename Tcatchers::value_type::exception_to;
  assert(func && "Empty function");
  try {
    return func();
  } catch (const PassThrough&) {
    throw;
  } catch (...) {
    for (const auto& catcher : catchers) {
      try {
        catcher.convert();
      } catch (const details::failed_to_catch_exception&) {
      }
    }
    throw;
  }
}

}  // namespace exc
