// Tests only: the main window on a real display while the product hangs. It
// points the service layer at the product's application information file,
// makes the product protected (the real-time protection running, one bases
// update run) with something on every tab (a scan of a folder holding the
// test threat: counters, a threat in the top list, its warning in the event
// log), shows the main window (no tray), visits its three tabs and waits for
// it to read "Your computer is protected"; then it stops the product
// (SIGSTOP to PRODUCT_PID) and, from a thread of its own with its own
// connection to the display, every 200 ms for 20 s pings the window and
// clicks the statistics, event log and protection tabs and the protection
// tab's three frames in turn (window_clicks.h): every ping must be answered
// by the window's event loop, every tab's click by its page drawn anew (the
// screen's pixels, read back from the X server) and every frame's click by a
// message box (closed by its OK button), each within
// hang_trial::kAnswerDeadline. What the tabs show (window_snapshot.h: the
// frames enabled and coloured with their texts, the task list, the
// counters, the top threats, the log's rows) must be as before, once the
// clicking is over with the product still stopped, and again once the
// product goes on (SIGCONT) and the window reads "Your computer is
// protected" again (waited for at most kBackDeadline). Screenshots of the
// window go to SHOT_FOLDER: protected.png, not_answering.png,
// protected_again.png. It writes to standard output:
//   click <n> <target> <ms>         each click's way to its answer
//   status while stopped: <text>    the status line with the product stopped
//   clicks: <n>, median <ms>, worst <ms>
//   pings: <n>, worst <ms>
//   protected again after: <ms>     from SIGCONT
//   failed: <what>                  each condition not met
// The times are information; the result is the conditions': 0 when every
// ping and click was answered, nothing the tabs showed changed and the
// window showed the product protected again, 1 otherwise (2 for bad
// arguments).
//
//   qtgui_hang_trial APP_INFO_FILE PRODUCT_PID SHOT_FOLDER
#include <signal.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <thread>
#include <vector>

#include <QAbstractButton>
#include <QApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QMessageBox>
#include <QTabBar>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"
#include "admin_tools/qtgui/src/widgets/testing/window_snapshot.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/testing/window_clicks.h"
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

// Something for every tab to show: a scan of a folder holding a plain file
// and the test threat (the product counts it, names the threat among the
// top ones and logs it as a warning).
bool ScanAThreat(const QTemporaryDir& folder) {
  QFile plain(folder.filePath(QStringLiteral("plain.txt")));
  QFile threat(folder.filePath(QStringLiteral("threat.com")));
  if (!plain.open(QIODevice::WriteOnly) || plain.write("plain file\n") < 0 || !threat.open(QIODevice::WriteOnly) ||
      threat.write("HALVGARD-TEST-THREAT\n") < 0)
    return false;
  plain.close();
  threat.close();
  VigilManager::ScanStat stats;
  QString error;
  return VigilManager::scanFiles({QFile::encodeName(folder.path()).toStdString()}, stats, error) &&
         stats.ThreatsFound == 1;
}

