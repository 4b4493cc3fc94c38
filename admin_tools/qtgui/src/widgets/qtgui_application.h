// The application object of halvgard-gui and what the program does before
// and around it: the process environment, the dropped set-id rights, the
// single-instance lock per X display, the termination signals, and the
// three forms a run takes (the interactive client, a scan of the files named
// on the command line, an error exit).
//
// The lock file is "/tmp/halvgard.lock" followed by a suffix made from
// DISPLAY (startup/lock_file_suffix.h). The lock is flock(2)'s on the open
// file: a client that crashed leaves the file behind, not the lock. A
// DISPLAY that names no lock file leaves the client without one, as one
// whose lock file cannot be made does. The file is made, opened (a link is
// never followed) and removed with the user's own ids while the privilege
// lock is held. The command line is read by startup/command_line.h.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include <QApplication>
#include <QString>
#include <QStringList>

#include "admin_tools/qtgui/src/widgets/dashboard.h"

class QSessionManager;

namespace startup {

// The process environment the toolkit needs, relative to the program's
// folder `programFolder`: FONTCONFIG_FILE (the installed share/fonts/
// fonts.conf, when there is one), XKEYSYMDB, XLOCALEDIR and XCURSOR_PATH,
// each only when unset.
void prepareEnvironment(const std::string& programFolder);

// The program's folder from /proc/self/exe, else from `argv0` (a bare name
// is taken as installed in /opt/brimvault/halvgard/bin).
std::string programFolder(const char* argv0);

// Gives up the set-id rights (effective user, then group id back to the
// real ones); the saved ids stay for the privilege guard. What a set-id run
// takes of its caller's command line and environment is settled before
// (startup/set_id_run.h). Returns false when an id could not be dropped (the
// caller must not go on).
bool dropSetIdRights();

// The single-instance lock of one display.
class InstanceLock {
 public:
  enum Outcome {
    Locked,     // this client holds the lock
    Unlocked,   // no lock file (none can be made, or the display names none)
    Busy,       // another client holds it, or the file cannot be opened
    Failed,     // anything else
  };

  // Takes the lock of `path` (empty: no lock file), writing the debug line
  // of each outcome but Locked.
  explicit InstanceLock(const QString& path);
  // Releases the lock; removes the file only while it holds the lock and the
  // name still names the locked file.
  ~InstanceLock();
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;

  Outcome outcome() const { return outcome_; }
  const QString& path() const { return path_; }
  // Removes the lock file (as the destructor would) and keeps the lock.
  void removeFile();

 private:
  QString path_;
  int fd_ = -1;
  Outcome outcome_ = Unlocked;
};

// The lock file of the display named by DISPLAY under `folder` ("/tmp"),
// or empty when DISPLAY names none.
QString lockFilePath(const QString& folder = QStringLiteral("/tmp"));

}  // namespace startup

class QtguiApplication : public QApplication {
  Q_OBJECT

 public:
  QtguiApplication(int& argc, char** argv);
  ~QtguiApplication() override;

  // The run: the form chosen by the arguments (after Qt's own), its result.
  static int exec();
  // Scans the files of `files` that exist and the user may read (the others
  // are left out with a debug line) and shows the results; 0 when shown or
  // nothing was left, 1 when the scan failed.
  static int scanFiles(const QStringList& files);

  // The words after the program's name that exec reads in place of what
  // the toolkit left of the command line (a set-id run gives the toolkit
  // none).
  static void setCommandLine(std::vector<std::string> words);

  // Tests only: the lock folder ("/tmp") and the main window's options.
  static void setLockFolder(const QString& folder);
  static void setDashBoardOptions(DashBoard::Options options);

 public slots:
  void saveState(QSessionManager& manager);
};
