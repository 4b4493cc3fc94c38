#include "admin_tools/qtgui/startup/display_check.h"

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace startup {
namespace display_check_test {

// Sets the variables of a case and puts the old values back.
class Variables {
 public:
  void Set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) ::setenv(name, value, 1);
    else ::unsetenv(name);
  }
  ~Variables() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) ::setenv(it->first.c_str(), it->second->c_str(), 1);
      else ::unsetenv(it->first.c_str());
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// No X server answers at a display number this high on a test machine's
// socket folder, nor at an unset DISPLAY; the check stands aside wherever
// the toolkit would not take the X platform.
TEST(DisplayCheckTest, SaysWhichDisplayIsOutOfReachAndOnlyForTheXPlatform) {
  struct Case {
    const char* name;
    const char* display;
    const char* platform;
    const char* wayland;
    std::vector<std::string> words;
    std::string expected;
  };
  const Case cases[] = {
      {"unset", nullptr, nullptr, nullptr, {}, "cannot connect to the X display (DISPLAY is not set)"},
      {"empty", "", nullptr, nullptr, {}, "cannot connect to the X display (DISPLAY is not set)"},
      {"no server", ":64999", nullptr, nullptr, {}, "cannot connect to the X display :64999"},
      {"scan form", ":64999", nullptr, nullptr, {"--scan-file", "-platform"},
       "cannot connect to the X display :64999"},
      {"the X platform named", ":64999", "xcb", nullptr, {}, "cannot connect to the X display :64999"},
      {"another platform", nullptr, "offscreen", nullptr, {}, ""},
      {"a platform option", nullptr, nullptr, nullptr, {"-platform", "offscreen"}, ""},
      {"a display option", nullptr, nullptr, nullptr, {"--display=:1"}, ""},
      {"a Wayland session", nullptr, nullptr, "wayland-0", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Variables variables;
    variables.Set("DISPLAY", c.display);
    variables.Set("QT_QPA_PLATFORM", c.platform);
    variables.Set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(unreachableDisplay(c.words), c.expected);
  }
}

}  // namespace display_check_test
}  // namespace startup
