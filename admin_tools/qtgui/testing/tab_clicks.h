// Tests only: the hang trial's clicks and pings, apart from Qt (the X
// library's macros clash with Qt's names).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace hang_trial {

// How long the trial waits for each answer of the window (a click's redrawn
// picture, a ping's answer) before it counts as not given. A window that
// stays live answers within the short bound of a call made on its thread
// (1 s) and a loaded machine's delays; one that waited for the hung product
// through a call's request deadline (30 s) does not.
inline constexpr std::chrono::milliseconds kAnswerDeadline{3000};

// Where the clicks and pings go and what is watched, in screen coordinates.
struct Targets {
  struct Point {
    int x, y;
  } tabs[2];
  struct Area {
    int x, y, width, height;
  } page;
  unsigned long window;  // the main window's X id
};

// What the clicking saw; the delays are information (in ms), not checks.
struct Answers {
  std::vector<long> clicks;  // click n's way to its redrawn picture
  std::vector<long> pings;   // ping n's way to its answer
  std::string failure;       // the first answer not given, empty when none
};

// From the calling thread, over a connection to the display of its own,
// every 200 ms for 20 s: pings the window (_NET_WM_PING, answered by the
// window's own event loop) and waits for the answer, then clicks the other
// tab (xdotool: the two in turn, tab 1 first) and waits until the page's
// pixels differ from those before the click while `selected` (the index of
// the tab the window shows, kept by the GUI thread) names the clicked tab.
// Each wait lasts at most kAnswerDeadline; the first one that runs out ends
// the clicking with `failure` saying which. `failure` is set too when the
// display cannot be opened or xdotool fails.
Answers ClickTabs(const Targets& targets, const std::atomic<int>& selected);

}  // namespace hang_trial