// The first line where `now` differs from `before`, or empty.
QString FirstChange(const QStringList& before, const QStringList& now) {
  for (qsizetype i = 0; i < std::max(before.size(), now.size()); ++i) {
    const QString was = i < before.size() ? before[i] : QStringLiteral("(none)");
    const QString is = i < now.size() ? now[i] : QStringLiteral("(none)");
    if (was != is) return QStringLiteral("\"%1\" became \"%2\"").arg(was, is);
  }
  return {};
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
  QTemporaryDir scanned;
  if (!MakeProtected() || !scanned.isValid() || !ScanAThreat(scanned)) {
    Say(QStringLiteral("failed: the product could not be made protected with a threat found"));
    return 1;
  }

  DashBoard::Options options;
  options.trayAvailable = [] { return false; };
  options.waitASecond = [] {};
  DashBoard board(options);  // shown: no tray
  const QString protectedText = QStringLiteral("Your computer is protected");
  // What the clicking thread needs to know of the window, kept by this one.
  hang_trial::WindowState state;
  state.tab.store(board.tabWidget->currentIndex());
  QObject::connect(board.tabWidget, &QTabWidget::currentChanged, [&state](int index) { state.tab.store(index); });
  const auto watchBox = [&state] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    const QAbstractButton* ok = box != nullptr && box->isVisible() ? box->button(QMessageBox::Ok) : nullptr;
    if (ok == nullptr) {
      state.box.store(false);
      return;
    }
    const QPoint at = ok->mapToGlobal(ok->rect().center());
    state.okX.store(at.x());
    state.okY.store(at.y());
    state.box.store(true);
  };

  enum class Phase { Starting, Clicking, Resumed, Done } phase = Phase::Starting;
  std::atomic<bool> clicked{false};
  hang_trial::Answers answers;
  std::thread clicker;
  QString stoppedStatus;
  QStringList before;
  QStringList failures;
  QDeadlineTimer deadline(kStartDeadline);
  QElapsedTimer resumed;

  QTimer watch;
  QObject::connect(&watch, &QTimer::timeout, [&] {
    watchBox();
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
        // Every tab once, so that each shows what it read.
        for (int tab : {1, 2, 0}) board.tabWidget->setCurrentIndex(tab);
        board.grab().save(shots.filePath(QStringLiteral("protected.png")));
        before = qtgui_testing::WindowSnapshot(board);
        hang_trial::Targets targets;
        QTabBar* bar = board.tabWidget->tabBar();
        for (int tab : {0, 1, 2}) {
          const QPoint at = bar->mapToGlobal(bar->tabRect(tab).center());
          targets.tabs[tab] = {at.x(), at.y()};
        }
        const QWidget* frames[] = {board.avTab->checkCompFrame, board.avTab->checkSelectedFrame,
                                   board.avTab->updateBasesFrame};
        for (int frame : {0, 1, 2}) {
          // Below the frame's texts, clear of their links.
          const QPoint at = frames[frame]->mapToGlobal(QPoint(frames[frame]->width() / 2, frames[frame]->height() - 6));
          targets.frames[frame] = {at.x(), at.y()};
        }
        const QWidget* page = board.tabWidget->currentWidget();
        const QRect area = QRect(page->mapToGlobal(QPoint(0, 0)), page->size()).adjusted(40, 40, -40, -40);
        targets.page = {area.x(), area.y(), area.width(), area.height()};
        targets.window = static_cast<unsigned long>(board.winId());
        ::kill(product, SIGSTOP);
        phase = Phase::Clicking;
        clicker = std::thread([&clicked, &answers, &state, targets] {
          answers = hang_trial::ClickAround(targets, state);
          clicked.store(true);
        });
        return;
      }
      case Phase::Clicking: {
        if (stoppedStatus.isEmpty() && board.avStateLabel->text() != protectedText) {
          stoppedStatus = board.avStateLabel->text();
          board.grab().save(shots.filePath(QStringLiteral("not_answering.png")));
        }
        if (!clicked.load()) return;
        clicker.join();
        const QString change = FirstChange(before, qtgui_testing::WindowSnapshot(board));
        if (!change.isEmpty()) failures << QStringLiteral("with the product stopped, ") + change;
        ::kill(product, SIGCONT);
        resumed.start();
        deadline.setRemainingTime(kBackDeadline);
        phase = Phase::Resumed;
        return;
      }
      case Phase::Resumed: {
        const bool back = board.avStateLabel->text() == protectedText;
        if (!back && !deadline.hasExpired()) return;
        board.grab().save(shots.filePath(QStringLiteral("protected_again.png")));
        std::vector<long> times;
        for (std::size_t n = 0; n < answers.clicks.size(); ++n) {
          Say(QStringLiteral("click %1 %2 %3")
                  .arg(n + 1)
                  .arg(QString::fromStdString(answers.clicks[n].target).replace(' ', QString()))
                  .arg(answers.clicks[n].ms));
          times.push_back(answers.clicks[n].ms);
        }
        Say(QStringLiteral("status while stopped: ") + stoppedStatus);
        Say(QStringLiteral("clicks: %1, median %2, worst %3").arg(times.size()).arg(Median(times)).arg(Worst(times)));
        Say(QStringLiteral("pings: %1, worst %2").arg(answers.pings.size()).arg(Worst(answers.pings)));
        if (!answers.failure.empty()) failures << QString::fromStdString(answers.failure);
        if (back) {
          Say(QStringLiteral("protected again after: %1").arg(resumed.elapsed()));
          const QString change = FirstChange(before, qtgui_testing::WindowSnapshot(board));
          if (!change.isEmpty()) failures << QStringLiteral("once the product answered again, ") + change;
        } else {
          failures << QStringLiteral("%1 ms after the product resumed, the window read \"%2\"")
                          .arg(kBackDeadline)
                          .arg(board.avStateLabel->text());
        }
        for (const QString& failure : failures) Say(QStringLiteral("failed: ") + failure);
        phase = Phase::Done;
        QCoreApplication::exit(failures.isEmpty() ? 0 : 1);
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
