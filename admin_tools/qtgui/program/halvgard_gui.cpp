// halvgard-gui, the desktop client: settles what a set-id run takes of its
// caller, prepares the process environment, gives up its set-id rights,
// builds the application object and runs the form its command line asks for
// (qtgui_application.h, client_run.h).
//
//   halvgard-gui                          the tray icon and the main window
//   halvgard-gui --scan-file FILE...      scans the files, shows the results
//   halvgard-gui --help                   the usage
//
// With set-id rights the toolkit gets the program's name only, its plugins
// come from its installed folders only, the caller's variables that name
// plugins, themes, modules or their folders are gone and the caller's
// toolkit configuration is out of the toolkit's sight
// (startup/set_id_run.h); the toolkit's options are refused. The usage and
// a display that cannot be reached are settled before the toolkit starts,
// which needs a display and would abort without one.
//
// The testing build of the program (halvgard-gui-testing) also takes
// HALVGARD_TESTING_APP_INFO (the application information file) and
// HALVGARD_TESTING_LOCK_DIR (the lock file's folder), so that no test
// touches the installation's paths, and HALVGARD_TESTING_SHORT_BOUND_MS (the
// service calls' short bound, VigilManager::shortBound, in milliseconds), so
// that a trial that tries no hang is not failed by a loaded machine; the
// shipped program has none of them.
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QStringList>

#include "admin_tools/qtgui/src/widgets/client_run.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/startup/command_line.h"
#include "admin_tools/qtgui/startup/display_check.h"
#include "admin_tools/qtgui/startup/program_folder.h"
#include "admin_tools/qtgui/startup/set_id_run.h"
#ifdef HALVGARD_GUI_TESTING
#include <chrono>

#include "admin_tools/qtgui/src/testing/short_bound.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#endif

int main(int argc, char* argv[]) {
  const bool setId = startup::runsSetId();
  const std::vector<std::string> words(argv + (argc > 0 ? 1 : 0), argv + argc);
  int toolkitArgc = argc;
  if (setId) {
    const std::string refusal = startup::refuseToolkitOptions(words);
    if (!refusal.empty()) {
      std::fprintf(stderr, "halvgard-gui: %s\n", refusal.c_str());
      return 1;
    }
    startup::clearCallerVariables();
    toolkitArgc = argc > 0 ? 1 : 0;
  }
  if (startup::parseCommandLine(words).form == startup::CommandLine::kHelp) {
    if (std::fputs(startup::kUsage, stdout) < 0 || std::fflush(stdout) != 0) return 1;
    return 0;
  }
  startup::prepareEnvironment(startup::programFolder(argc > 0 ? argv[0] : nullptr));
  utils::registerImages();
  if (!startup::dropSetIdRights()) {
    std::fprintf(stderr, "halvgard-gui: cannot give up the set-id rights\n");
    return 1;
  }
#ifdef HALVGARD_GUI_TESTING
  if (const char* app_info = std::getenv("HALVGARD_TESTING_APP_INFO"))
    service_road_testing::SetAppInfoFile(app_info);
  if (const char* folder = std::getenv("HALVGARD_TESTING_LOCK_DIR"))
    QtguiApplication::setLockFolder(QString::fromLocal8Bit(folder));
  if (const char* bound = std::getenv("HALVGARD_TESTING_SHORT_BOUND_MS")) {
    const long long milliseconds = std::atoll(bound);
    if (milliseconds > 0) VigilManager::testing::SetShortBound(std::chrono::milliseconds(milliseconds));
  }
#endif
  if (setId) {
    // Not the program's folder, not a folder of the caller's: the toolkit's
    // own.
    QCoreApplication::setLibraryPaths({QLibraryInfo::path(QLibraryInfo::PluginsPath)});
    QtguiApplication::setCommandLine(words);
    startup::hideCallerConfiguration();
  }
  const std::string unreachable = startup::unreachableDisplay(words);
  if (!unreachable.empty()) {
    std::fprintf(stderr, "halvgard-gui: %s\n", unreachable.c_str());
    return 1;
  }
  QtguiApplication application(toolkitArgc, argv);
  return runClient();
}
