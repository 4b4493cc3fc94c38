// The transports' completion callbacks: a copyable callable like
// std::function, with room inside itself for a callable of up to
// kCallbackRoom bytes (two pointers and a reference-counted one, say) that
// moves without throwing. std::function keeps only trivially copyable
// callables inside itself, so one that holds a shared_ptr, as a server's
// completion does, costs an allocation per request; here only a larger
// callable (or one that may throw when moved) goes to the heap.
#pragma once

#include <cstddef>
#include <functional>
#include <new>
#include <type_traits>
#include <utility>

namespace CommonFiles {
namespace Transport {

inline constexpr std::size_t kCallbackRoom = 4 * sizeof(void*);

template <class Signature>
class Callback;

template <class R, class... Args>
class Callback<R(Args...)> {
 public:
  Callback() noexcept = default;
  Callback(std::nullptr_t) noexcept {}  // NOLINT: as std::function

  // Any callable that a std::function of the same signature would take,
  // except another Callback (copied or moved as such) and a null function
  // pointer or empty std::function, which make an empty Callback.
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, Callback> &&
                                     std::is_invocable_r_v<R, D&, Args...>>>
  Callback(F&& f) {  // NOLINT: as std::function
    if (IsEmpty(f)) return;
    if constexpr (Inline<D>()) {
      ::new (static_cast<void*>(room_)) D(std::forward<F>(f));
      ops_ = &kInlineOps<D>;
    } else {
      *reinterpret_cast<D**>(room_) = new D(std::forward<F>(f));
      ops_ = &kHeapOps<D>;
    }
  }

  Callback(const Callback& other) : ops_(nullptr) {
    if (other.ops_) other.ops_->copy(other.room_, room_);
    ops_ = other.ops_;
  }
  Callback(Callback&& other) noexcept : ops_(other.ops_) {
    if (ops_) ops_->move(other.room_, room_);
    other.ops_ = nullptr;
  }
  Callback& operator=(const Callback& other) {
    if (this != &other) Callback(other).swap(*this);
    return *this;
  }
  Callback& operator=(Callback&& other) noexcept {
    if (this != &other) {
      reset();
      if (other.ops_) other.ops_->move(other.room_, room_);
      ops_ = other.ops_;
      other.ops_ = nullptr;
    }
    return *this;
  }
  Callback& operator=(std::nullptr_t) noexcept {
    reset();
    return *this;
  }
  template <class F, class D = std::decay_t<F>,
            class = std::enable_if_t<!std::is_same_v<D, Callback> &&
                                     std::is_invocable_r_v<R, D&, Args...>>>
  Callback& operator=(F&& f) {
    Callback(std::forward<F>(f)).swap(*this);
    return *this;
  }
  ~Callback() { reset(); }

  void swap(Callback& other) noexcept {
    if (this == &other) return;
    Callback held(std::move(other));
    other = std::move(*this);
    *this = std::move(held);
  }

  explicit operator bool() const noexcept { return ops_ != nullptr; }

  // Throws std::bad_function_call when empty, as std::function does.
  R operator()(Args... args) const {
    if (!ops_) throw std::bad_function_call();
    return ops_->call(const_cast<unsigned char*>(room_), std::forward<Args>(args)...);
  }

 private:
  // What the held callable's kind can do to it, one table per kind.
  struct Ops {
    R (*call)(unsigned char* room, Args&&... args);
    // Builds a copy in `to` (empty); may throw, leaving `to` empty.
    void (*copy)(const unsigned char* from, unsigned char* to);
    // Moves the callable into `to` (empty) and ends it in `from`.
    void (*move)(unsigned char* from, unsigned char* to) noexcept;
    void (*destroy)(unsigned char* room) noexcept;
  };

  template <class D>
  static constexpr bool Inline() {
    return sizeof(D) <= kCallbackRoom && alignof(D) <= alignof(void*) &&
           std::is_nothrow_move_constructible_v<D>;
  }

  template <class F>
  static bool IsEmpty(const F& f) {
    if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>)
      return f == nullptr;
    else if constexpr (std::is_same_v<F, std::function<R(Args...)>>)
      return !f;
    else
      return false;
  }

  template <class D>
  static D& InlineAt(unsigned char* room) {
    return *std::launder(reinterpret_cast<D*>(room));
  }
  template <class D>
  static D*& HeapAt(unsigned char* room) {
    return *reinterpret_cast<D**>(room);
  }

  template <class D>
  static constexpr Ops kInlineOps = {
      [](unsigned char* room, Args&&... args) -> R {
        return std::invoke(InlineAt<D>(room), std::forward<Args>(args)...);
      },
      [](const unsigned char* from, unsigned char* to) {
        ::new (static_cast<void*>(to)) D(InlineAt<D>(const_cast<unsigned char*>(from)));
      },
      [](unsigned char* from, unsigned char* to) noexcept {
        D& source = InlineAt<D>(from);
        ::new (static_cast<void*>(to)) D(std::move(source));
        source.~D();
      },
      [](unsigned char* room) noexcept { InlineAt<D>(room).~D(); },
  };

  template <class D>
  static constexpr Ops kHeapOps = {
      [](unsigned char* room, Args&&... args) -> R {
        return std::invoke(*HeapAt<D>(room), std::forward<Args>(args)...);
      },
      [](const unsigned char* from, unsigned char* to) {
        HeapAt<D>(to) = new D(*HeapAt<D>(const_cast<unsigned char*>(from)));
      },
      [](unsigned char* from, unsigned char* to) noexcept {
        HeapAt<D>(to) = HeapAt<D>(from);
        HeapAt<D>(from) = nullptr;
      },
      [](unsigned char* room) noexcept { delete HeapAt<D>(room); },
  };

  void reset() noexcept {
    if (ops_) ops_->destroy(room_);
    ops_ = nullptr;
  }

  alignas(void*) unsigned char room_[kCallbackRoom];
  const Ops* ops_ = nullptr;
};

}  // namespace Transport
}  // namespace CommonFiles
