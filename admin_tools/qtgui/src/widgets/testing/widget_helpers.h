// Tests only: helpers for the widget tests on the offscreen platform.
#pragma once

#include <functional>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QMessageBox>
#include <QSettings>
#include <QString>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>

#include "admin_tools/qtgui/src/widgets/utils.h"

namespace qtgui_testing {

// While it lives, answers every modal message box that opens with its
// default button and keeps the box's title and text (and, on a line of its
// own, its informative text when it has one).
class MessageBoxes : public QObject {
 public:
  MessageBoxes() {
    timer_.setInterval(5);
    connect(&timer_, &QTimer::timeout, this, [this] {
      auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
      // A box without a parent may not be the active modal widget yet.
      for (QWidget* top : QApplication::topLevelWidgets())
        if (!box && top->isVisible()) box = qobject_cast<QMessageBox*>(top);
      if (!box) return;
      seen.append(box->windowTitle() + ": " + box->text() +
                  (box->informativeText().isEmpty() ? QString() : "\n" + box->informativeText()));
      box->done(QMessageBox::Ok);
    });
    timer_.start();
  }
  QStringList seen;

 private:
  QTimer timer_;
};

// A stand-in for the desktop's page opener: a script that writes its
// argument and the user ids it ran with to `record`.
inline bool WriteRecordingBrowser(const QString& script, const QString& record) {
  QFile file(script);
  if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
  file.write(("#!/bin/sh\nprintf '%s\\n' \"$1\" \"$(id -ru) $(id -u)\" > '" + record + ".part' && mv '" +
              record + ".part' '" + record + "'\n")
                 .toLocal8Bit());
  file.close();
  return file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

// The preferences' store in a temporary folder for the whole test program.
inline void StoreSettingsIn(const QString& folder) {
  QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
  QCoreApplication::setOrganizationName("brimvault");
  QCoreApplication::setApplicationName("halvgard");
}

// A test program's temporary folder, which also holds the preferences'
// store once set up.
class ProgramFolder : public QTemporaryDir {
 public:
  // For initTestCase: the preferences' store in the folder and the picture
  // bundle registered, as the windows expect them. False, with nothing set,
  // when the folder could not be made.
  bool setUp() {
    if (!isValid()) return false;
    StoreSettingsIn(path());
    utils::registerImages();
    return true;
  }
};

}  // namespace qtgui_testing
