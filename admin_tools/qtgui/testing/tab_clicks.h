// Tests only: the hang trial's clicks and their timing, apart from Qt (the X
// library's macros clash with Qt's names).
#pragma once

#include <vector>

namespace hang_trial {

// Where the clicks go and what is watched, in screen coordinates.
struct Targets {
  struct Point {
    int x, y;
  } tabs[2];
  struct Area {
    int x, y, width, height;
  } page;
};

// Clicks the two tabs in turn (xdotool), one every 200 ms for 20 s, from the
// calling thread over a connection to the display of its own; each click is
// timed from just before it is sent until the page's pixels differ from
// those before it (at most 15 s: a picture that never changes counts so
// long), and the next waits for that. Delays in ms; empty when the display
// could not be opened.
std::vector<long> ClickTabs(const Targets& targets);

}  // namespace hang_trial
