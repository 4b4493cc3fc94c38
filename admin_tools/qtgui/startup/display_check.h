// Whether halvgard-gui can reach its X display before the toolkit tries:
// the toolkit's X platform ends the process with an abort when it cannot
// connect, which reads like a crash. The check applies only when the
// toolkit will take the X platform: neither another platform nor a
// display is named on its command line or in QT_QPA_PLATFORM, and no
// Wayland session is named (WAYLAND_DISPLAY), where the toolkit may take
// its Wayland platform instead.
#pragma once

#include <string>
#include <vector>

namespace startup {

// The message for a display that cannot be reached
// ("cannot connect to the X display :5"), or empty when it can or when the
// check does not apply. `words`: the arguments after the program's name, as
// the toolkit gets them. Connects to the display and disconnects.
std::string unreachableDisplay(const std::vector<std::string>& words);

}  // namespace startup
