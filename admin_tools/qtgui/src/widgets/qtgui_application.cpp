#include "admin_tools/qtgui/src/widgets/qtgui_application.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <string>
#include <vector>

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMessageBox>
#include <QSessionManager>
#include <QSocketNotifier>

#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/cancellable_call.h"
#include "admin_tools/qtgui/src/widgets/qtgui_style.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/startup/command_line.h"
#include "admin_tools/qtgui/startup/lock_file_suffix.h"
#include "admin_tools/qtgui/startup/lock_place.h"
#include "admin_tools/qtgui/startup/set_id_run.h"
#include "common_files/exception.h"
#include "common_files/folder.h"
#include "common_files/ipc_mutex.h"

namespace startup {

QString lockFilePath(const QString& folder) {
  const std::optional<std::string> suffix = lockFileSuffix(std::getenv("DISPLAY"));
  if (!suffix) return QString();
  if (folder.isEmpty())
    return QString::fromStdString(lockFilePath(std::getenv("XDG_RUNTIME_DIR"), ::getuid(), *suffix));
  return folder + QStringLiteral("/halvgard.lock") + QString::fromStdString(*suffix);
}

InstanceLock::InstanceLock(const QString& path) : path_(path) {
  const std::string whole = QFile::encodeName(path).toStdString();
  std::string folder;
  if (path.isEmpty() || !CommonFiles::SplitPath(whole, folder, name_)) {
    qDebug().noquote() << "Failed to create lockfile " + path;
    outcome_ = Unlocked;
    return;
  }
  bool own = false;
  bool named = false;
  {
    // The user's own ids: no privileged section runs while this is held.
    GetPrivilegesGuard::Locker own_ids;
    try {
      folder_ = CommonFiles::Folder::Open(folder);
      // A file made here now is the user's own; one found is so only while
      // it is the user's private file with this one name: another user may
      // have linked a file of the user's here to hold its lock.
      fd_ = folder_.OpenFile(name_, O_RDWR | O_CREAT | O_EXCL, 0600);
      const bool made = static_cast<bool>(fd_);
      if (!made && errno == EEXIST) fd_ = folder_.OpenFile(name_, O_RDWR);
      struct stat st;
      own = fd_ && ::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::getuid() &&
            (made ? ::fchmod(fd_.get(), 0600) == 0
                  : st.st_nlink == 1 && (st.st_mode & 07777) == 0600);
      named = fd_ || folder_.Stat(name_, st);
    } catch (const CommonFiles::FolderError&) {
      named = false;
    }
  }
  if (!own) {
    fd_.reset();
    // Not a file of the user's own (a link, another user's file, one the
    // user may not open): whoever made it must not keep this client from
    // starting, and its lock would not be this user's anyway.
    if (named)
      qDebug().noquote() << "Failed to lock file " + path + ": it is not the user's own file";
    else
      qDebug().noquote() << "Failed to create lockfile " + path;
    outcome_ = Unlocked;
    return;
  }
  if (::flock(fd_.get(), LOCK_EX | LOCK_NB) == 0) {
    outcome_ = Locked;
    return;
  }
  const int error = errno;
  fd_.reset();
  if (error == EWOULDBLOCK) {
    qDebug().noquote() << "Failed to lock file " + path + ": " + QString::fromLocal8Bit(CommonFiles::Util::GetErrnoMsg(error).c_str());
    outcome_ = Busy;
  } else {
    qDebug().noquote() << "Unexpected error while trying to lock file " + path + ", exiting...";
    outcome_ = Failed;
  }
}

void InstanceLock::removeFile() {
  if (!fd_) return;
  GetPrivilegesGuard::Locker own_ids;
  struct stat held, named;
  // Only the file this client locked: the name may have been replaced.
  if (::fstat(fd_.get(), &held) == 0 && folder_.Stat(name_, named) && held.st_dev == named.st_dev &&
      held.st_ino == named.st_ino)
    folder_.Unlink(name_);
}

InstanceLock::~InstanceLock() {
  removeFile();
}

}  // namespace startup

