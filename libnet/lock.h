// The networking library's locks: Lock<true> is recursive, so that handlers
// running on the poll loop's thread can call back into the objects that
// called them; Lock<false> is not.
#pragma once

#include <mutex>

namespace Net {

template <bool Recursive>
class Lock;

template <>
class Lock<true> {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::recursive_mutex mutex_;
};

// For data whose holder never calls out while holding it.
template <>
class Lock<false> {
 public:
  Lock() = default;
  Lock(const Lock&) = delete;
  Lock& operator=(const Lock&) = delete;

  void lock() { mutex_.lock(); }
  void unlock() { mutex_.unlock(); }

 private:
  std::mutex mutex_;
};

// Scoped guard: locks on construction; unlock() and lock() release and retake
// the lock, and the destructor unlocks only while it still holds it.
template <class L>
class Locker {
 public:
  explicit Locker(L& lock) : lock_(lock) {
    lock_.lock();
    locked_ = true;
  }
  ~Locker() {
    if (locked_) lock_.unlock();
  }
  Locker(const Locker&) = delete;
  Locker& operator=(const Locker&) = delete;

  void lock() {
    if (!locked_) {
      lock_.lock();
      locked_ = true;
    }
  }
  void unlock() {
    if (locked_) {
      locked_ = false;
      lock_.unlock();
    }
  }
  bool locked() const { return locked_; }

 private:
  L& lock_;
  bool locked_ = false;
};

}  // namespace Net
