#include "admin_tools/qtgui/startup/set_id_run.h"

#include <sys/auxv.h>
#include <unistd.h>

#include <cstdlib>

extern char** environ;

namespace startup {
namespace {

// The toolkit's command-line options (the core, GUI and widget application
// objects' and the X platform's), whatever the toolkit's version still
// honours of them.
constexpr std::string_view kToolkitOptions[] = {
    "platform",     "platformpluginpath", "platformtheme", "plugin",     "style",
    "stylesheet",   "session",            "reverse",       "qwindowgeometry", "geometry",
    "qwindowtitle", "title",              "qwindowicon",   "icon",       "testability",
    "qmljsdebugger", "widgetcount",       "display",       "name",       "visual",
    "ncols",        "cmap",               "nograb",        "dograb",     "sync",
    "im",           "inputstyle",         "fn",            "font",       "bg",
    "background",   "fg",                 "foreground",    "btn",        "button",
    "graphicssystem", "qwindowscreen",    "dialogs",       "fontengine"};

// Variables whose name begins so: the toolkit's own, the desktop's folders
// and session, GTK, GLib's modules and settings, the GL and Vulkan drivers'
// loaders.
constexpr std::string_view kClearedPrefixes[] = {
    "QT_",  "QML_",  "QML2_",  "QTWEBENGINE_", "XDG_",    "GTK_",   "GTK2_", "GDK_",   "GIO_",
    "GSETTINGS_", "GST_", "LIBGL_", "MESA_",   "__EGL_",  "__GLX_", "VK_",   "KDE_",   "GNOME_"};

// Of those, what the session needs: the folder of the display server's
// socket and the kind of session (which selects among installed plugins).
constexpr std::string_view kKeptOfPrefixes[] = {"XDG_RUNTIME_DIR", "XDG_SESSION_TYPE"};

// Single variables that name files or folders the libraries load from.
constexpr std::string_view kClearedNames[] = {
    "DESKTOP_SESSION",  "FONTCONFIG_FILE",   "FONTCONFIG_PATH",      "FONTCONFIG_SYSROOT",
    "XCURSOR_PATH",     "XCURSOR_THEME",     "XLOCALEDIR",           "XKEYSYMDB",
    "XCOMPOSEFILE",     "XCOMPOSECACHE",     "XKB_CONFIG_ROOT",      "XKB_CONFIG_EXTRA_PATH",
    "XMODIFIERS",       "GBM_BACKENDS_PATH", "EGL_PLATFORM",         "LIBVA_DRIVERS_PATH",
    "GCONV_PATH",       "LOCPATH",           "NLSPATH",              "ICU_DATA",
    "GDK_PIXBUF_MODULE_FILE", "OPENSSL_CONF"};

bool StartsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

template <std::size_t N>
bool Among(std::string_view name, const std::string_view (&names)[N]) {
  for (std::string_view n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

bool runsSetId() {
  if (::getauxval(AT_SECURE) != 0) return true;
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  // Ids that cannot be read are treated as raised.
  if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return true;
  return ruid != euid || ruid != suid || rgid != egid || rgid != sgid;
}

std::string toolkitOption(std::string_view word) {
  if (!StartsWith(word, "-")) return {};
  word.remove_prefix(StartsWith(word, "--") ? 2 : 1);
  word = word.substr(0, word.find('='));
  if (word.empty() || !Among(word, kToolkitOptions)) return {};
  return std::string(word);
}

std::string refuseToolkitOptions(const std::vector<std::string>& words) {
  if (!words.empty() && words.front() == "--scan-file") return {};
  for (const std::string& word : words) {
    if (!toolkitOption(word).empty())
      return "the toolkit's option " + word.substr(0, word.find('=')) +
             " is refused: the program runs with set-id rights";
  }
  return {};
}

bool isCallerVariable(std::string_view name) {
  if (Among(name, kKeptOfPrefixes)) return false;
  if (Among(name, kClearedNames)) return true;
  for (std::string_view prefix : kClearedPrefixes)
    if (StartsWith(name, prefix)) return true;
  return false;
}

void clearCallerVariables() {
  // Names first, removal after: unsetenv changes the array being walked.
  std::vector<std::string> names;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view variable(*entry);
    const std::string_view name = variable.substr(0, variable.find('='));
    if (isCallerVariable(name)) names.emplace_back(name);
  }
  for (const std::string& name : names) ::unsetenv(name.c_str());
}

namespace {
bool g_configuration_hidden = false;
}  // namespace

void hideCallerConfiguration() {
  // The caller's own value is gone already (an XDG_ variable); without one
  // the lookup would take $HOME/.config, which the caller owns.
  ::setenv("XDG_CONFIG_HOME", "/etc/xdg", 1);
  g_configuration_hidden = true;
}

void restoreCallerConfiguration() {
  if (!g_configuration_hidden) return;
  ::unsetenv("XDG_CONFIG_HOME");
  g_configuration_hidden = false;
}

bool dropSetIdRights() {
  uid_t ruid, euid, suid;
  gid_t rgid, egid, sgid;
  if (::getresuid(&ruid, &euid, &suid) != 0 || ::getresgid(&rgid, &egid, &sgid) != 0) return false;
  return ::seteuid(ruid) == 0 && ::setegid(rgid) == 0;
}

}  // namespace startup
