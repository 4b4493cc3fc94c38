// Tests only: the main window on a real display while the product hangs. It
// points the service layer at the product's application information file,
// makes the product protected (the real-time protection running, one bases
// update run), shows the main window (no tray) and waits for it to read
// "Your computer is protected"; then it stops the product (SIGSTOP to PRODUCT_PID) and, from a
// thread of its own with its own connection to the display, clicks the
// statistics and protection tabs in turn every 200 ms for 20 s (xdotool),
// timing each click until the tab's page shows another picture (the screen's
// pixels, read back from the X server); then it lets the product go on
// (SIGCONT) and times the window's way back to "Your computer is protected".
// Screenshots of the window go to SHOT_FOLDER: protected.png,
// not_answering.png, protected_again.png. It writes to standard output:
//   click <n> <tab> <ms>            each click's delay to the new picture
//   status while stopped: <text>    the status line with the product stopped
//   worst click: <ms>
//   protected again after: <ms>     from SIGCONT
// and ends with 0 when the worst click took at most MAX_CLICK_MS and the way
// back at most MAX_BACK_MS, 1 otherwise (2 for bad arguments).
//
//   qtgui_hang_trial APP_INFO_FILE PRODUCT_PID SHOT_FOLDER MAX_CLICK_MS MAX_BACK_MS
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/qtgui_style.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/testing/tab_clicks.h"
#include "admin_tools/service_road/testing/app_info_file.h"

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

using TaskState = Loom::Settings::TaskState;

// A protected product: the real-time protection (8) running and the bases
// updated by one run of the update task (6), waited for at most a minute.
bool MakeProtected() {
  VigilManager::TaskPWrapper oas;
  if (!VigilManager::getTask(8, oas)) return false;
  const TaskState::Type state = oas.getCurrentTaskState().GetValue();
  if (state != TaskState::Started && state != TaskState::Resumed && !VigilManager::startTask(oas)) return false;
  VigilManager::TaskPWrapper update;
  if (!VigilManager::getTask(6, update) || !VigilManager::startTask(update)) return false;
  QElapsedTimer waited;
  waited.start();
  while (waited.elapsed() < 60000) {
    VigilManager::TaskPWrapper now;
    if (VigilManager::getTask(6, now) && now.getCurrentTaskState().GetValue() == TaskState::Stopped) return true;
    QThread::msleep(100);
  }
  return false;
}

}  // namespace

int main(int argc, char* argv[]) {
  utils::registerImages();
  QApplication application(argc, argv);
  QCoreApplication::setOrganizationName("brimvault");
  QCoreApplication::setApplicationName("halvgard");
  QApplication::setStyle(new QtguiStyle);
  qApp->setStyleSheet(QString::fromLatin1(QtguiStyle::kApplicationSheet));
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 6) {
    std::fprintf(stderr,
                 "usage: qtgui_hang_trial APP_INFO_FILE PRODUCT_PID SHOT_FOLDER MAX_CLICK_MS MAX_BACK_MS\n");
    return 2;
  }
  service_road_testing::SetAppInfoFile(args[1].toStdString());
  const pid_t product = static_cast<pid_t>(args[2].toLongLong());
  const QDir shots(args[3]);
  const long maxClick = args[4].toLong();
  const long maxBack = args[5].toLong();
  if (product <= 0 || !QDir().mkpath(args[3]) || maxClick <= 0 || maxBack <= 0) return 2;
  Settings::get().setupLanguage();
  utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  if (!MakeProtected()) {
    Say(QStringLiteral("the product could not be made protected"));
    return 1;
  }

  DashBoard::Options options;
  options.trayAvailable = [] { return false; };
  options.waitASecond = [] {};
  DashBoard board(options);  // shown: no tray
  const QString protectedText = QStringLiteral("Your computer is protected");

  enum class Phase { Starting, Clicking, Resumed, Done } phase = Phase::Starting;
  std::atomic<bool> clicked{false};
  std::vector<long> delays;
  std::thread clicker;
  QString stoppedStatus;
  QElapsedTimer phaseTime;
  phaseTime.start();
  int result = 1;

  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    switch (phase) {
      case Phase::Starting: {
        if (board.avStateLabel->text() != protectedText) {
          if (phaseTime.elapsed() > 60000) {
            Say(QStringLiteral("never protected: ") + board.avStateLabel->text());
            QCoreApplication::exit(1);
          }
          return;
        }
        board.grab().save(shots.filePath(QStringLiteral("protected.png")));
        hang_trial::Targets targets;
        QTabBar* bar = board.tabWidget->tabBar();
        for (int tab : {0, 1}) {
          const QPoint at = bar->mapToGlobal(bar->tabRect(tab).center());
          targets.tabs[tab] = {at.x(), at.y()};
        }
        const QWidget* page = board.tabWidget->currentWidget();
        const QRect area = QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).adjusted(40, 40, -40, -40);
        targets.page = {area.x(), area.y(), area.width(), area.height()};
        ::kill(product, SIGSTOP);
        phase = Phase::Clicking;
        clicker = std::thread([&clicked, &delays, targets] {
          delays = hang_trial::ClickTabs(targets);
          clicked.store(true);
        });
        return;
      }
      case Phase::Clicking:
        if (stoppedStatus.isEmpty() && board.avStateLabel->text() != protectedText) {
          stoppedStatus = board.avStateLabel->text();
          board.grab().save(shots.filePath(QStringLiteral("not_answering.png")));
        }
        if (!clicked.load()) return;
        clicker.join();
        ::kill(product, SIGCONT);
        phaseTime.restart();
        phase = Phase::Resumed;
        return;
      case Phase::Resumed: {
        if (board.avStateLabel->text() != protectedText && phaseTime.elapsed() < 60000) return;
        const long back = board.avStateLabel->text() == protectedText ? long(phaseTime.elapsed()) : -1;
        board.grab().save(shots.filePath(QStringLiteral("protected_again.png")));
        long worst = delays.empty() ? -1 : *std::max_element(delays.begin(), delays.end());
        for (std::size_t n = 0; n < delays.size(); ++n)
          Say(QStringLiteral("click %1 %2 %3").arg(n + 1).arg((n + 1) % 2).arg(delays[n]));
        Say(QStringLiteral("status while stopped: ") + stoppedStatus);
        Say(QStringLiteral("worst click: %1").arg(worst));
        Say(QStringLiteral("protected again after: %1").arg(back));
        result = !delays.empty() && worst <= maxClick && back >= 0 && back <= maxBack ? 0 : 1;
        phase = Phase::Done;
        QCoreApplication::exit(result);
        return;
      }
      case Phase::Done:
        return;
    }
  });
  watch.start(20);
  const int status = application.exec();
  if (clicker.joinable()) {
    ::kill(product, SIGCONT);
    clicker.join();
  }
  return status;
}
