#include "admin_tools/qtgui/testing/window_clicks.h"

#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <thread>

extern char** environ;

namespace hang_trial {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kClickEvery = std::chrono::milliseconds(200);
constexpr auto kClicking = std::chrono::seconds(20);
constexpr auto kSampleEvery = std::chrono::milliseconds(5);
// A message box's OK button is clicked again after this long while the box
// stays (its window may not have been on the screen at the first click).
constexpr auto kClickAgainAfter = std::chrono::milliseconds(500);

long Milliseconds(Clock::duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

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

bool ClickAt(const Point& at) {
  const std::string x = std::to_string(at.x), y = std::to_string(at.y);
  const char* argv[] = {"xdotool", "mousemove", x.c_str(), y.c_str(), "click", "1", nullptr};
  pid_t child = 0;
  if (posix_spawnp(&child, "xdotool", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) return false;
  int status = 0;
  return waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// The window manager's liveness question, asked by the trial: the window's
// event loop sends the message back to the root window, where this
// connection listens for it.
class Pinger {
 public:
  Pinger(Display* display, unsigned long window)
      : display_(display),
        window_(window),
        protocols_(XInternAtom(display, "WM_PROTOCOLS", False)),
        ping_(XInternAtom(display, "_NET_WM_PING", False)) {
    // The answer is sent with the structure-notify and substructure-redirect
    // masks; the first is free to select (the second makes a window manager).
    XSelectInput(display, DefaultRootWindow(display), StructureNotifyMask);
  }

  // Pings the window with `serial` (> 0) and waits, until `deadline`, for
  // the answer that carries it; other events are dropped.
  bool Ping(long serial, Clock::time_point deadline) {
    XEvent event{};
    event.xclient.type = ClientMessage;
    event.xclient.window = window_;
    event.xclient.message_type = protocols_;
    event.xclient.format = 32;
    event.xclient.data.l[0] = static_cast<long>(ping_);
    event.xclient.data.l[1] = serial;
    event.xclient.data.l[2] = static_cast<long>(window_);
    if (XSendEvent(display_, window_, False, NoEventMask, &event) == 0) return false;
    XFlush(display_);
    for (;;) {
      while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == ping_ && event.xclient.data.l[1] == serial)
          return true;
      }
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      pollfd connection{ConnectionNumber(display_), POLLIN, 0};
      ::poll(&connection, 1, static_cast<int>(std::min(Milliseconds(deadline - now) + 1, 50L)));
    }
  }

 private:
  Display* display_;
  Window window_;
  Atom protocols_;
  Atom ping_;
};

// The round of targets: the statistics, event log and protection tabs, then
// the protection tab's three frames.
struct Target {
  bool frame;
  int index;
  const char* name;
};
constexpr Target kRound[] = {{false, 1, "the statistics tab"},          {false, 2, "the event log tab"},
                             {false, 0, "the protection tab"},          {true, 0, "the entire system scan's frame"},
                             {true, 1, "the selected files scan's frame"}, {true, 2, "the bases update's frame"}};

// Waits until `answered` holds, at most until `deadline`.
template <class Condition>
bool WaitFor(const Condition& answered, Clock::time_point deadline) {
  bool done = false;
  while (!(done = answered()) && Clock::now() < deadline) std::this_thread::sleep_for(kSampleEvery);
  return done;
}

}  // namespace

Answers ClickAround(const Targets& targets, const WindowState& state) {
  Answers answers;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    answers.failure = "the display could not be opened";
    return answers;
  }
  Pinger pinger(display, targets.window);
  const std::string within = " within " + std::to_string(kAnswerDeadline.count()) + " ms";
  const Clock::time_point start = Clock::now();
  for (int n = 0; Clock::now() - start < kClicking; ++n) {
    // Paced: the next round at its slot, or at once after slow answers.
    std::this_thread::sleep_until(std::max(Clock::now(), start + n * kClickEvery));
    const std::string round = std::to_string(n + 1);
    const Clock::time_point asked = Clock::now();
    if (!pinger.Ping(n + 1, asked + kAnswerDeadline)) {
      answers.failure = "ping " + round + " was not answered" + within;
      break;
    }
    answers.pings.push_back(Milliseconds(Clock::now() - asked));

    const Target& target = kRound[n % (sizeof kRound / sizeof kRound[0])];
    const std::size_t before = Sample(display, targets.page);
    const Clock::time_point sent = Clock::now();
    if (!ClickAt(target.frame ? targets.frames[target.index] : targets.tabs[target.index])) {
      answers.failure = "xdotool could not click " + std::string(target.name);
      break;
    }
    const Clock::time_point deadline = sent + kAnswerDeadline;
    const bool answered =
        target.frame ? WaitFor([&] { return state.box.load(); }, deadline)
                     : WaitFor([&] { return state.tab.load() == target.index && Sample(display, targets.page) != before; },
                               deadline);
    if (!answered) {
      answers.failure = "click " + round + " on " + target.name + " was not answered by " +
                        (target.frame ? "a message box" : "its page") + within;
      break;
    }
    answers.clicks.push_back({std::string(target.frame ? "frame " : "tab ") + std::to_string(target.index),
                              Milliseconds(Clock::now() - sent)});
    if (!target.frame) continue;
    // The box closed as a user closes it: its OK button, clicked again
    // while the box stays.
    const Clock::time_point closing = Clock::now();
    bool closed = false;
    while (!closed && Clock::now() < closing + kAnswerDeadline) {
      if (!ClickAt({state.okX.load(), state.okY.load()})) break;
      closed = WaitFor([&] { return !state.box.load(); }, std::min(Clock::now() + kClickAgainAfter, closing + kAnswerDeadline));
    }
    if (!closed) {
      answers.failure = "the message box of click " + round + " on " + target.name + " did not close" + within;
      break;
    }
  }
  XCloseDisplay(display);
  return answers;
}

}  // namespace hang_trial
