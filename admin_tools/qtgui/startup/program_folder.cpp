/*
 * Works out the folder of the running program and completes the process environment from it.
 * programFolder asks the kernel's link to the executable first and turns to argv0 only when that
 * gives nothing. prepareEnvironment takes such a folder; what it sets lasts for the whole process
 * and passes to its children.
 */
#include "admin_tools/qtgui/startup/program_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace startup {

const char* const kInstalledProgramFolder = HALVGARD_INSTALLED_PROGRAM_FOLDER;

namespace {

bool Exists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The canonical form of `path`, empty when it does not resolve.
std::string Canonical(const std::string& path) {
  // Given a null buffer, realpath allocates the result, so it has to be released with free.
  std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
  return resolved ? std::string(resolved.get()) : std::string();
}

}  // namespace

std::string programFolder(const char* argv0) {
  std::string path;
  char target[PATH_MAX];
  // readlink writes no terminating null; the returned length alone bounds the copy.
  const ssize_t n = ::readlink(("/proc/" + std::to_string(::getpid()) + "/exe").c_str(), target, sizeof target - 1);
  if (n > 0) path.assign(target, static_cast<std::size_t>(n));
  if (path.empty() && argv0 != nullptr && argv0[0] != '\0') {
    path = argv0;
    // A bare "gui" becomes kInstalledProgramFolder + "/gui", so the cut at the last slash yields
    // the installed folder.
    if (path[0] != '/' && path[0] != '.') path = std::string(kInstalledProgramFolder) + "/" + path;
  }
  const auto slash = path.rfind('/');
  return slash == std::string::npos ? std::string() : path.substr(0, slash);
}

void prepareEnvironment(const std::string& folder) {
  const std::string fonts = Canonical(folder + "/../share/fonts");
  if (!fonts.empty() && Exists(fonts + "/fonts.conf"))
    ::setenv("FONTCONFIG_FILE", (fonts + "/fonts.conf").c_str(), 0);
  const std::string x11 = Exists("/usr/X11R6/lib/X11") ? "/usr/X11R6/lib/X11" : "/usr/share/X11";
  ::setenv("XKEYSYMDB", (x11 + "/XKeysymDB").c_str(), 0);
  ::setenv("XLOCALEDIR", (x11 + "/locale").c_str(), 0);
  ::setenv("XCURSOR_PATH", "~/.icons:/usr/share/icons:/usr/share/pixmaps:/usr/X11R6/lib/X11/icons", 0);
}

}  // namespace startup
