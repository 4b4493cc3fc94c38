// The application object of halvgard-gui and what the program does before
// and around it: the process environment, the dropped set-id rights, the
// single-instance lock per X display, the termination signals, and the
// three forms a run takes (the interactive client, a scan of the files named
// on the command line, an error exit).
//
// The lock file is "halvgard.lock" followed by a suffix made from DISPLAY
// (startup/lock_file_suffix.h) in the user's runtime folder, or a name of the
// user's own in /tmp (startup/lock_place.h). The lock is flock(2)'s on the
// open file: a client that crashed leaves the file behind, not the lock. A
// DISPLAY that names no lock file leaves the client without one, as one
// whose lock file cannot be made does, and so does a name that is not the
// user's own regular file (a link, another user's file): nobody else can
// keep the user's client from starting. The file is made, opened (a link is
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
#include "common_files/folder.h"

class QSessionManager;

namespace startup {

// The single-instance lock of one display.
class InstanceLock {
 public:
  enum Outcome {
    Locked,     // this client holds the lock
    Unlocked,   // no lock: none can be made, the display names none, or the
                // name is not the user's own file
    Busy,       // another client of the user's holds it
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
  CommonFiles::Folder folder_;  // the lock file's, opened once
  std::string name_;            // the lock file's name in it
  CommonFiles::Descriptor fd_;
  Outcome outcome_ = Unlocked;
};

// The lock file of the display named by DISPLAY: "halvgard.lock<suffix>"
// under `folder`, or, with no folder, in the user's own place
// (startup/lock_place.h); empty when DISPLAY names none.
QString lockFilePath(const QString& folder = QString());

}  // namespace startup

class QtguiApplication : public QApplication {
  Q_OBJECT

 public:
  QtguiApplication(int& argc, char** argv);
  ~QtguiApplication() override;

  // The run: the form chosen by the arguments (after Qt's own), its result.
  static int exec();
  // Scans the files and folders of `files` that exist and the user may read
  // (VigilManager::scannablePath; the others are left out with a debug
  // line) and shows the results; 0 when shown or nothing was left (the box
  // says so, and why each name was left out), 1 when the scan failed.
  static int scanFiles(const QStringList& files);

  // The words after the program's name that exec reads in place of what
  // the toolkit left of the command line (a set-id run gives the toolkit
  // none).
  static void setCommandLine(std::vector<std::string> words);

  // Tests only: the lock folder (empty: the user's own place) and the main
  // window's options.
  static void setLockFolder(const QString& folder);
  static void setDashBoardOptions(DashBoard::Options options);

 public slots:
  void saveState(QSessionManager& manager);
};