namespace {

// Empty: the user's own place (startup/lock_place.h).
QString& LockFolder() {
  static QString folder;
  return folder;
}

DashBoard::Options& BoardOptions() {
  static DashBoard::Options options;
  return options;
}

std::optional<std::vector<std::string>>& CommandLineWords() {
  static std::optional<std::vector<std::string>> words;
  return words;
}

// The termination signals end the event loop through a pipe: the handler
// only writes one byte.
int g_signal_pipe[2] = {-1, -1};

void OnTerminationSignal(int) {
  const int saved = errno;
  const char byte = 1;
  [[maybe_unused]] const ssize_t written = ::write(g_signal_pipe[1], &byte, 1);
  errno = saved;
}

// Installs the handler for the client's whole life; the notifier asks the
// event loop to end with 0.
void InstallSignalHandler(QObject* parent) {
  if (g_signal_pipe[0] < 0 && ::pipe2(g_signal_pipe, O_CLOEXEC | O_NONBLOCK) != 0) {
    qDebug() << "Failed to install the signal handler:"
             << CommonFiles::Util::GetErrnoMsg(errno).c_str();
    return;
  }
  auto* notifier = new QSocketNotifier(g_signal_pipe[0], QSocketNotifier::Read, parent);
  QObject::connect(notifier, &QSocketNotifier::activated, parent, [] {
    char bytes[16];
    while (::read(g_signal_pipe[0], bytes, sizeof bytes) > 0) {
    }
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = &OnTerminationSignal;
  sigemptyset(&action.sa_mask);
  for (int signal_number : {SIGINT, SIGHUP, SIGTERM, SIGPIPE, SIGQUIT}) ::sigaction(signal_number, &action, nullptr);
}

}  // namespace

QtguiApplication::QtguiApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The toolkit's own start is done: the preferences live in the user's
  // configuration folder.
  startup::restoreCallerConfiguration();
  setOrganizationName(QStringLiteral("brimvault"));
  setOrganizationDomain(QStringLiteral("brimvault.example"));
  setApplicationName(QStringLiteral("halvgard"));
  setStyle(new QtguiStyle);
  setStyleSheet(QString::fromLatin1(QtguiStyle::kApplicationSheet));
  Settings::get();
  Settings::get().setupLanguage();
  connect(this, &QGuiApplication::saveStateRequest, this, &QtguiApplication::saveState);
}

QtguiApplication::~QtguiApplication() = default;

void QtguiApplication::saveState(QSessionManager& manager) {
  manager.setRestartHint(QSessionManager::RestartNever);
}

void QtguiApplication::setCommandLine(std::vector<std::string> words) {
  CommandLineWords() = std::move(words);
}

void QtguiApplication::setLockFolder(const QString& folder) { LockFolder() = folder; }

void QtguiApplication::setDashBoardOptions(DashBoard::Options options) { BoardOptions() = std::move(options); }

int QtguiApplication::exec() {
  // The words round-trip through UTF-8 unchanged: the toolkit decoded them
  // from the local 8-bit form, which is UTF-8 too.
  std::vector<std::string> words;
  if (CommandLineWords())
    words = *CommandLineWords();
  else
    for (const QString& word : QCoreApplication::arguments().mid(1)) words.push_back(word.toStdString());
  const startup::CommandLine line = startup::parseCommandLine(words);
  if (line.form == startup::CommandLine::kScanFiles) {
    QStringList files;
    for (const std::string& file : line.files) files << QString::fromStdString(file);
    return scanFiles(files);
  }
  if (line.form == startup::CommandLine::kHelp) {
    std::fputs(startup::kUsage, stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  if (line.form == startup::CommandLine::kUnrecognized) {
    qDebug() << "Unrecognized command line options";
    return 1;
  }

  startup::InstanceLock lock(startup::lockFilePath(LockFolder()));
  switch (lock.outcome()) {
    case startup::InstanceLock::Busy:
      QMessageBox::information(nullptr, QCoreApplication::translate("QtguiApplication", "Info"),
                               QCoreApplication::translate("QtguiApplication", "Brimvault Sentinel already running"),
                               QMessageBox::Ok);
      return 0;
    case startup::InstanceLock::Failed:
      return 1;
    default:
      break;
  }
  QObject termination;
  InstallSignalHandler(&termination);
  auto board = std::make_unique<DashBoard>(BoardOptions());
  const int result = QApplication::exec();
  lock.removeFile();
  board.reset();
  return result;
}

int QtguiApplication::scanFiles(const QStringList& files) {
  std::vector<std::string> existing;
  QString shown;
  QStringList leftOut;  // "<name>: <the system's reason>", one a name
  for (const QString& name : files) {
    // A name the user may not read is left out as a missing one is (the
    // service API's rule, VigilManager::scannablePath).
    const std::string bytes = QFile::encodeName(name).toStdString();
    int error = 0;
    if (VigilManager::scannablePath(bytes, &error)) {
      existing.push_back(bytes);
      if (!shown.isEmpty()) shown += QStringLiteral(", ");
      shown += name;
    } else {
      qDebug().noquote() << "Invalid file path '" + name + "' - exluded from scan list";
      leftOut << name + QStringLiteral(": ") + QString::fromLocal8Bit(std::strerror(error));
    }
  }
  if (existing.empty()) {
    qDebug() << "No files found to scan";
    QMessageBox box(QMessageBox::Information, QCoreApplication::translate("QtguiApplication", "Nothing to scan"),
                    QCoreApplication::translate("QtguiApplication", "No files found to scan"), QMessageBox::Ok);
    box.setInformativeText(leftOut.join(QLatin1Char('\n')));  // why each name was left out
    box.exec();
    return 0;
  }
  VigilManager::ScanStat stats;
  QString error;
  // The scan runs as long as the files take: the user sees it go on and may
  // give it up, and the program stays responsive meanwhile.
  bool cancelled = false;
  const bool scanned = runCancellable(
      nullptr, QCoreApplication::translate("QtguiApplication", "Scanning the selected files..."),
      QCoreApplication::translate("QtguiApplication", "Cancel"),
      [&](const std::atomic<bool>& cancel) { return VigilManager::scanFiles(existing, stats, error, &cancel); },
      &cancelled);
  if (!scanned && cancelled) {
    qDebug() << "The scan of the selected files was cancelled";
    return 1;
  }
  if (!scanned) {
    QMessageBox::critical(nullptr, QCoreApplication::translate("QtguiApplication", "Scan error"),
                          QCoreApplication::translate("QtguiApplication", "Selected files scan failed: %1").arg(error),
                          QMessageBox::Ok);
    return 1;
  }
  ScanResultsDialog dialog(stats, shown);
  dialog.exec();
  return 0;
}
