// Tests only: the event log tab on a real display over a running product.
// It points the service layer at the product's application information
// file, has the product's first on-demand scan task scan FOLDER (the run
// leaves its events in the product's event log), waits for the run to end,
// then shows the tab on its own in a window titled "Event log", all events
// selected. It writes to standard output, for the end-to-end test that
// drives it:
//   scan: <state>                  once the run ended
//   button <name> <x> <y> <w> <h>  each page control, in window coordinates
//   records: <label>               each time the records label changes
//
//   qtgui_log_trial APP_INFO_FILE FOLDER
#include <chrono>
#include <cstdio>

#include <QDeadlineTimer>
#include <QThread>
#include <QTimer>

#include "admin_tools/qtgui/src/testing/short_bound.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/log_tab.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/service_road/testing/app_info_file.h"

namespace {

using TaskClass = BLIface::Task::TaskClass;
using TaskState = Loom::Settings::TaskState;

constexpr std::chrono::milliseconds kPatientShortBound{10000};

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

// The run of the first on-demand scan task over `folder`, waited for at
// most a minute. False when it could not be run.
bool ScanRun(const QString& folder) {
  std::vector<VigilManager::TaskPWrapper> tasks;
  if (!VigilManager::getTaskList(tasks)) return false;
  for (VigilManager::TaskPWrapper& task : tasks) {
    if (task.getTaskClass().GetValue() != TaskClass::ODS) continue;
    VigilManager::ODSSettings settings;
    if (!VigilManager::getOdsTaskSettings(task, settings)) return false;
    settings.ScanScope = {VigilManager::defaultScanArea(folder)};
    if (!VigilManager::setOdsTaskSettings(task, settings) || !VigilManager::startTask(task)) return false;
    const VigilManager::TaskId id = task.getPersistentTaskId();
    const QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired()) {
      VigilManager::TaskPWrapper now;
      if (VigilManager::getTask(id, now) && now.getCurrentTaskState().GetValue() == TaskState::Stopped) {
        Say(QStringLiteral("scan: stopped"));
        return true;
      }
      QThread::msleep(100);
    }
    Say(QStringLiteral("scan: still running after a minute"));
    return false;
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  utils::registerImages();
  QtguiApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 3) {
    std::fprintf(stderr, "usage: qtgui_log_trial APP_INFO_FILE FOLDER\n");
    return 2;
  }
  service_road_testing::SetAppInfoFile(args[1].toStdString());
  // No hang is tried here: a short call of a sanitized build on a loaded
  // machine is not to be taken for one.
  VigilManager::testing::SetShortBound(kPatientShortBound);
  if (!ScanRun(args[2])) return 1;

  QWidget window;
  window.setWindowTitle(QStringLiteral("Event log"));
  window.setFixedSize(775, 419);
  LogTab tab(&window);
  window.show();
  tab.eventsFilter->setCurrentIndex(0);  // loads: the tab is shown

  // Said once the page's layout has settled (the timer runs after the
  // posted layout requests).
  QString shown;
  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (tab.logRecordsLabel->text() == shown) return;
    shown = tab.logRecordsLabel->text();
    for (QToolButton* button : {tab.firstPageButton, tab.prevPageButton, tab.pageButton1, tab.pageButton2,
                                tab.pageButton3, tab.nextPageButton, tab.lastPageButton}) {
      const QRect r(button->mapTo(&window, QPoint(0, 0)), button->size());
      Say(QStringLiteral("button %1 %2 %3 %4 %5")
              .arg(button->objectName()).arg(r.x()).arg(r.y()).arg(r.width()).arg(r.height()));
    }
    Say(QStringLiteral("records: ") + shown);
  });
  watch.start(50);
  return QApplication::exec();
}
