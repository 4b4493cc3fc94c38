// Where halvgard-gui finds what it installs beside itself, and the process
// environment the toolkit needs from there. Neither depends on the toolkit:
// both run before its application object exists.
#pragma once

#include <string>

namespace startup {

// The folder the installation puts the programs in ("<prefix>/bin", the
// prefix the build was configured with).
extern const char* const kInstalledProgramFolder;

// The program's folder from /proc/<pid>/exe, else from `argv0` (null or
// empty: none; a name that begins with neither "/" nor "." is taken as
// installed in kInstalledProgramFolder); empty when neither gives a folder.
std::string programFolder(const char* argv0);

// Completes the process environment the toolkit needs, relative to the
// program's folder `folder`: FONTCONFIG_FILE (the installed
// share/fonts/fonts.conf, only when it is there: fontconfig pointed at a
// missing file loads no fonts at all), XKEYSYMDB, XLOCALEDIR and
// XCURSOR_PATH. A variable already set keeps its value.
void prepareEnvironment(const std::string& folder);

}  // namespace startup
