// The main window against the stand-in product in-process, laid out as the
// installed product: the status and its order of precedence, the tray and
// the window's life without one, the threats of a run in the event log, and
// a refresh that gives way to an open file dialog.
#include "admin_tools/qtgui/src/widgets/dashboard.h"

#include <chrono>
#include <ctime>
#include <memory>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "admin_tools/admin_facade/testing/silent_service.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/widgets/log_tab.h"
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "admin_tools/qtgui/src/widgets/testing/window_snapshot.h"
#include "event_storage/src/stored_events.h"
#include "libnet/testing/request_deadline.h"

using TS = Loom::Settings::TaskState;

namespace {

QString Colour(const QWidget* frame) {
  for (const char* word : {"red", "yellow", "green"})
    if (frame->styleSheet().contains(word)) return word;
  return "none";
}

// Answers the next message box with the button `button` and keeps its text.
void Answer(QMessageBox::StandardButton button, QString* text) {
  QTimer::singleShot(0, [button, text] {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box) qFatal("no message box");
    *text = box->windowTitle() + ": " + box->text();
    box->button(button)->click();
  });
}

}  // namespace

class DashBoardTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
    utils::setScheduleCalls({&VigilManager::getTaskSchedule, &VigilManager::scheduleQuery});  // as the program
  }
  void init() {
    product_ = qtgui_testing::FreshProduct(true);
    VigilManager::probeServices();  // answering, whatever a test before left
    QVERIFY(qtgui_testing::MakeProtected(*product_, oasRun_));
    Vigil::Settings::QuarantineSettings quarantine;
    product_->model->GetSettings(2, quarantine);
    QVERIFY(quarantine.QuarantineSoftSizeLimit > 0);
  }
  void cleanup() { product_.reset(); }

  // The first row that holds decides the status.
  void status_data() {
    QTest::addColumn<bool>("installed");
    QTest::addColumn<long long>("basesDate");
    QTest::addColumn<int>("bases");
    QTest::addColumn<int>("oas");  // 3 running, 5 suspended, 1 stopped
    QTest::addColumn<bool>("quarantineFull");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("colour");
    using B = Loom::Update::AVBasesState;
    QTest::newRow("protected") << true << 1LL << int(B::UpToDate) << 3 << false << "Your computer is protected"
                               << "green";
    QTest::newRow("not started") << false << 1LL << int(B::UpToDate) << 3 << false << "Anti-Virus is not started"
                                 << "red";
    QTest::newRow("no bases") << true << 0LL << int(B::UpToDate) << 3 << false
                              << "Anti-Virus bases are not installed" << "red";
    QTest::newRow("suspended beats outdated") << true << 1LL << int(B::Outdated) << 5 << true
                                              << "OAS task is suspended" << "red";
    QTest::newRow("on-access stopped") << true << 1LL << int(B::UpToDate) << 1 << false
                                       << "OAS task is not started" << "red";
    QTest::newRow("archaic") << true << 1LL << int(B::Archaic) << 3 << true
                             << "Anti-Virus bases are totally out of date" << "red";
    QTest::newRow("outdated beats the quarantine") << true << 1LL << int(B::Outdated) << 3 << true
                                                   << "Anti-Virus bases are out of date" << "yellow";
    QTest::newRow("quarantine full") << true << 1LL << int(B::UpToDate) << 3 << true
                                     << "Insufficient free space in quarantine" << "yellow";
  }
  void status() {
    QFETCH(bool, installed);
    QFETCH(long long, basesDate);
    QFETCH(int, bases);
    QFETCH(int, oas);
    QFETCH(bool, quarantineFull);
    QFETCH(QString, text);
    QFETCH(QString, colour);
    auto replies = product_->statistics->Get();
    if (!installed) replies.info.AVProductInstallationDate = 0;
    replies.update.CurrentAVBasesDate = basesDate;
    replies.update.CurrentBasesState = Loom::Update::AVBasesState::Type(bases);
    product_->statistics->Set(replies);
    if (oas == 5) QVERIFY(product_->model->Suspend(oasRun_).IsOk());
    if (oas == 1) QVERIFY(product_->model->Stop(oasRun_).IsOk());
    if (quarantineFull) {
      Vigil::Settings::QuarantineSettings quarantine;
      product_->model->GetSettings(2, quarantine);
      quarantine.QuarantineSoftSizeLimit = 0;  // any use is over it
      product_->model->SetSettings(2, quarantine);
    }
    DashBoard board(NoTrayNoWait());
    board.tabWidget->setCurrentIndex(1);
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), text);
    QCOMPARE(Colour(board.bubbleFrameTop), colour);
    QCOMPARE(Colour(board.bubbleFrameBottom), colour);
    QCOMPARE(board.tabWidget->isEnabled(), installed);
    QCOMPARE(board.tabWidget->currentIndex(), installed ? 1 : 0);
    board.hide();
  }

  // A product that takes connections and never answers: one refresh waits
  // one call's bound, says so in red, keeps the tabs usable with what they
  // showed, and asks nothing more on a tab change; the probe finds the
  // product once it answers again and the window shows its state.
  void aServiceThatDoesNotAnswer() {
    DashBoard board(NoTrayNoWait());
    board.refresh(true);
    QCOMPARE(board.avStateLabel->text(), QString("Your computer is protected"));
    const int rows = board.avTab->taskTree->topLevelItemCount();

    auto listener = std::make_unique<admin_facade_testing::SilentService>(product_->folder / "silent.sock");
    const std::string silent = listener->path();
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(100));
    product_->supervisor.SetBLAddress(silent);
    Vigil::AdminFacade::get()->resetClients();  // as after a restart of the product
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), QString("Anti-Virus service does not answer"));
    QCOMPARE(Colour(board.bubbleFrameTop), QString("red"));
    QVERIFY(board.tabWidget->isEnabled());
    QCOMPARE(board.avTab->taskTree->topLevelItemCount(), rows);
    QVERIFY(board.probeTimer().isActive());

    const int discoveries = product_->supervisor.BLAddressRequests();
    board.tabWidget->setCurrentIndex(1);
    board.tabWidget->setCurrentIndex(0);
    QCOMPARE(product_->supervisor.BLAddressRequests(), discoveries);
    QCOMPARE(board.avStateLabel->text(), QString("Anti-Virus service does not answer"));

    product_->supervisor.SetBLAddress(product_->folder / "bl");
    listener.reset();
    QTRY_COMPARE_WITH_TIMEOUT(board.avStateLabel->text(), QString("Your computer is protected"), 20000);
    QCOMPARE(Colour(board.bubbleFrameTop), QString("green"));
    QVERIFY(!board.probeTimer().isActive());
    board.hide();
  }

  // Every way a window reads the services, taken while they do not answer:
  // first as the read that finds them silent (one call's bound), then again
  // (the silence skips it). Nothing it shows is changed, disabled or
  // emptied by either, and once the product answers again the window shows
  // it as before, without a restart.
  void everyRefreshPathWhileTheServiceDoesNotAnswer_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QStringList>("boxes");  // the error boxes the two takes show
    const QStringList none;
    QTest::newRow("the timer") << "timer" << none;
    QTest::newRow("a tab change") << "tabs" << none;
    QTest::newRow("the protection tab's reload") << "protection reload" << none;
    QTest::newRow("the statistics tab's reload") << "statistics reload" << none;
    QTest::newRow("the event log's reload") << "log reload" << none;
    QTest::newRow("the event log's page size") << "log page size" << none;
    QTest::newRow("the entire system scan's frame")
        << "full scan frame" << QStringList(2, "Error: Couldn't get ODS task");
    QTest::newRow("the selected files scan's frame")
        << "custom scan frame" << QStringList(2, "Error: Couldn't get ODS task");
    QTest::newRow("the bases update's frame")
        << "update frame" << QStringList(2, "Error: Couldn't get update task");
    QTest::newRow("the restart-scan dialog's close")
        << "restart dialog" << QStringList{"Error: Couldn't resume ODS task", "Error: Couldn't get ODS task"};
    QTest::newRow("the about box") << "about" << none;
  }
  void everyRefreshPathWhileTheServiceDoesNotAnswer() {
    QFETCH(QString, path);
    QFETCH(QStringList, boxes);
    // Something to lose on every tab: a listed task, counters and a threat,
    // a stored warning.
    Vigil::Settings::Schedule::ScheduleSettings atStart;
    atStart.RuleType = Vigil::Settings::Schedule::StartRuleType::PS;
    product_->model->SetSchedule(9, atStart);
    auto replies = product_->statistics->Get();
    replies.product.ScannedObjects = 41;
    replies.product.ThreatsFound = 1;
    auto threat = std::make_shared<Vigil::Statistics::AVVirusesStatistics>();
    threat->VirusName = L"Test.Threat";
    threat->InfectedObjects = 1;
    replies.top.StatisticsArray = {threat};
    product_->statistics->Set(replies);
    namespace ES = Vigil::EventStorage;
    product_->events->Append(ES::NothingToUpdateEvent(ES::NothingToUpdateEventBox(
        ES::Metadata(1700000000, 6, 1006, ES::Metadata::TaskClass(11), L"Update", ES::Severity::Warning),
        Loom::Events::Settings::NothingToUpdateEventData())));

    // The restart-scan dialog asks for a suspended scan; the product stops
    // answering while it is open.
    unsigned long long run = 0;
    if (path == "restart dialog")
      QVERIFY(product_->model->Start(9, run).IsOk() && product_->model->Suspend(run).IsOk());

    DashBoard board(NoTrayNoWait());
    for (int tab : {1, 2, 0}) board.tabWidget->setCurrentIndex(tab);
    QCOMPARE(board.avStateLabel->text(), QString("Your computer is protected"));
    const QStringList before = qtgui_testing::WindowSnapshot(board);
    QVERIFY2(before.join('\n').contains("tasks: Entire system scan") && before.join('\n').contains("Test.Threat 1") &&
                 board.logTab->logTree->rowCount() == 1,
             qPrintable(before.join('\n')));

    std::unique_ptr<admin_facade_testing::SilentService> listener;
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(100));
    const auto goSilent = [&] {
      listener = std::make_unique<admin_facade_testing::SilentService>(product_->folder / "silent.sock");
      product_->supervisor.SetBLAddress(listener->path());
      Vigil::AdminFacade::get()->resetClients();  // as after a restart of the product
    };
    if (path != "restart dialog") goSilent();
    qtgui_testing::MessageBoxes seen;
    for (int take = 0; take < 2; ++take) {
      if (path == "restart dialog") {
        if (take == 0)
          QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<RestartScanDialog*>(QApplication::activeModalWidget());
            if (!dialog) qFatal("no restart-scan dialog");
            goSilent();
            dialog->done(RestartScanDialog::kResume);
          });
        board.avTab->checkCompFrame->click();
      } else if (path == "timer") {
        board.refresh(false);
      } else if (path == "tabs") {
        for (int tab : {1, 2, 0}) board.tabWidget->setCurrentIndex(tab);
      } else if (path == "protection reload") {
        board.avTab->refresh();
      } else if (path == "statistics reload") {
        board.statTab->refresh();
      } else if (path == "log reload") {
        emit board.logTab->logTree->refresh();
      } else if (path == "log page size") {
        board.tabWidget->setCurrentIndex(2);
        board.logTab->recordsPerPage->setCurrentIndex(1 - take);
        board.tabWidget->setCurrentIndex(0);
      } else if (path == "full scan frame") {
        board.avTab->checkCompFrame->click();
      } else if (path == "custom scan frame") {
        board.avTab->checkSelectedFrame->click();
      } else if (path == "update frame") {
        board.avTab->updateBasesFrame->click();
      } else if (path == "about") {
        QTimer::singleShot(0, [] {
          if (QWidget* about = QApplication::activeModalWidget()) about->close();
        });
        board.iconActionHandler(TrayIcon::ShowAbout);
      }
      QVERIFY(!VigilManager::servicesAnswering());
    }
    QCOMPARE(seen.seen, boxes);
    QCOMPARE(board.productInfo().AVProductInstallationDate, 1700000000LL);
    QCOMPARE(qtgui_testing::WindowSnapshot(board), before);
    board.refresh(false);  // the timer's next tick
    QCOMPARE(board.avStateLabel->text(), QString("Anti-Virus service does not answer"));

    product_->supervisor.SetBLAddress(product_->folder / "bl");
    listener.reset();
    QTRY_COMPARE_WITH_TIMEOUT(board.avStateLabel->text(), QString("Your computer is protected"), 20000);
    QCOMPARE(qtgui_testing::WindowSnapshot(board), before);
    board.hide();
  }

  // The status ball is one picture drawn through two frames: down the column
  // through its middle, the ball's colour makes one run, not one per frame.
  // Statistics the product could not store some counts in hide the state of
  // the bases: the status says that the statistics are incomplete, in
  // yellow, in place of the bases' rows, the rows before them still first;
  // the tabs are enabled and no probe runs: the services answer. Dropped,
  // they are whole again.
  void incompleteStatistics() {
    // The bases as the statistics count them, not as scripted: a drop ends
    // the script.
    (*Vigil::AdminFacade::get()->getStatClient())->DropStatistics();
    auto replies = product_->statistics->Get();
    replies.info.AVProductInstallationDate = 1700000000;
    product_->statistics->Set(replies);
    product_->ledger->RecordUpdate(std::time(nullptr) - 60, 6, 50, Loom::Settings::TaskStateReason::Completion);
    DashBoard board(NoTrayNoWait());
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), QString("Your computer is protected"));

    product_->LoseACount();
    board.tabWidget->setCurrentIndex(1);
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), QString("The statistics are incomplete"));
    QCOMPARE(Colour(board.bubbleFrameTop), QString("yellow"));
    QCOMPARE(Colour(board.bubbleFrameBottom), QString("yellow"));
    QVERIFY(board.tabWidget->isEnabled());
    QCOMPARE(board.tabWidget->currentIndex(), 1);
    QVERIFY(board.statTab->incompleteLabel->isVisibleTo(&board));
    QVERIFY(!board.probeTimer().isActive());

    QVERIFY(product_->model->Suspend(oasRun_).IsOk());
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), QString("OAS task is suspended"));
    QVERIFY(product_->model->Resume(oasRun_).IsOk());

    product_->ledger->Drop();
    product_->ledger->RecordUpdate(std::time(nullptr) - 60, 6, 51, Loom::Settings::TaskStateReason::Completion);
    board.refresh(false);
    QCOMPARE(board.avStateLabel->text(), QString("Your computer is protected"));
    QVERIFY(!board.statTab->incompleteLabel->isVisibleTo(&board));
    board.hide();
  }

  void oneBallThroughBothFrames() {
    DashBoard board(NoTrayNoWait());
    board.refresh(false);
    QCOMPARE(Colour(board.bubbleFrameTop), QString("green"));
    const QImage shot = board.grab().toImage();
    const int x = board.bubbleFrameTop->geometry().center().x();
    const int bottom = board.bubbleFrameBottom->mapTo(&board, QPoint(0, board.bubbleFrameBottom->height())).y();
    int runs = 0, ballRows = 0;
    bool inBall = false;
    for (int y = 0; y < bottom; ++y) {
      const QColor c = shot.pixelColor(x, y);
      const bool ball = c.green() > 120 && c.green() > c.red() + 50 && c.green() > c.blue() + 50;
      if (ball && !inBall) ++runs;
      ballRows += ball;
      inBall = ball;
    }
    QCOMPARE(runs, 1);
    QVERIFY2(ballRows > 40, qPrintable(QString("the ball is %1 rows high").arg(ballRows)));
    board.hide();
  }

  // Without a tray after 30 tries the window shows, and closing it asks.
  void withoutATray() {
    int waits = 0;
    DashBoard::Options options;
    options.trayAvailable = [] { return false; };
    options.waitASecond = [&waits] { ++waits; };
    DashBoard board(options);
    QCOMPARE(waits, 30);
    QVERIFY(board.trayIcon() == nullptr);
    QVERIFY(board.isVisible());
    QVERIFY(board.refreshTimer().isActive());
    QCOMPARE(board.size(), QSize(780, 570));
    QCOMPARE(board.windowTitle(), "Brimvault Sentinel");
    QCOMPARE(board.avStateLabel->text(), "Your computer is protected");

    QString asked;
    Answer(QMessageBox::No, &asked);
    board.close();
    QCOMPARE(asked, "Brimvault Sentinel is about to close: No system tray found. Closing this window will "
                    "exit application. Do you want to quit?");
    QVERIFY(board.isVisible());
    Answer(QMessageBox::Yes, &asked);
    QVERIFY(board.close());
    QVERIFY(!board.isVisible());
  }

  // With a tray the window starts hidden; the tray's double click toggles
  // it, and the refresh runs only while it shows.
  void withATray() {
    int waits = 0;
    DashBoard::Options options;
    options.trayAvailable = [&waits] { return waits >= 2; };
    options.waitASecond = [&waits] { ++waits; };
    options.tray.getTaskList = &VigilManager::getTaskList;
    DashBoard board(options);
    QCOMPARE(waits, 2);
    QVERIFY(board.trayIcon() != nullptr);
    QVERIFY(!board.isVisible());
    const std::size_t before = product_->Received();
    emit board.trayIcon()->iconAction(TrayIcon::ToggleWindow);
    QVERIFY(board.isVisible());
    QVERIFY(board.refreshTimer().isActive());
    QVERIFY(product_->Received() > before);  // shown: refreshed at once
    emit board.trayIcon()->iconAction(TrayIcon::ToggleWindow);
    QVERIFY(!board.isVisible());
    QVERIFY(!board.refreshTimer().isActive());
    board.close();  // with a tray: only hides, asks nothing
  }

  // A run's threats: the event log with the run's detections, its filter
  // dropped when another tab is chosen.
  void threatsOfARun() {
    DashBoard board(NoTrayNoWait());
    board.showTaskThreats(1042);
    QCOMPARE(board.tabWidget->currentIndex(), 2);
    QCOMPARE(board.logTab->effectiveFilter(),
             "( (RuntimeTaskId == i'1042') and ((ObjectID == i'3') or (ObjectID == i'11')) )");
    board.tabWidget->setCurrentIndex(0);
    QVERIFY(!board.logTab->effectiveFilter().contains("RuntimeTaskId"));
    board.hide();
  }

  // While this thread holds the privilege lock (a file dialog is open) a
  // refresh asks nothing and changes nothing.
  void aRefreshGivesWayToAFileDialog() {
    DashBoard board(NoTrayNoWait());
    QCOMPARE(board.avStateLabel->text(), "Your computer is protected");
    const std::size_t before = product_->Received();
    {
      GetPrivilegesGuard::Locker dialogOpen;
      board.refresh(true);
    }
    QCOMPARE(product_->Received(), before);
    QCOMPARE(board.avStateLabel->text(), "Your computer is protected");
    QVERIFY(board.tabWidget->isEnabled());
    board.hide();
  }

 private:
  static DashBoard::Options NoTrayNoWait() {
    DashBoard::Options options;
    options.trayAvailable = [] { return false; };
    options.waitASecond = [] {};
    return options;
  }

  qtgui_testing::ProgramFolder folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
  unsigned long long oasRun_ = 0;
};

QTEST_MAIN(DashBoardTest)
#include "dashboard_test.moc"
