/*
 * Fills in the options the caller left unset, runs the application and ends the event thread
 * before returning.
 */
#include "admin_tools/qtgui/src/widgets/client_run.h"

#include <memory>
#include <utility>

#include <QCoreApplication>

#include "admin_tools/qtgui/src/event_thread.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

int runClient(DashBoard::Options options) {
  utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  if (!options.tray.getTaskList) options.tray.getTaskList = &VigilManager::getTaskList;
  std::unique_ptr<VigilManager::EventThread> events;
  if (!options.tray.startEventThread) {
    // Holds a reference to the local `events`, so the stored options must not outlive this
    // function. With a caller's own starter `events` stays null and both resets do nothing.
    options.tray.startEventThread = [&events](QObject* receiver) {
      events = std::make_unique<VigilManager::EventThread>(receiver);
    };
  }
  // The loop's end, before exec tears the windows down: the tray icon, the
  // thread's receiver, still lives then.
  QObject stopper;
  QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, &stopper,
                   [&events] { events.reset(); });
  QtguiApplication::setDashBoardOptions(std::move(options));
  const int result = QtguiApplication::exec();
  // Covers an exec() that returns without aboutToQuit; otherwise `events` is already null here.
  events.reset();
  QtguiApplication::setDashBoardOptions({});  // it captured `events`
  return result;
}
