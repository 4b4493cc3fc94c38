// The main window against the stand-in product in-process, laid out as the
// installed product: the status and its order of precedence, the tray and
// the window's life without one, the threats of a run in the event log, and
// a refresh that gives way to an open file dialog.
#include "admin_tools/qtgui/src/widgets/dashboard.h"

#include <chrono>
#include <memory>

#include <QCloseEvent>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>

#include "admin_tools/admin_facade/testing/silent_service.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/widgets/log_tab.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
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
  }
  void init() {
    product_ = qtgui_testing::FreshProduct(true);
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

  // The status ball is one picture drawn through two frames: down the column
  // through its middle, the ball's colour makes one run, not one per frame.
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
