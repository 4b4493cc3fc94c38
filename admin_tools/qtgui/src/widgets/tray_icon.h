// The client's icon in the desktop's system tray: its picture tells whether
// on-access protection runs and whether a scan, an update or a critical event
// is on; its menu opens the main window and the dialogs and starts a full
// scan or a bases update; the product's events show as balloon messages, one
// at a time. The tray icon acts on nothing itself: every user action is one
// iconAction signal, which the main window carries out.
//
// The widget is never shown; it has no parent and lives until the process
// ends. It receives the event thread's three toolkit events (types 1001 to
// 1003) on the GUI thread. Everything here runs on the GUI thread.
#pragma once

#include <ctime>
#include <deque>
#include <functional>
#include <vector>

#include <QAction>
#include <QMenu>
#include <QSystemTrayIcon>
#include <QTimer>
#include <QWidget>

#include "admin_tools/qtgui/src/gui_events.h"
#include "admin_tools/qtgui/src/task_wrapper.h"

class TrayIcon : public QWidget {
  Q_OBJECT

 public:
  enum IconAction {
    ToggleWindow = 0,    // double click on the icon
    OpenWindow = 1,      // menu: the product's name
    FullScan = 2,        // menu: "Full scan"
    UpdateBases = 3,     // menu: "Update databases"
    ShowSettings = 4,    // menu: "Settings"
    ShowAbout = 5,       // menu: "About"
    MessageClicked = 6,  // a balloon message was clicked
    StateUpdated = 7,    // the end of every state refresh
  };
  Q_ENUM(IconAction)

  // What the tray reads of the back end and of time. The program wires the
  // service API and the event thread; a member left unset means: no tasks
  // (the list reads as failed), the system clock, Qt's single-shot timer,
  // no event thread.
  struct Services {
    std::function<bool(std::vector<VigilManager::TaskPWrapper>&)> getTaskList;
    std::function<std::time_t()> now;
    std::function<void(int msec, std::function<void()> call)> singleShot;
    std::function<void(QObject* receiver)> startEventThread;
  };

  // Persistent identifiers of the tasks whose menu entries follow their state.
  static constexpr VigilManager::TaskId kFullScanTask = 9;
  static constexpr VigilManager::TaskId kUpdateTask = 6;
  // At most this many balloon messages wait; a new one drops the oldest.
  static constexpr std::size_t kQueueLimit = 50;
  static constexpr int kFirstInterval = 2000;  // ms until the first balloon
  static constexpr int kInterval = 500;        // ms between balloons
  static constexpr int kBalloonTime = 5000;    // ms a balloon stays up
  // After a critical message the icon warns for at least this long.
  static constexpr int kWarnSeconds = 15;

  // Builds the menu and the icon, reads the state once, starts the event
  // thread with this object as receiver, shows the icon and queues the
  // start-up message, which shows after kFirstInterval.
  explicit TrayIcon(Services services = {});

  // The image the icon shows, ":/images/ico_oas_<on|off>[_warn|_update|_ods].png".
  QString iconName() const { return iconName_; }
  // The five menu entries, in menu order (open, settings, about, full scan,
  // update), and the pop-up timer, for the main window and tests.
  QList<QAction*> menuActions() const;
  const QTimer& popupTimer() const { return timer_; }
  std::size_t queuedMessages() const { return queue_.size(); }
  QSystemTrayIcon& trayIcon() { return tray_; }

  // The icon for a task list and whether a critical message is pending.
  static QString chooseIcon(const std::vector<VigilManager::TaskPWrapper>& tasks, bool critical);

 signals:
  void iconAction(TrayIcon::IconAction action);

 public slots:
  void updateState();

 private slots:
  void iconActivated(QSystemTrayIcon::ActivationReason reason);
  void open();
  void scan();
  void update();
  void settings();
  void about();
  void msgClicked();
  void showMessage();

 protected:
  void customEvent(QEvent* event) override;
  void changeEvent(QEvent* event) override;
  // Shows one balloon; the offscreen tests look here instead of at a tray.
  virtual void showBalloon(const QString& title, const QString& message,
                           QSystemTrayIcon::MessageIcon icon, int msec);

 private:
  void retranslateUi();
  void handleMessagePopupEvent(const VigilManager::MessagePopupEvent& event);
  void handleTaskChangedEvent(VigilManager::TaskChangedEvent& event);
  void handleError();
  std::time_t now() const;

  Services services_;
  QAction openAction_;
  QAction scanAction_;
  QAction updateAction_;
  QAction settingsAction_;
  QAction aboutAction_;
  QSystemTrayIcon tray_;
  QMenu menu_;
  std::deque<VigilManager::MessagePopupEvent> queue_;
  QTimer timer_;
  std::time_t lastCritical_ = 0;  // 0: no critical message pending
  QString iconName_;
};
