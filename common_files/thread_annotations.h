// Clang's thread-safety annotations, so that the compiler checks which lock
// guards which member and which lock a function needs (-Wthread-safety; the
// test script builds everything once with clang and those warnings as
// errors). Other compilers see nothing.
//
//   GUARDED_BY(mu)     member read or written only with `mu` held
//   PT_GUARDED_BY(mu)  what the pointer member points to, likewise
//   REQUIRES(mu)       the caller holds `mu` (the `_locked` helpers)
//   EXCLUDES(mu)       the caller must not hold `mu` (the function takes it)
//   ACQUIRED_AFTER(mu) lock order: this lock is taken after `mu`, never before
//
// Only locks whose type is a capability are checked: CommonFiles::Mutex
// (common_files/mutex.h) and the guards and mutexes built on it or annotated
// like it.
#pragma once

#if defined(__clang__)
#define HALVGARD_THREAD_ANNOTATION(x) __attribute__((x))
#else
#define HALVGARD_THREAD_ANNOTATION(x)
#endif

#define CAPABILITY(x) HALVGARD_THREAD_ANNOTATION(capability(x))
#define SCOPED_CAPABILITY HALVGARD_THREAD_ANNOTATION(scoped_lockable)
#define GUARDED_BY(x) HALVGARD_THREAD_ANNOTATION(guarded_by(x))
#define PT_GUARDED_BY(x) HALVGARD_THREAD_ANNOTATION(pt_guarded_by(x))
#define ACQUIRED_BEFORE(...) HALVGARD_THREAD_ANNOTATION(acquired_before(__VA_ARGS__))
#define ACQUIRED_AFTER(...) HALVGARD_THREAD_ANNOTATION(acquired_after(__VA_ARGS__))
#define REQUIRES(...) HALVGARD_THREAD_ANNOTATION(requires_capability(__VA_ARGS__))
#define REQUIRES_SHARED(...) HALVGARD_THREAD_ANNOTATION(requires_shared_capability(__VA_ARGS__))
#define ACQUIRE(...) HALVGARD_THREAD_ANNOTATION(acquire_capability(__VA_ARGS__))
#define ACQUIRE_SHARED(...) HALVGARD_THREAD_ANNOTATION(acquire_shared_capability(__VA_ARGS__))
#define RELEASE(...) HALVGARD_THREAD_ANNOTATION(release_capability(__VA_ARGS__))
#define RELEASE_SHARED(...) HALVGARD_THREAD_ANNOTATION(release_shared_capability(__VA_ARGS__))
#define RELEASE_GENERIC(...) HALVGARD_THREAD_ANNOTATION(release_generic_capability(__VA_ARGS__))
#define TRY_ACQUIRE(...) HALVGARD_THREAD_ANNOTATION(try_acquire_capability(__VA_ARGS__))
#define EXCLUDES(...) HALVGARD_THREAD_ANNOTATION(locks_excluded(__VA_ARGS__))
#define ASSERT_CAPABILITY(x) HALVGARD_THREAD_ANNOTATION(assert_capability(x))
#define RETURN_CAPABILITY(x) HALVGARD_THREAD_ANNOTATION(lock_returned(x))
#define NO_THREAD_SAFETY_ANALYSIS HALVGARD_THREAD_ANNOTATION(no_thread_safety_analysis)
