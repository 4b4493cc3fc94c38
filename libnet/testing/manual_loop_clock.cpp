/*
 * Both clocks freeze loop time by raising a process-wide held flag and writing the current time
 * themselves. The shared one also keeps its count in a shared anonymous mapping and publishes the
 * pointer as the source that LoopClock::Update() reads, so forked children follow it. Its hold_
 * member supplies the flag and the starting value.
 */
#include "libnet/testing/manual_loop_clock.h"

#include <sys/mman.h>

#include <cassert>
#include <cerrno>
#include <new>
#include <system_error>

#include "libnet/detail/loop_clock_state.h"
#include "libnet/loop_clock.h"

namespace Net {
namespace testing {

ManualLoopClock::ManualLoopClock(long start) {
  bool was_held = detail::g_loop_clock_held.exchange(true);
  assert(!was_held && "one ManualLoopClock at a time");
  (void)was_held;
  Set(start);
}

ManualLoopClock::~ManualLoopClock() {
  // Released first, because Update() leaves a held clock alone.
  detail::g_loop_clock_held.store(false);
  LoopClock::Update();
}

void ManualLoopClock::Set(long now) {
  detail::g_loop_clock_now.store(now, std::memory_order_relaxed);
}

void ManualLoopClock::Advance(long seconds) {
  detail::g_loop_clock_now.fetch_add(seconds, std::memory_order_relaxed);
}

namespace {

// A count that lives across fork only works when the atomic needs no lock.
static_assert(std::atomic<long>::is_always_lock_free);

std::atomic<long>* MapSharedCount(long start) {
  void* page = ::mmap(nullptr, sizeof(std::atomic<long>), PROT_READ | PROT_WRITE,
                      MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (page == MAP_FAILED)
    throw std::system_error(errno, std::generic_category(), "mmap of the shared loop clock");
  return new (page) std::atomic<long>(start);
}

}  // namespace

SharedLoopClock::SharedLoopClock(long start) : shared_(MapSharedCount(start)), hold_(start) {
  detail::g_loop_clock_source.store(shared_, std::memory_order_release);
}

SharedLoopClock::~SharedLoopClock() {
  // Withdrawn before the unmapping, so that a later refresh does not read an unmapped page; hold_
  // is destroyed after this body, and its Update() then finds no source.
  detail::g_loop_clock_source.store(nullptr, std::memory_order_release);
  ::munmap(shared_, sizeof(std::atomic<long>));
}

void SharedLoopClock::Set(long now) {
  shared_->store(now, std::memory_order_relaxed);
  LoopClock::Update();
}

void SharedLoopClock::Advance(long seconds) {
  shared_->fetch_add(seconds, std::memory_order_relaxed);
  LoopClock::Update();
}

long SharedLoopClock::Now() const { return shared_->load(std::memory_order_relaxed); }

}  // namespace testing
}  // namespace Net
