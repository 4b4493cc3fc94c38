// The main window's first tab: three frames for the tasks the desktop user
// runs himself (the entire system scan, task 9; the selected files scan, 15;
// the bases update, 6), each saying when its task last ran and what came of
// it and starting, resuming, restarting or opening it on a click; below them
// the running and scheduled tasks with their state and next start, and the
// buttons that suspend, resume or stop the selected one. Everything is read
// through the service API; of its own the tab keeps the product information
// handed over, the two scans' histories and the task to select after a
// frame click. Everything runs on the GUI thread.
#pragma once

#include <ctime>

#include <QWidget>

#include "admin_tools/qtgui/src/task_wrapper.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "ui_protection_tab.h"

class ScanAreaDialog;

class ProtectionTab : public QWidget, public Ui::ProtectionTabUI {
  Q_OBJECT

 public:
  static constexpr VigilManager::TaskId kUpdateTask = 6;
  static constexpr VigilManager::TaskId kFullScanTask = 9;
  static constexpr VigilManager::TaskId kQuarantineScanTask = 10;
  static constexpr VigilManager::TaskId kCustomScanTask = 15;
  // The history read of a scan: this many state changes at most.
  static constexpr unsigned kHistoryLimit = 1000;

  // What the event log tells of a scan task. Dates only rise; the run and its
  // counters are those of the latest change read.
  struct TaskHistory {
    std::time_t lastStart = 0;       // latest change to Started or Resumed
    std::time_t lastCompletion = 0;  // latest Stopped for completion
    std::time_t lastFailure = 0;     // latest Failed
    std::time_t lastStop = 0;        // latest Stopped for another reason
    std::time_t lastSuspension = 0;  // latest Suspended
    VigilManager::TaskId runtimeTaskId = 0;  // the run described; 0: none known
    // The run of the latest completion read; a running scan's frame keeps
    // describing it (its result stays in view until the new one is there).
    VigilManager::TaskId completedRuntimeTaskId = 0;
    VigilManager::ScanStat statistics;
  };

  explicit ProtectionTab(QWidget* parent = nullptr);
  ~ProtectionTab() override;

  // The product information of the main window's last refresh; an
  // installation date of 0 (no product) makes the tab show nothing.
  void setAppInfo(const VigilManager::AVProductInfo& info) { appInfo = info; }

  // Reads the task list and the three frames again, through
  // utils::serviceGate (nothing while it is not open). A read that fails
  // because the services do not answer leaves the tree or that frame as
  // it shows; one that fails otherwise empties the tree or shows the frame
  // red, blank and disabled.
  void refresh();
  // The frame's action for the task with the persistent identifier `id`
  // (also the tray's full scan, 9, and update, 6): starts a stopped task,
  // resumes or restarts a suspended one, only tells how long a running one
  // runs; then selects its row and refreshes.
  void restartTask(VigilManager::TaskId id);
  // One frame: 6 the update, 9 the entire system scan, else the selected
  // files scan. While the statistics are incomplete the update's frame says
  // that the state of the bases is unknown (yellow) and stays enabled; a
  // scan's frame whose run's counters the product says are incomplete says
  // that its results are unknown (yellow), its last run without a link.
  void updateTaskBar(VigilManager::TaskId id);
  // Raises the history's dates from the task's state changes in the event
  // log, newest first up to the latest completion or failure. False (the
  // history unchanged) when the log could not be read.
  bool updateTaskHistory(VigilManager::TaskId id, TaskHistory* history);
  // The tasks the user runs himself: 9, 15, 6 and an on-demand scan named
  // "Temporary scanner".
  static bool isUserTask(const VigilManager::TaskPWrapper& task);

  const TaskHistory& fullScanHistory() const { return fullScanHistory_; }
  const TaskHistory& customScanHistory() const { return customScanHistory_; }
  ScanAreaDialog* areaDialog() const { return scanAreaDialog; }

 signals:
  // The runtime identifier of a scan run whose threats the user asked for.
  void showTaskThreats(VigilManager::TaskId runtimeTaskId);

 public slots:
  void updateTaskButtons();

 private slots:
  void on_stopButton_clicked();
  void on_suspendButton_clicked();
  void on_lastCheckLabel_linkActivated(const QString& link);
  void on_lastSelectedCheckLabel_linkActivated(const QString& link);
  void on_checkCompFrame_clicked();
  void on_checkSelectedFrame_clicked();
  void on_updateBasesFrame_clicked();
  void on_checkStatus_linkActivated(const QString& link);
  void on_selectedCheckStatus_linkActivated(const QString& link);

 protected:
  void changeEvent(QEvent* event) override;

 private:
  void updateUpdateBar();
  void updateScanBar(VigilManager::TaskId id);
  void showScanResults(const TaskHistory& history, const QLabel* title);
  void critical(const QString& text);
  VigilManager::TaskPWrapper currentTask() const;
  // The frames' titles whole: on two lines, in a smaller font where a
  // language's needs it (utils::setFittedTitle).
  void fitTitles();

  ScanAreaDialog* scanAreaDialog;
  VigilManager::AVProductInfo appInfo;
  VigilManager::TaskId restartedTaskId = 0;
  TaskHistory fullScanHistory_;
  TaskHistory customScanHistory_;
};
