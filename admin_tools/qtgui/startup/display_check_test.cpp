#include "admin_tools/qtgui/startup/display_check.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "common_files/testing/environment.h"

namespace startup {
namespace display_check_test {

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
    CommonFiles::testing::ScopedVariables variables;
    variables.Set("DISPLAY", c.display);
    variables.Set("QT_QPA_PLATFORM", c.platform);
    variables.Set("WAYLAND_DISPLAY", c.wayland);
    EXPECT_EQ(unreachableDisplay(c.words), c.expected);
  }
}

}  // namespace display_check_test
}  // namespace startup
