// The in-process signal bus: a registry of handlers per signal type behind a
// lock, with registrations queued until the next dispatch, and the wrapper
// that turns an object with HandleSignal operations into a handler that can
// be switched off.
//
// Delivery is synchronous, in the raising thread, and runs without the bus
// lock: a handler may raise a signal or register a handler itself. There is
// no way to withdraw a registration; an owner detaches its wrapper instead
// (Shutdown), which then stays registered and forwards nothing.
#pragma once

#include <atomic>
#include <list>
#include <memory>

#include "common_files/exception.h"
#include "common_files/mutex.h"
#include "supervisor/src/supervisor/signals/signal_commutator.h"

namespace Loom {
namespace Signal {

typedef fabric::signals::Signal Signal;

template <class T>
class SignalHandler : public fabric::signals::SignalHandler<T> {};

// The filler of HandlerWrapper's unused type positions.
struct wrap_null_param {};

namespace detail {

// The handler of one type for the wrapper `Derived`; the filler adds nothing.
// `N` keeps the fillers of different positions apart.
template <class Derived, class T, int N>
class WrapperPart : public SignalHandler<T> {
 public:
  void HandleSignal(const T& signal) override { static_cast<Derived*>(this)->Forward(signal); }
};

template <class Derived, int N>
class WrapperPart<Derived, wrap_null_param, N> {};

}  // namespace detail

// A handler of one to five signal types on behalf of `Owner`, which has a
// HandleSignal for each. Owned by a shared_ptr: the owner keeps one and
// registers a copy with the bus. The owner pointer is not owned.
//
// Stop() makes every later delivery a no-op; it does not wait for a
// delivery already running inside the owner, so an owner that may be
// destroyed while another thread raises signals must not rely on it alone.
template <class Owner, class T1, class T2 = wrap_null_param, class T3 = wrap_null_param,
          class T4 = wrap_null_param, class T5 = wrap_null_param>
class HandlerWrapper
    : public detail::WrapperPart<HandlerWrapper<Owner, T1, T2, T3, T4, T5>, T1, 1>,
      public detail::WrapperPart<HandlerWrapper<Owner, T1, T2, T3, T4, T5>, T2, 2>,
      public detail::WrapperPart<HandlerWrapper<Owner, T1, T2, T3, T4, T5>, T3, 3>,
      public detail::WrapperPart<HandlerWrapper<Owner, T1, T2, T3, T4, T5>, T4, 4>,
      public detail::WrapperPart<HandlerWrapper<Owner, T1, T2, T3, T4, T5>, T5, 5>,
      public std::enable_shared_from_this<HandlerWrapper<Owner, T1, T2, T3, T4, T5>> {
 public:
  explicit HandlerWrapper(Owner* owner) : owner_(owner) {}
  ~HandlerWrapper() override { Stop(); }
  HandlerWrapper(const HandlerWrapper&) = delete;
  HandlerWrapper& operator=(const HandlerWrapper&) = delete;

  void Stop() { owner_.store(nullptr); }
  void Shutdown() { Stop(); }

  template <class T>
  void Forward(const T& signal) {
    if (Owner* owner = owner_.load()) owner->HandleSignal(signal);
  }

 private:
  std::atomic<Owner*> owner_;
};

template <class... Types>
class SignalCommutator {
 public:
  SignalCommutator() = default;
  virtual ~SignalCommutator() = default;
  SignalCommutator(const SignalCommutator&) = delete;
  SignalCommutator& operator=(const SignalCommutator&) = delete;

  // Queues `handler`; it is looked at, and applied, by the next dispatch.
  void RegisterHandler(const std::shared_ptr<fabric::signals::SignalHandlerBase>& handler)
      EXCLUDES(mutex_) {
    CommonFiles::MutexLock guard(mutex_);
    queue_.push_back(handler);
  }

  // Applies the queued registrations, then delivers `signal` to every
  // handler of its type. Throws CommonFiles::Exception "Cannot register
  // handler", delivering nothing, when a queued handler handles none of the
  // bus's types; the queue then stays as it was, so every later dispatch
  // fails the same way. What a handler throws passes on; the handlers after
  // it are not called. A signal of no listed type reaches no one.
  //
  // The handlers are called on a copy of the registry taken under the lock:
  // another thread may register and dispatch meanwhile. The copy points to
  // handlers that handlers_ keeps alive as long as the bus.
  void DispatchSignal(const Signal& signal) EXCLUDES(mutex_) {
    fabric::signals::SignalCommutator<Types...> registered;
    {
      CommonFiles::MutexLock guard(mutex_);
      for (const auto& handler : queue_) {
        handlers_.push_back(handler);
        if (!registry_.RegisterHandler(handler.get()))
          CF_THROW(CommonFiles::Exception, "Cannot register handler");
      }
      queue_.clear();
      registered = registry_;
    }
    registered.DispatchSignal(signal);
  }

 private:
  CommonFiles::Mutex mutex_;
  fabric::signals::SignalCommutator<Types...> registry_ GUARDED_BY(mutex_);
  // Every handler applied so far, kept alive with the bus.
  std::list<std::shared_ptr<fabric::signals::SignalHandlerBase>> handlers_ GUARDED_BY(mutex_);
  std::list<std::shared_ptr<fabric::signals::SignalHandlerBase>> queue_ GUARDED_BY(mutex_);
};

}  // namespace Signal
}  // namespace Loom
