/*
 * Finds out whether the X display answers by opening a connection and closing it again, unless the
 * words or the environment point to another platform; an empty result means there is nothing to
 * report.
 */
#include "admin_tools/qtgui/startup/display_check.h"

#include <xcb/xcb.h>

#include <cstdlib>
#include <string_view>

#include "admin_tools/qtgui/startup/set_id_run.h"

namespace startup {

std::string unreachableDisplay(const std::vector<std::string>& words) {
  for (const std::string& word : words) {
    if (word == "--scan-file") break;  // file names from here on
    const std::string option = toolkitOption(word);
    if (option == "platform" || option == "display") return {};
  }
  const char* platform = std::getenv("QT_QPA_PLATFORM");
  // Only the first three characters count, so "xcb;wayland" still leads to the trial connection.
  if (platform != nullptr && platform[0] != '\0' && std::string_view(platform).substr(0, 3) != "xcb") return {};
  const char* wayland = std::getenv("WAYLAND_DISPLAY");
  if (wayland != nullptr && wayland[0] != '\0') return {};

  const char* display = std::getenv("DISPLAY");
  xcb_connection_t* connection = ::xcb_connect(display, nullptr);
  // xcb_connect never returns null: a failure is read from the connection, which must be
  // disconnected even then.
  const bool failed = ::xcb_connection_has_error(connection) != 0;
  ::xcb_disconnect(connection);
  if (!failed) return {};
  if (display == nullptr || display[0] == '\0') return "cannot connect to the X display (DISPLAY is not set)";
  return std::string("cannot connect to the X display ") + display;
}

}  // namespace startup
