// Tests only: the TZ variable for one scope, put back afterwards.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace CommonFiles {
namespace testing {

// Sets TZ to `zone` and, when it goes, gives TZ back its value from before,
// or unsets it when it had none. tzset() follows every change so that the
// C library's local time sees it at once.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* zone) {
    if (const char* old = ::getenv("TZ")) previous_ = old;
    Set(zone);
  }
  ~ScopedTimeZone() {
    if (previous_)
      ::setenv("TZ", previous_->c_str(), 1);
    else
      ::unsetenv("TZ");
    ::tzset();
  }
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

  // Another zone for the rest of the scope; the end still restores the
  // value from before the constructor.
  void Set(const char* zone) {
    ::setenv("TZ", zone, 1);
    ::tzset();
  }

 private:
  std::optional<std::string> previous_;
};

}  // namespace testing
}  // namespace CommonFiles
