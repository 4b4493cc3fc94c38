// The client's main window: a status line with a coloured ball that sums up
// the protection state, the protection, statistics and event log tabs, and
// links to the settings, the about box and the manual. It carries out what
// the tray icon asks; while shown it refreshes itself every 5 s. Built once
// at start-up and kept for the whole run. With a system tray it starts
// hidden and the tray icon opens it; without one it shows at once and
// closing it ends the program. Everything runs on the GUI thread.
#pragma once

#include <functional>
#include <memory>

#include <QMainWindow>
#include <QRect>
#include <QTimer>

#include "admin_tools/qtgui/src/vigil_manager.h"
#include "admin_tools/qtgui/src/widgets/tray_icon.h"
#include "ui_dashboard.h"

class SettingsDialog;

class DashBoard : public QMainWindow, public Ui::MainWindowUI {
  Q_OBJECT

 public:
  static constexpr int kRefreshInterval = 5000;  // ms, while shown
  static constexpr int kTrayTries = 30;          // one a second
  // The pauses between probes of services that do not answer (ms): short at
  // first, so that a service back soon shows soon; at most a few seconds, so
  // that the window shows a resumed service within twice that.
  static constexpr int kFirstProbePause = 500;
  static constexpr int kLongestProbePause = 4000;
  // Where the tab bar stands from the tab widget's left edge, right of the
  // status line; less where a language's tab titles need the room.
  static constexpr int kTabBarOffset = 420;
  // What the event log shows for a run's threats: threat-detected (3) and
  // object-actions-completed (11) events of the run.
  static constexpr const char* kThreatsFilter =
      "( (RuntimeTaskId == i'%1') and ((ObjectID == i'%2') or (ObjectID == i'%3')) )";

  // What the window takes from the desktop; unset members mean: the tray's
  // own answer, a real second's sleep, the tray icon's defaults.
  struct Options {
    std::function<bool()> trayAvailable;
    std::function<void()> waitASecond;
    TrayIcon::Services tray;
  };

  // Waits up to kTrayTries seconds for a system tray (with a tray: the tray
  // icon is made, the window stays hidden and the application runs on when
  // it is closed; without: the window shows).
  explicit DashBoard(Options options = {});
  ~DashBoard() override;

  // The tray icon, or null without a tray.
  TrayIcon* trayIcon() const { return trayIcon_; }
  SettingsDialog* settingsDialog() const { return settingsDialog_; }
  const VigilManager::AVProductInfo& productInfo() const { return appInfo_; }
  const QTimer& refreshTimer() const { return timer_; }

  // Reads the product information, the status and the current tab again;
  // the event log only when `full`. Through utils::serviceGate: skipped
  // while this thread holds the privilege lock (a file dialog is open) or a
  // long operation runs. While the services do not answer
  // (VigilManager::servicesAnswering) the status says so, the tabs keep what
  // they show and nothing is asked: the probe
  // timer asks one quick question after kFirstProbePause, then after pauses
  // that double up to kLongestProbePause, and the first answer brings a full
  // refresh (and the tray icon's state).
  void refresh(bool full);
  const QTimer& probeTimer() const { return probe_; }
  void setVisible(bool visible) override;

 public slots:
  void iconActionHandler(TrayIcon::IconAction action);
  void showTaskThreats(VigilManager::TaskId runtimeTaskId);

 private slots:
  void timeoutHandler();
  void tabChangedHandler();
  void on_helpLink_linkActivated(const QString& link);
  void on_manualLink_linkActivated(const QString& link);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  void hideEvent(QHideEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  // The status line: the first row that holds of not started, no bases,
  // on-access scan suspended or stopped, statistics incomplete (the state of
  // the bases unknown), bases totally out of date or out of date, quarantine
  // over its soft limit, protected.
  void updateBubbleStatus();
  // The product information again; a failed read empties it, unless the
  // services do not answer.
  void readProductInfo();
  // The tab in front reads its contents again (the event log only when
  // `full`).
  void refreshCurrentTab(bool full);
  // The status of services that do not answer; the probe armed.
  void showNotAnswering();
  void probeHandler();
  // Moves the tab bar kTabBarOffset px right, or as far as its tabs leave
  // room for: no tab is cut or scrolled out of sight.
  void fitTabBar();
  void setStatus(const QString& text, Qt::GlobalColor colour);
  void showAbout();

  TrayIcon* trayIcon_ = nullptr;
  SettingsDialog* settingsDialog_ = nullptr;
  QTimer timer_;
  QTimer probe_;
  int probePause_ = kFirstProbePause;
  QRect geometry_;
  VigilManager::AVProductInfo appInfo_;
};
