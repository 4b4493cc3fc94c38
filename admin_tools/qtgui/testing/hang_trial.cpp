// Tests only: the main window on a real display while the product hangs. It
// points the service layer at the product's application information file,
// makes the product protected (the real-time protection running, one bases
// update run), shows the main window (no tray) and waits for it to read
// "Your computer is protected"; then it stops the product (SIGSTOP to
// PRODUCT_PID) and, from a thread of its own with its own connection to the
// display, every 200 ms for 20 s pings the window and clicks the protection
// and statistics tabs in turn (tab_clicks.h): every ping must be answered by
// the window's event loop and every click by the clicked tab's page drawn
// anew (the screen's pixels, read back from the X server), each within
// hang_trial::kAnswerDeadline. Then it lets the product go on (SIGCONT) and
// waits, at most kBackDeadline, for the window to read "Your computer is
// protected" again. Screenshots of the window go to SHOT_FOLDER:
// protected.png, not_answering.png, protected_again.png. It writes to
// standard output:
//   click <n> <tab> <ms>            each click's way to its page
//   status while stopped: <text>    the status line with the product stopped
//   clicks: <n>, median <ms>, worst <ms>
//   pings: <n>, worst <ms>
//   protected again after: <ms>     from SIGCONT
//   failed: <what>                  each condition not met
// The times are information; the result is the conditions': 0 when every
// ping and click was answered and the window showed the product protected
// again, 1 otherwise (2 for bad arguments).
//
//   qtgui_hang_trial APP_INFO_FILE PRODUCT_PID SHOT_FOLDER
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QTabBar>
#include <QThread>
#include <QTimer>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/testing/tab_clicks.h"
#include "admin_tools/service_road/testing/app_info_file.h"

namespace {

void Say(const QString& line) {
  std::printf("%s\n", line.toUtf8().constData());
  std::fflush(stdout);
}

using TaskState = Loom::Settings::TaskState;

// How long the window may take to show a resumed product protected: its
// probes of a product that does not answer come at most 4 s apart, then a
// refresh reads the product again.
constexpr int kBackDeadline = 20000;  // ms
// How long the product and the window get to be protected at the start.
constexpr int kStartDeadline = 60000;  // ms

// A protected product: the real-time protection (8) running and the bases
// updated by one run of the update task (6), waited for at most
// kStartDeadline.
bool MakeProtected() {
  VigilManager::TaskPWrapper oas;
  if (!VigilManager::getTask(8, oas)) return false;
  const TaskState::Type state = oas.getCurrentTaskState().GetValue();
  if (state != TaskState::Started && state != TaskState::Resumed && !VigilManager::startTask(oas)) return false;
  VigilManager::TaskPWrapper update;
  if (!VigilManager::getTask(6, update) || !VigilManager::startTask(update)) return false;
  const QDeadlineTimer deadline(kStartDeadline);
  while (!deadline.hasExpired()) {
    VigilManager::TaskPWrapper now;
    if (VigilManager::getTask(6, now) && now.getCurrentTaskState().GetValue() == TaskState::Stopped) return true;
    QThread::msleep(100);
  }
  return false;
}

long Median(std::vector<long> values) {
  if (values.empty()) return -1;
  std::nth_element(values.begin(), values.begin() + values.size() / 2, values.end());
  return values[values.size() / 2];
}

long Worst(const std::vector<long>& values) {
  return values.empty() ? -1 : *std::max_element(values.begin(), values.end());
}

}  // namespace

int main(int argc, char* argv[]) {
  utils::registerImages();
  QtguiApplication application(argc, argv);
  const QStringList args = QCoreApplication::arguments();
  if (args.size() != 4) {
    std::fprintf(stderr, "usage: qtgui_hang_trial APP_INFO_FILE PRODUCT_PID SHOT_FOLDER\n");
    return 2;
  }
  service_road_testing::SetAppInfoFile(args[1].toStdString());
  const pid_t product = static_cast<pid_t>(args[2].toLongLong());
  const QDir shots(args[3]);
  if (product <= 0 || !QDir().mkpath(args[3])) return 2;
  utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});
  if (!MakeProtected()) {
    Say(QStringLiteral("failed: the product could not be made protected"));
    return 1;
  }

  DashBoard::Options options;
  options.trayAvailable = [] { return false; };
  options.waitASecond = [] {};
  DashBoard board(options);  // shown: no tray
  const QString protectedText = QStringLiteral("Your computer is protected");
  // The tab the window shows, for the clicking thread.
  std::atomic<int> selected{board.tabWidget->currentIndex()};
  QObject::connect(board.tabWidget, &QTabWidget::currentChanged, [&selected](int index) { selected.store(index); });

  enum class Phase { Starting, Clicking, Resumed, Done } phase = Phase::Starting;
  std::atomic<bool> clicked{false};
  hang_trial::Answers answers;
  std::thread clicker;
  QString stoppedStatus;
  QDeadlineTimer deadline(kStartDeadline);
  QElapsedTimer resumed;

  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    switch (phase) {
      case Phase::Starting: {
        if (board.avStateLabel->text() != protectedText) {
          if (deadline.hasExpired()) {
            Say(QStringLiteral("failed: the window never read \"%1\", but \"%2\"")
                    .arg(protectedText, board.avStateLabel->text()));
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
        targets.window = static_cast<unsigned long>(board.winId());
        ::kill(product, SIGSTOP);
        phase = Phase::Clicking;
        clicker = std::thread([&clicked, &answers, &selected, targets] {
          answers = hang_trial::ClickTabs(targets, selected);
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
        resumed.start();
        deadline.setRemainingTime(kBackDeadline);
        phase = Phase::Resumed;
        return;
      case Phase::Resumed: {
        const bool back = board.avStateLabel->text() == protectedText;
        if (!back && !deadline.hasExpired()) return;
        board.grab().save(shots.filePath(QStringLiteral("protected_again.png")));
        for (std::size_t n = 0; n < answers.clicks.size(); ++n)
          Say(QStringLiteral("click %1 %2 %3").arg(n + 1).arg((n + 1) % 2).arg(answers.clicks[n]));
        Say(QStringLiteral("status while stopped: ") + stoppedStatus);
        Say(QStringLiteral("clicks: %1, median %2, worst %3")
                .arg(answers.clicks.size())
                .arg(Median(answers.clicks))
                .arg(Worst(answers.clicks)));
        Say(QStringLiteral("pings: %1, worst %2").arg(answers.pings.size()).arg(Worst(answers.pings)));
        int result = 0;
        if (!answers.failure.empty()) {
          Say(QStringLiteral("failed: ") + QString::fromStdString(answers.failure));
          result = 1;
        }
        if (back) {
          Say(QStringLiteral("protected again after: %1").arg(resumed.elapsed()));
        } else {
          Say(QStringLiteral("failed: %1 ms after the product resumed, the window read \"%2\"")
                  .arg(kBackDeadline)
                  .arg(board.avStateLabel->text()));
          result = 1;
        }
        phase = Phase::Done;
        QCoreApplication::exit(result);
        return;
      }
      case Phase::Done:
        return;
    }
  });
  watch.start(20);
  const int status = QApplication::exec();
  if (clicker.joinable()) {
    ::kill(product, SIGCONT);
    clicker.join();
  }
  return status;
}
