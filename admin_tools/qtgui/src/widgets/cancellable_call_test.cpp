// A long operation on its own thread: the window goes on handling events
// while it runs (its box appears and its cancel button works), the cancel
// reaches the operation as its flag and its service calls as long ones,
// the window's own service calls spare the services from before the thread
// starts until it is joined, and a quitting application ends the work.
#include "admin_tools/qtgui/src/widgets/cancellable_call.h"

#include <atomic>
#include <chrono>
#include <thread>

#include <QProgressDialog>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "admin_tools/qtgui/src/vigil_manager.h"

class CancellableCallTest : public QObject {
  Q_OBJECT

 private slots:
  // Only the box's button ends this work: the GUI thread must be drawing
  // and handling input for the test to finish at all.
  void theBoxCancelsTheWork() {
    QWidget window;
    window.show();
    QString shownText;
    QTimer press;
    press.setInterval(10);
    connect(&press, &QTimer::timeout, [&] {
      for (auto* box : window.findChildren<QProgressDialog*>()) {
        if (!box->isVisible()) continue;
        shownText = box->labelText();
        if (auto* button = box->findChild<QPushButton*>()) button->click();
      }
    });
    press.start();
    bool cancelled = false;
    bool sawFlag = false;
    const bool result = runCancellable(
        &window, "Saving…", "Cancel",
        [&](const std::atomic<bool>& cancel) {
          while (!cancel.load()) std::this_thread::yield();
          sawFlag = true;
          return false;
        },
        &cancelled);
    QVERIFY(!result);
    QVERIFY(cancelled);
    QVERIFY(sawFlag);
    QCOMPARE(shownText, QString("Saving…"));
  }

  void theWorksResultAndTheLongOperation() {
    QVERIFY(!VigilManager::longOperationRunning());
    bool running = false;
    bool cancelled = true;
    const bool result = runCancellable(
        nullptr, "Working", "Cancel",
        [&](const std::atomic<bool>& cancel) {
          running = VigilManager::longOperationRunning();
          return !cancel.load();
        },
        &cancelled);
    QVERIFY(result);
    QVERIFY(running);
    QVERIFY(!cancelled);
    QVERIFY(!VigilManager::longOperationRunning());
  }

  // The work's service calls are long ones, with the box's flag.
  void theWorksCallsAreLongOnes() {
    bool patient = false;
    runCancellable(nullptr, "Working", "Cancel", [&](const std::atomic<bool>&) {
      patient = VigilManager::CallWait().patient();
      return true;
    });
    QVERIFY(patient);
    QVERIFY(!VigilManager::CallWait().patient());
  }

  // An application that quits while the work runs (a termination signal
  // ends every loop of the thread): the work is given up, not waited out.
  // Last: the application stays quitting.
  void quittingGivesTheWorkUp() {
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    bool cancelled = false;
    const bool result = runCancellable(
        nullptr, "Working", "Cancel",
        [](const std::atomic<bool>& cancel) {
          const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
          while (!cancel.load() && std::chrono::steady_clock::now() < limit) std::this_thread::yield();
          return !cancel.load();
        },
        &cancelled);
    QVERIFY(cancelled);
    QVERIFY(!result);
  }
};

QTEST_MAIN(CancellableCallTest)
#include "cancellable_call_test.moc"
