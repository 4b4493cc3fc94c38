// The suffix of halvgard-gui's single-instance lock file, made from the
// DISPLAY variable: the lock file is "/tmp/halvgard.lock" followed by it.
//
//   unset or empty        ".0"
//   "host:N..."           ".host.N": the host is everything before the first
//                         ':' (not at the start), N the digits right after it
//   anything else with    ".N": N the first run of digits
//   digits
//   no digits at all      the value itself
// What follows N (a screen number such as ".0", or anything else) is
// dropped, unless it holds a line break after its first digit.
//
// DISPLAY comes from whoever started the client, and the suffix becomes part
// of a path that is later removed: a suffix with anything but letters,
// digits, '.', '_' and '-', or with "..", names no lock file.
#pragma once

#include <optional>
#include <string>

namespace startup {

// The suffix for the value `display` (null: unset); nothing when the value
// must not name a file (the client then runs without a lock).
std::optional<std::string> lockFileSuffix(const char* display);

}  // namespace startup
