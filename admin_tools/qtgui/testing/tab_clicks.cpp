#include "admin_tools/qtgui/testing/tab_clicks.h"

#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <string>
#include <thread>

extern char** environ;

namespace hang_trial {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kClickEvery = std::chrono::milliseconds(200);
constexpr auto kClicking = std::chrono::seconds(20);
constexpr auto kGiveUp = std::chrono::seconds(15);

// A hash of the screen's pixels in `area`.
std::size_t Sample(Display* display, const Targets::Area& area) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return 0;
  const std::string bytes(image->data, static_cast<std::size_t>(image->bytes_per_line) * image->height);
  XDestroyImage(image);
  return std::hash<std::string>()(bytes);
}

bool Click(const Targets::Point& at) {
  const std::string x = std::to_string(at.x), y = std::to_string(at.y);
  const char* argv[] = {"xdotool", "mousemove", x.c_str(), y.c_str(), "click", "1", nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

}  // namespace

std::vector<long> ClickTabs(const Targets& targets) {
  std::vector<long> delays;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) return delays;
  const Clock::time_point start = Clock::now();
  for (int n = 0; Clock::now() - start < kClicking; ++n) {
    // Paced: the next click at its slot, or at once after a slow picture.
    std::this_thread::sleep_until(std::max(Clock::now(), start + n * kClickEvery));
    const std::size_t before = Sample(display, targets.page);
    const Clock::time_point sent = Clock::now();
    if (!Click(targets.tabs[(n + 1) % 2])) break;
    Clock::time_point seen = sent + kGiveUp;
    while (Clock::now() - sent < kGiveUp) {
      if (Sample(display, targets.page) != before) {
        seen = Clock::now();
        break;
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    delays.push_back(static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(seen - sent).count()));
  }
  XCloseDisplay(display);
  return delays;
}

}  // namespace hang_trial
