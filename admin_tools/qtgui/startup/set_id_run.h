// What halvgard-gui trusts of its caller when it runs with set-id rights:
// nothing that could make the toolkit, or the libraries under it, load code
// or data the caller chose. In such a run
// - the toolkit gets the program's name and no other word: its own options
//   (-platformpluginpath, -plugin, -platform, -platformtheme, -style,
//   -stylesheet, ...) are refused with a message and exit status 1, and the
//   client reads its own words itself (startup/command_line.h);
// - the variables that name plugins, themes, modules, input methods or the
//   folders they come from (QT_*, QML_*, XDG_*, GTK_*, and their kin of
//   GLib, Mesa, fontconfig and X) are cleared; what the session needs to
//   reach the display and speak the user's language stays (DISPLAY,
//   WAYLAND_DISPLAY, XAUTHORITY, XDG_RUNTIME_DIR, HOME, LANG, LANGUAGE,
//   LC_*, ...);
// - the toolkit loads plugins from its installed folders only (the program
//   sets that, with the toolkit);
// - the toolkit reads no configuration of the caller's: its logging rules
//   (QtProject/qtlogging.ini) are looked up in the user's configuration
//   folder while the application object is built, so for that time the
//   lookup is pointed at the system's folder (hideCallerConfiguration).
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace startup {

// True when the process runs with set-id rights: the kernel marked the run
// secure (a set-user-ID or set-group-ID file, or file capabilities), or the
// real ids differ from the effective or the saved ones.
bool runsSetId();

// The toolkit's option that `word` is, as the toolkit reads it (one or two
// dashes, a value after "=" or in the next word): its name without dashes
// and value ("platformpluginpath"); empty for any other word.
std::string toolkitOption(std::string_view word);

// The refusal of a set-id run's command line `words` (the arguments after
// the program's name): a message naming the first of the toolkit's options
// among them, or empty. After "--scan-file" every word is a file name and
// refuses nothing.
std::string refuseToolkitOptions(const std::vector<std::string>& words);

// Whether the variable `name` is one that a set-id run clears.
bool isCallerVariable(std::string_view name);

// Removes every variable of the process's environment for which
// isCallerVariable holds.
void clearCallerVariables();

// Points the lookup of the user's configuration folder (XDG_CONFIG_HOME) at
// the system's, /etc/xdg, until restoreCallerConfiguration: to be called
// before the application object is built, after clearCallerVariables.
void hideCallerConfiguration();
// Ends what hideCallerConfiguration did (nothing when it was not called): to
// be called once the toolkit's own start is done and before the preferences,
// which live in the user's folder, are read.
void restoreCallerConfiguration();

// Gives up the set-id rights (effective user, then group id back to the
// real ones); the saved ids stay for the privilege guard. What a set-id run
// takes of its caller's command line and environment is settled before.
// Returns false when an id could not be dropped (the caller must not go on).
bool dropSetIdRights();

}  // namespace startup
