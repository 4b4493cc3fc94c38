// Tests only: the C library's locale for one scope, put back afterwards.
// Conversions between narrow and wide text follow LC_CTYPE, so a test that
// checks them must not depend on the locale the test program inherited.
#pragma once

#include <clocale>
#include <string>

#include <gtest/gtest.h>

namespace CommonFiles {
namespace testing {

// Switches `category` (every category by default) to the locale `name` and
// puts the previous setting back when it goes. A name the system does not
// have leaves the locale as it was and ok() false: assert on ok() before
// relying on the switch.
class ScopedLocale {
 public:
  explicit ScopedLocale(const char* name, int category = LC_ALL)
      : category_(category),
        previous_(std::setlocale(category, nullptr)),
        ok_(std::setlocale(category, name) != nullptr) {}
  ~ScopedLocale() { std::setlocale(category_, previous_.c_str()); }
  ScopedLocale(const ScopedLocale&) = delete;
  ScopedLocale& operator=(const ScopedLocale&) = delete;

  bool ok() const { return ok_; }

 private:
  int category_;
  std::string previous_;
  bool ok_;
};

// Fixture for cases whose texts pass through LC_CTYPE: each runs under
// C.UTF-8 and the locale from before comes back after it. A derived fixture
// that overrides SetUp calls this one first.
class Utf8LocaleTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(locale_.ok()) << "no C.UTF-8 locale on this system"; }

 private:
  ScopedLocale locale_{"C.UTF-8"};
};

}  // namespace testing
}  // namespace CommonFiles
