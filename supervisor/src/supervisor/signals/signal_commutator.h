// The generic registry of in-process signals: per signal type of a
// compile-time list, the set of handlers of that type. It owns nothing and
// locks nothing; Loom::Signal::SignalCommutator (signal_bus.h) adds the lock,
// the queued registration and the ownership of the handlers.
#pragma once

#include <set>
#include <tuple>

namespace fabric {
namespace signals {

// Base of every signal: a signal is told apart by its dynamic type.
class Signal {
 public:
  virtual ~Signal() = default;
};

// Base through which handlers are held and registered.
class SignalHandlerBase {
 public:
  virtual ~SignalHandlerBase() = default;
};

// A handler of the signals of type T.
template <class T>
class SignalHandler : public virtual SignalHandlerBase {
 public:
  virtual void HandleSignal(const T& signal) = 0;
};

template <class... Types>
class SignalCommutator {
 public:
  // Inserts `handler` into the set of every listed type it is a handler of
  // (by its dynamic type). True when at least one type took it; a null
  // pointer matches none. A handler already in a set stays there once.
  bool RegisterHandler(SignalHandlerBase* handler) {
    if (!handler) return false;
    bool taken = false;
    (RegisterOne<Types>(handler, taken), ...);
    return taken;
  }

  // Serves the first listed type the signal is of (by its dynamic type):
  // HandleSignal of each of that type's handlers, once each, in pointer
  // order. False, calling nothing, when the signal is of no listed type. What
  // a handler throws leaves at once; the remaining handlers are not called.
  bool DispatchSignal(const Signal& signal) const {
    bool served = false;
    ((served || (served = DispatchOne<Types>(signal))), ...);
    return served;
  }

 private:
  template <class T>
  using RegistryPart = std::set<SignalHandler<T>*>;

  template <class T>
  void RegisterOne(SignalHandlerBase* handler, bool& taken) {
    if (auto* typed = dynamic_cast<SignalHandler<T>*>(handler)) {
      std::get<RegistryPart<T>>(parts_).insert(typed);
      taken = true;
    }
  }

  template <class T>
  bool DispatchOne(const Signal& signal) const {
    const T* typed = dynamic_cast<const T*>(&signal);
    if (!typed) return false;
    for (SignalHandler<T>* handler : std::get<RegistryPart<T>>(parts_)) handler->HandleSignal(*typed);
    return true;
  }

  std::tuple<RegistryPart<Types>...> parts_;
};

}  // namespace signals
}  // namespace fabric
