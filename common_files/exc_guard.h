// Runs a function and converts what it throws through a list of exception
// converters, so that a program reports every failure as one error type.
#pragma once

#include <cassert>
#include <functional>
#include <list>
#include <type_traits>

namespace exc {

namespace details {

// Thrown by a catcher's convert() that does not recognise the exception being
// handled; guard swallows it and asks the next catcher.
struct failed_to_catch_exception {};

}  // namespace details

// Calls `func`. An exception of type PassThrough (or derived from it) leaves
// unchanged. Any other exception is offered to the catchers in list order:
// each catcher's convert() is called while the exception is being handled and
// either throws the converted error, which leaves guard at once, or throws
// details::failed_to_catch_exception. When no catcher converts it, the
// exception is rethrown as `func` threw it. `func` must not be empty.
//
// A Catcher is anything with a const convert() that rethrows the current
// exception and never returns normally; one that does return is skipped.
template <class PassThrough, class Result = void, class Catcher>
Result guard(const std::list<Catcher>& catchers,
             const std::type_identity_t<std::function<Result()>>& func) {
  assert(func && "Empty function");
  try {
    return func();
  } catch (const PassThrough&) {
    throw;
  } catch (...) {
    for (const Catcher& catcher : catchers) {
      try {
        catcher.convert();
      } catch (const details::failed_to_catch_exception&) {
      }
    }
    throw;
  }
}

}  // namespace exc
