/*
 * Drives a window through the X server and times its answers. ClickTabs runs paced rounds: a
 * Pinger message that must come back from the window's event loop, then an xdotool click whose
 * effect is seen by comparing hashes of the page's pixels. The selected tab's index is read
 * through an atomic, since another thread keeps it. The first failed step ends the run, and the
 * delays gathered until then are still returned.
 */
#include "admin_tools/qtgui/testing/tab_clicks.h"

#include <poll.h>
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <algorithm>
#include <functional>
#include <thread>

// Handed to xdotool so that it sees the same DISPLAY as XOpenDisplay(nullptr) does here.
extern char** environ;

namespace hang_trial {

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kClickEvery = std::chrono::milliseconds(200);
constexpr auto kClicking = std::chrono::seconds(20);
constexpr auto kSampleEvery = std::chrono::milliseconds(5);

long Milliseconds(Clock::duration duration) {
  return static_cast<long>(std::chrono::duration_cast<std::chrono::milliseconds>(duration).count());
}

// A hash of the screen's pixels in `area`.
std::size_t Sample(Display* display, const Targets::Area& area) {
  XImage* image = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                            static_cast<unsigned>(area.width), static_cast<unsigned>(area.height), AllPlanes,
                            ZPixmap);
  if (image == nullptr) return 0;
  // Copied whole, row padding included, before XDestroyImage frees the pixels.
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
  // Waiting reaps the child and means xdotool has finished before an answer is looked for.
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
      // Xlib may already hold events read from the socket, which poll would not report, so the
      // queue is emptied before each wait.
      while (XPending(display_) > 0) {
        XNextEvent(display_, &event);
        if (event.type == ClientMessage && event.xclient.message_type == protocols_ &&
            static_cast<Atom>(event.xclient.data.l[0]) == ping_ && event.xclient.data.l[1] == serial)
          return true;
      }
      const Clock::time_point now = Clock::now();
      if (now >= deadline) return false;
      // Milliseconds rounds down, hence the 1 added: with 0.4 ms left the wait is 1 ms, not a busy
      // 0. After at most 50 ms the queue and the deadline are looked at again.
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

const char* TabName(int tab) { return tab == 0 ? "the protection tab" : "the statistics tab"; }

}  // namespace

Answers ClickTabs(const Targets& targets, const std::atomic<int>& selected) {
  Answers answers;
  Display* display = XOpenDisplay(nullptr);
  if (display == nullptr) {
    answers.failure = "the display could not be opened";
    return answers;
  }
  Pinger pinger(display, targets.window);
  const Clock::time_point start = Clock::now();
  // The time is checked before the sleep, so a round entered at 19.9 s sleeps to its slot at 20 s
  // and still runs.
  for (int n = 0; Clock::now() - start < kClicking; ++n) {
    // Paced: the next round at its slot, or at once after slow answers.
    std::this_thread::sleep_until(std::max(Clock::now(), start + n * kClickEvery));
    const std::string round = std::to_string(n + 1);
    const Clock::time_point asked = Clock::now();
    if (!pinger.Ping(n + 1, asked + kAnswerDeadline)) {
      answers.failure = "ping " + round + " was not answered within " +
                        std::to_string(kAnswerDeadline.count()) + " ms";
      break;
    }
    answers.pings.push_back(Milliseconds(Clock::now() - asked));

    // n = 0 gives tab 1, n = 1 tab 0. The window has to start on tab 0: a click on the tab already
    // shown need not change any pixels.
    const int tab = (n + 1) % 2;
    const std::size_t before = Sample(display, targets.page);
    // Taken before xdotool starts, so its run time counts in the delay and against the deadline.
    const Clock::time_point sent = Clock::now();
    if (!Click(targets.tabs[tab])) {
      answers.failure = "xdotool could not click " + std::string(TabName(tab));
      break;
    }
    const Clock::time_point deadline = sent + kAnswerDeadline;
    bool redrawn = false;
    // The index is tested first, so the screen is read only once the tab is selected. Both must
    // hold: the index can change before the page is painted. The clock comes last, so the test is
    // made at least once even if the click used up the deadline.
    while (!(redrawn = selected.load() == tab && Sample(display, targets.page) != before) &&
           Clock::now() < deadline)
      std::this_thread::sleep_for(kSampleEvery);
    if (!redrawn) {
      answers.failure = "click " + round + " on " + TabName(tab) + " was not answered by its page within " +
                        std::to_string(kAnswerDeadline.count()) + " ms";
      break;
    }
    answers.clicks.push_back(Milliseconds(Clock::now() - sent));
  }
  // The breaks above lead here, so a failed round closes the connection too.
  XCloseDisplay(display);
  return answers;
}

}  // namespace hang_trial
