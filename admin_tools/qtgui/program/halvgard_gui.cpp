// halvgard-gui, the desktop client: prepares the process environment, gives
// up its set-id rights, builds the application object and runs the form its
// command line asks for (qtgui_application.h).
//
//   halvgard-gui                          the tray icon and the main window
//   halvgard-gui --scan-file FILE...      scans the files, shows the results
//
// The testing build of the program (halvgard-gui-testing) also takes
// HALVGARD_TESTING_APP_INFO (the application information file) and
// HALVGARD_TESTING_LOCK_DIR (the lock file's folder), so that no test
// touches the installation's paths; the shipped program has neither.
#include <cstdio>
#include <cstdlib>

#include "admin_tools/qtgui/src/event_thread.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#ifdef HALVGARD_GUI_TESTING
#include "admin_tools/service_road/service_road.h"
#endif

int main(int argc, char* argv[]) {
  startup::prepareEnvironment(startup::programFolder(argc > 0 ? argv[0] : nullptr));
  utils::registerImages();
  if (!startup::dropSetIdRights()) {
    std::fprintf(stderr, "halvgard-gui: cannot give up the set-id rights\n");
    return 1;
  }
#ifdef HALVGARD_GUI_TESTING
  if (const char* app_info = std::getenv("HALVGARD_TESTING_APP_INFO")) Vigil::Road::AppInfoFilePath() = app_info;
  if (const char* folder = std::getenv("HALVGARD_TESTING_LOCK_DIR"))
    QtguiApplication::setLockFolder(QString::fromLocal8Bit(folder));
#endif
  QtguiApplication application(argc, argv);
  utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  DashBoard::Options options;
  options.tray.getTaskList = &VigilManager::getTaskList;
  // The event thread lives as long as the process, as its receiver does.
  options.tray.startEventThread = [](QObject* receiver) { new VigilManager::EventThread(receiver); };
  QtguiApplication::setDashBoardOptions(options);
  return QtguiApplication::exec();
}
