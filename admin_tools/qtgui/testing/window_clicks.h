// Tests only: the hang trial's clicks and pings, apart from Qt (the X
// library's macros clash with Qt's names).
#pragma once

#include <atomic>
#include <chrono>
#include <string>
#include <vector>

namespace hang_trial {

// How long the trial waits for each answer of the window (a click's redrawn
// picture or message box, a ping's answer, a box gone) before it counts as
// not given. A window that stays live answers within the short bound of a
// call made on its thread (1 s) and a loaded machine's delays; one that
// waited for the hung product through a call's request deadline (30 s)
// does not.
inline constexpr std::chrono::milliseconds kAnswerDeadline{3000};

struct Point {
  int x, y;
};

// Where the clicks and pings go and what is watched, in screen coordinates.
struct Targets {
  Point tabs[3];    // protection, statistics, event log
  Point frames[3];  // the protection tab's frames: entire system scan, selected files scan, bases update
  struct Area {
    int x, y, width, height;
  } page;
  unsigned long window;  // the main window's X id
};

// What the window's own thread tells the clicking thread, kept current by
// the GUI thread: the tab shown, and the message box open (its OK button's
// centre), if any.
struct WindowState {
  std::atomic<int> tab{0};
  std::atomic<bool> box{false};
  std::atomic<int> okX{0}, okY{0};  // written before `box` is raised
};

// One click: what was clicked and its way to an answer (in ms).
struct Click {
  std::string target;  // "tab 1", "frame 0", ...
  long ms;
};

// What the clicking saw; the delays are information (in ms), not checks.
struct Answers {
  std::vector<Click> clicks;  // click n's way to its answer
  std::vector<long> pings;    // ping n's way to its answer
  std::string failure;        // the first answer not given, empty when none
};

// From the calling thread, over a connection to the display of its own,
// every 200 ms for 20 s: pings the window (_NET_WM_PING, answered by the
// window's own event loop) and waits for the answer, then clicks the next
// target in the round statistics tab, event log tab, protection tab, then
// its three frames (xdotool). A tab's click is answered when `state` names
// the clicked tab and the page's pixels differ from those before the click;
// a frame's when a message box is open (a frame's action that the services
// cannot take says so in a box), which is then closed by a click on its OK
// button (again, until it is gone). Each wait lasts at most
// kAnswerDeadline; the first one that runs out ends the clicking with
// `failure` saying which. `failure` is set too when the display cannot be
// opened or xdotool fails.
Answers ClickAround(const Targets& targets, const WindowState& state);

}  // namespace hang_trial
