// The start-up: the single-instance lock, the plugin variables of a set-id
// run, the scan form, and the interactive form ended by a termination signal.
#include "admin_tools/qtgui/src/widgets/qtgui_application.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <memory>

#include <QFile>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

#include "admin_tools/admin_facade/admin_facade.h"
#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/testing/debug_lines.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

class QtguiApplicationTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
  }

  // One holder at a time; a link in the lock's place is not followed; the
  // file goes with the holder, and only the file it locked.
  void theLock() {
    const QString path = folder_.filePath("halvgard.lock.7");
    {
      startup::InstanceLock first(path);
      QCOMPARE(first.outcome(), startup::InstanceLock::Locked);
      qtgui_testing::DebugLines debug;
      startup::InstanceLock second(path);
      QCOMPARE(second.outcome(), startup::InstanceLock::Busy);
      QCOMPARE(debug.lines(), QStringList{"Failed to lock file " + path + ": Resource temporarily unavailable"});
    }
    QVERIFY(!QFile::exists(path));

    // A name that is not the user's own file keeps nobody from starting:
    // the client runs without the lock and leaves the name as it found it.
    const QString target = folder_.filePath("target");
    QFile(target).open(QIODevice::WriteOnly);
    QVERIFY(QFile::link(target, path));
    {
      qtgui_testing::DebugLines debug;
      startup::InstanceLock linked(path);
      QCOMPARE(linked.outcome(), startup::InstanceLock::Unlocked);
      QCOMPARE(debug.lines(), QStringList{"Failed to lock file " + path + ": it is not the user's own file"});
    }
    QVERIFY(QFileInfo(path).isSymLink());
    QFile::remove(path);
    // The user's own file, but not private or with another name: another
    // user may hold it (a hard link made to a file of the user's that
    // anyone may open), so it is not this user's lock.
    const QByteArray name = QFile::encodeName(path), other = QFile::encodeName(target);
    const struct {
      mode_t mode;
      bool linked;
    } notPrivate[] = {{0666, true}, {0600, true}, {0644, false}, {0660, false}};
    for (const auto& c : notPrivate) {
      QFile::remove(target);
      QFile(target).open(QIODevice::WriteOnly);
      QCOMPARE(::chmod(other.constData(), c.mode), 0);
      QCOMPARE(c.linked ? ::link(other.constData(), name.constData())
                        : ::rename(other.constData(), name.constData()),
               0);
      {
        qtgui_testing::DebugLines debug;
        startup::InstanceLock shared(path);
        QCOMPARE(shared.outcome(), startup::InstanceLock::Unlocked);
        QCOMPARE(debug.lines(), QStringList{"Failed to lock file " + path + ": it is not the user's own file"});
      }
      struct stat st;
      QCOMPARE(::lstat(name.constData(), &st), 0);
      QCOMPARE(st.st_mode & 07777, c.mode);
      QFile::remove(path);
    }
    // A private file of the user's, left by a client that crashed, is
    // reused; one made now is private whatever the umask.
    const mode_t mask = ::umask(0277);
    {
      startup::InstanceLock made(path);
      QCOMPARE(made.outcome(), startup::InstanceLock::Locked);
      struct stat st;
      QCOMPARE(::lstat(name.constData(), &st), 0);
      QCOMPARE(st.st_mode & 07777, mode_t(0600));
      made.removeFile();
    }
    ::umask(mask);
    QFile(path).open(QIODevice::WriteOnly);
    QCOMPARE(::chmod(name.constData(), 0600), 0);
    {
      startup::InstanceLock left(path);
      QCOMPARE(left.outcome(), startup::InstanceLock::Locked);
    }
    QVERIFY(!QFile::exists(path));
    if (::geteuid() == 0) {
      QFile(path).open(QIODevice::WriteOnly);
      QCOMPARE(::chown(QFile::encodeName(path).constData(), 65534, 65534), 0);
      {
        startup::InstanceLock others(path);
        QCOMPARE(others.outcome(), startup::InstanceLock::Unlocked);
      }
      QVERIFY(QFile::exists(path));
      QFile::remove(path);
    }

    {
      startup::InstanceLock held(path);
      QVERIFY(QFile::remove(path));
      QFile(path).open(QIODevice::WriteOnly);  // another file under the name
    }
    QVERIFY(QFile::exists(path));
    QFile::remove(path);

    qtgui_testing::DebugLines debug;
    startup::InstanceLock nowhere(folder_.filePath("missing/halvgard.lock.0"));
    QCOMPARE(nowhere.outcome(), startup::InstanceLock::Unlocked);
    startup::InstanceLock none{QString()};
    QCOMPARE(none.outcome(), startup::InstanceLock::Unlocked);
    QCOMPARE(debug.lines().size(), 2);
  }

  void scanForm() {
    admin_facade_testing::StandinProduct product;
    Vigil::AdminFacade::get()->resetClients();
    {
      qtgui_testing::MessageBoxes boxes;
      QCOMPARE(QtguiApplication::scanFiles({folder_.filePath("none"), folder_.filePath("none2")}), 0);
      QCOMPARE(boxes.seen, QStringList{"Nothing to scan: No files found to scan\n" + folder_.filePath("none") +
                                       ": No such file or directory\n" + folder_.filePath("none2") +
                                       ": No such file or directory"});
    }
    const QString file = folder_.filePath("scanned.txt");
    QFile(file).open(QIODevice::WriteOnly);
    // A folder is scanned as a file is (here the one that holds the file).
    // The scan runs behind its cancellable box first: the results dialog
    // comes once it is done.
    for (const QString& name : {file, folder_.path()}) {
      QString caption;
      QTimer watch;
      QObject::connect(&watch, &QTimer::timeout, [&caption, &watch] {
        auto* dialog = qobject_cast<ScanResultsDialog*>(QApplication::activeModalWidget());
        if (!dialog) return;
        watch.stop();
        caption = dialog->resultsLabel->text();
        dialog->accept();
      });
      watch.start(10);
      QCOMPARE(QtguiApplication::scanFiles({name}), 0);
      QVERIFY2(caption.startsWith("Scan results for "), qPrintable(name + ": " + caption));
    }
    QCOMPARE(product.bl->Scans().ScanRequests().back().Files,
             std::vector<std::string>{QFile::encodeName(QFileInfo(folder_.path()).canonicalFilePath()).toStdString()});

    ::unlink((product.folder / "1415").c_str());
    Vigil::AdminFacade::get()->resetClients();  // the product is found again: no more
    qtgui_testing::MessageBoxes boxes;
    QCOMPARE(QtguiApplication::scanFiles({file}), 1);
    QCOMPARE(boxes.seen.size(), 1);
    QVERIFY(boxes.seen.front().startsWith("Scan error: Selected files scan failed: "));
  }

  // A file the user may not read is left out as a missing one is: the same
  // debug line, and with nothing left the "Nothing to scan" box and 0. Root
  // reads everything, so as root the test takes another real user id for
  // the check (access() asks with the real ids).
  void unreadableFilesAreLeftOut() {
    const QString secret = folder_.filePath("secret.txt");
    {
      QFile file(secret);
      QVERIFY(file.open(QIODevice::WriteOnly));
      file.write("x");
    }
    QVERIFY(QFile::setPermissions(secret, QFile::WriteOwner));
    struct RealUser {
      bool changed = ::geteuid() == 0 && ::setresuid(65534, -1, -1) == 0;
      ~RealUser() {
        if (changed && ::setresuid(0, -1, -1) != 0) qFatal("the real user id stays changed");
      }
    } user;
    QVERIFY(::access(QFile::encodeName(secret).constData(), R_OK) != 0);
    qtgui_testing::DebugLines debug;
    qtgui_testing::MessageBoxes boxes;
    QCOMPARE(QtguiApplication::scanFiles({secret}), 0);
    QCOMPARE(boxes.seen, QStringList{"Nothing to scan: No files found to scan\n" + secret + ": Permission denied"});
    // (The offscreen platform adds warnings of its own about the box.)
    const QStringList lines = debug.lines();
    QVERIFY2(lines.contains("Invalid file path '" + secret + "' - exluded from scan list"), qPrintable(lines.join('\n')));
    QVERIFY2(lines.contains("No files found to scan"), qPrintable(lines.join('\n')));
  }

  // The interactive form: a second client on the display is told and ends
  // with 0; a termination signal ends the first with 0 and its lock file.
  void interactiveForm() {
    QTemporaryDir locks;
    QtguiApplication::setLockFolder(locks.path());
    DashBoard::Options options;
    options.trayAvailable = [] { return false; };
    options.waitASecond = [] {};
    QtguiApplication::setDashBoardOptions(options);
    ::setenv("DISPLAY", ":42", 1);
    const QString path = locks.filePath("halvgard.lock.42");
    {
      startup::InstanceLock other(path);
      qtgui_testing::MessageBoxes boxes;
      QCOMPARE(QtguiApplication::exec(), 0);
      QCOMPARE(boxes.seen, QStringList{"Info: Brimvault Sentinel already running"});
    }
    bool locked = false;
    QTimer::singleShot(100, [&] {
      locked = QFile::exists(path);
      ::kill(::getpid(), SIGTERM);
    });
    QCOMPARE(QtguiApplication::exec(), 0);
    QVERIFY(locked);
    QVERIFY(!QFile::exists(path));
  }

 private:
  qtgui_testing::ProgramFolder folder_;
};

QTEST_MAIN(QtguiApplicationTest)
#include "qtgui_application_test.moc"
