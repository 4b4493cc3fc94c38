/*
 * Shows the tasks in a table and the update, full scan and custom scan in three frames, and lets
 * the user start, suspend, resume or stop them. Everything shown passes through refresh(), which
 * builds new rows aside, updates the frames and replaces the table's rows last. A click on a frame
 * goes to restartTask(), which leaves the task's id in restartedTaskId for refresh() to select.
 * The scan frames derive their state from the event log, kept in fullScanHistory_ and
 * customScanHistory_, and the link handlers later read the same two records. When the services are
 * silent, the reading functions return early and leave the display alone.
 */
#include "admin_tools/qtgui/src/widgets/protection_tab.h"

#include <QApplication>
#include <QCursor>
#include <QEvent>
#include <QFontMetrics>
#include <QMessageBox>
#include <QRegularExpression>
#include <QToolTip>

#include "admin_tools/qtgui/src/event_history.h"
#include "admin_tools/qtgui/src/shown_enumerations.h"
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_area_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/sortable_items.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/src/widgets/wait_cursor.h"
#include "event_storage/src/stored_events.h"

using VigilManager::TaskId;
using VigilManager::TaskPWrapper;
using VigilManager::TaskState;
using TaskClass = BLIface::Task::TaskClass;

namespace {

// The event type of a task's state change, as the event log stores it.
constexpr int kTaskStateChanged = 6146;
// The class of the quarantine scan.
constexpr int kQuarantineScanClass = 263;
// What a wrapped frame title leaves free above it, inside the frame.
constexpr int kTitleTopMargin = 2;

// Suspended counts as running, since such a task can still be resumed or stopped. The passing
// states, such as Starting or Stopping, do not count. Both the choice of table rows and the
// buttons rest on this.
bool IsRunningState(TaskState::Type state) {
  return state == TaskState::Started || state == TaskState::Resumed || state == TaskState::Suspended;
}

// Sort key for the table's ascending order: started tasks come first, and those listed merely for
// their schedule share the last rank.
int SortRank(TaskState::Type state) {
  switch (state) {
    case TaskState::Started: return 0;
    case TaskState::Resumed: return 1;
    case TaskState::Suspended: return 2;
    default: return 3;
  }
}

// Dates only move forward. Entries arrive newest first and the history is kept between refreshes,
// so an older entry must not lower what is there: with date 100, a call with 80 changes nothing.
void Raise(std::time_t& date, std::time_t to) {
  if (to > date) date = to;
}

// A read failed because the services do not answer (it found them silent,
// or they were silent already): what shows stays (utils::serviceGate).
bool Silent() { return !VigilManager::servicesAnswering(); }

}  // namespace

ProtectionTab::ProtectionTab(QWidget* parent) : QWidget(parent), scanAreaDialog(nullptr) {
  // Creates the labels, frames and tree that the following calls use, so it has to come first.
  setupUi(this);
  fitTitles();
  // Has no parent widget, so the destructor deletes it.
  scanAreaDialog = new ScanAreaDialog(nullptr);
  connect(taskTree, &QTreeWidget::itemSelectionChanged, this, &ProtectionTab::updateTaskButtons);
  // No selection change has been signalled yet, so the buttons get their first state here.
  updateTaskButtons();
}

ProtectionTab::~ProtectionTab() { delete scanAreaDialog; }

// Tells tasks the user may control from those that are merely listed. Besides the three frame
// tasks, a scan counts when its name is exactly "Temporary scanner". The answer decides the row's
// icon and whether the buttons can be enabled.
bool ProtectionTab::isUserTask(const TaskPWrapper& task) {
  const TaskId id = task.getPersistentTaskId();
  if (id == kFullScanTask || id == kCustomScanTask || id == kUpdateTask) return true;
  return task.getTaskClass().GetValue() == TaskClass::ODS &&
         task.getTaskName() == QLatin1String("Temporary scanner");
}

// Works in two phases: everything is read first, and the tree is touched only when no read has met
// silent services. Any return before taskTree->clear() therefore keeps the old rows and the old
// selection.
void ProtectionTab::refresh() {
  if (utils::serviceGate() != utils::ServiceGate::Open) return;
  QList<QTreeWidgetItem*> rows;
  QTreeWidgetItem* reselect = nullptr;
  QTreeWidgetItem* restarted = nullptr;
  // Without an installed product no task is read. The rows stay empty, and the frames below turn
  // red and disabled.
  if (appInfo.AVProductInstallationDate != 0) {
    std::vector<TaskPWrapper> tasks;
    if (!VigilManager::getTaskList(tasks)) {
      // A failed read is treated in two ways: with silent services the old table stays, otherwise
      // the list counts as empty and the refresh goes on.
      if (Silent()) return;
      tasks.clear();
    }
    // Taken before the rows are replaced, because it is read from the current row. It is matched
    // by task id further down, as the row itself will be gone.
    const TaskPWrapper selected = currentTask();
    const int scheduleWidth = taskTree->columnWidth(2) - 10;
    for (TaskPWrapper& task : tasks) {
      const int taskClass = task.getTaskClass().GetValue();
      if (!isUserTask(task) && taskClass != kQuarantineScanClass) continue;
      const QString schedule = utils::getNextScheduleEvents(task);
      const TaskState::Type state = task.getCurrentTaskState().GetValue();
      // A task earns a row by having a next scheduled event or by running. A stopped task without
      // a schedule is left out.
      if (schedule.isEmpty() && !IsRunningState(state)) continue;

      auto* row = new SortableItems::TreeWidgetItem<int>;
      row->setText(2, schedule);
      // A schedule too wide for its column gets a tooltip with one event per line: "a, b" is split
      // after the comma.
      if (QFontMetrics(row->font(2)).horizontalAdvance(schedule) > scheduleWidth)
        row->setToolTip(2, QString(schedule).replace(QStringLiteral(", "), QStringLiteral(",\n")));
      const QString kind = taskClass == TaskClass::ODS      ? QStringLiteral("scan")
                           : taskClass == TaskClass::Update ? QStringLiteral("update")
                                                            : QStringLiteral("system");
      row->setIcon(0, QIcon(QStringLiteral(":/images/ico_task_%1_%2_16.png")
                                .arg(kind, isUserTask(task) ? QStringLiteral("user")
                                                            : QStringLiteral("admin"))));
      // currentTask() reads the task back from this role and column, so the two places must agree.
      row->setData(0, Qt::UserRole, QVariant::fromValue(task));
      row->setData(0, SortableItems::kSortKeyRole, SortRank(state));
      const TaskId id = task.getPersistentTaskId();
      QString name;
      // The frame tasks take their frame's title as name, so the row and the frame read alike.
      if (id == kUpdateTask) name = utils::fullText(updateLabel);
      else if (id == kFullScanTask) name = utils::fullText(checkCompLabel);
      else if (id == kCustomScanTask) name = utils::fullText(checkSelectedLabel);
      else if (id == kQuarantineScanTask) name = QCoreApplication::translate("ProtectionTabUI", "Quarantine scan");
      else name = QCoreApplication::translate("ProtectionTabUI", task.getTaskName().toLocal8Bit().constData());
      row->setText(0, name);

      QString stateText = VigilManager::enumText(task.getCurrentTaskState());
      // Progress is added for scans and updates that are neither stopped nor failed. At 40 percent
      // the state is followed by " (40% completed)", in lower case because it continues the
      // state's text.
      if (state != TaskState::Stopped && state != TaskState::Failed &&
          (taskClass == TaskClass::ODS || taskClass == TaskClass::Update))
        stateText += QStringLiteral(" (") +
                     tr("%1% completed").arg(task.getTaskProgressPercent()).toLower() +
                     QStringLiteral(")");
      row->setText(1, stateText);

      if (selected.get() && selected.getPersistentTaskId() == id) reselect = row;
      // Used once: the id is cleared when its row is found, so later refreshes go back to keeping
      // the user's own selection. While no row matches, the id waits.
      if (id == restartedTaskId) {
        restarted = row;
        restartedTaskId = 0;
      }
      rows.append(row);
    }
    // A schedule read that found the services silent left its task out.
    if (Silent()) {
      // The tree does not own these rows yet, so leaving here means deleting them by hand.
      qDeleteAll(rows);
      return;
    }
  }
  // The frames are updated before the tree is replaced because their reads can also find the
  // services silent, and then the new rows are dropped.
  updateTaskBar(kUpdateTask);
  updateTaskBar(kFullScanTask);
  updateTaskBar(kCustomScanTask);
  if (Silent()) {
    qDeleteAll(rows);
    return;
  }
  updateTaskButtons();

  taskTree->clear();
  // From here on the tree owns the rows.
  taskTree->addTopLevelItems(rows);
  taskTree->sortItems(0, Qt::AscendingOrder);
  utils::fitFirstColumn(taskTree);
  // A task just started from its frame wins over the earlier selection. Selecting a row also runs
  // updateTaskButtons() through itemSelectionChanged.
  if (restarted) taskTree->setCurrentItem(restarted);
  else if (reselect) taskTree->setCurrentItem(reselect);
}

// Returns the task as it was at the last refresh, not its present state. With no current row the
// wrapper is empty, so callers test get() or the current item.
TaskPWrapper ProtectionTab::currentTask() const {
  const QTreeWidgetItem* current = taskTree->currentItem();
  if (!current) return {};
  return current->data(0, Qt::UserRole).value<TaskPWrapper>();
}

// Every id other than the update's goes to updateScanBar(), which takes any id but the full scan's
// as the custom scan.
void ProtectionTab::updateTaskBar(TaskId id) {
  if (id == kUpdateTask) updateUpdateBar();
  else updateScanBar(id == kFullScanTask ? kFullScanTask : id);
}

// Sets two independent texts: when the last update was, or how far the present one has got, and
// the state of the bases. The frame's colour follows the second one alone.
void ProtectionTab::updateUpdateBar() {
  VigilManager::UpdateStat stat;
  const bool installed = appInfo.AVProductInstallationDate != 0;
  // Statistics that are incomplete give no state of the bases, but the
  // product answers: the frame still starts the update and shows its run.
  bool incomplete = false;
  // Statistics that were read but are incomplete pass this test. What stops here is a missing
  // product or a read that gave nothing at all, and of these a silent service leaves the frame as
  // it was.
  if (!installed || (!VigilManager::getUpdateStat(stat, &incomplete) && !incomplete)) {
    if (installed && Silent()) return;
    utils::setFittedText(lastUpdateLabel, QString());
    utils::setFittedText(updateBasesStatus, QString());
    utils::setWidgetColor(updateBasesFrame, Qt::red);
    updateBasesFrame->setEnabled(false);
    return;
  }
  TaskPWrapper task;
  // Silence ends the update of the frame, but any other failure to get the task does not: the
  // frame is still enabled and shows the bases.
  if (!VigilManager::getTask(kUpdateTask, task) && Silent()) return;
  updateBasesFrame->setEnabled(true);
  // The order matters: progress of a started update comes before everything, and incomplete
  // statistics come before the date, which could not be relied on then.
  if (task.getCurrentTaskState().GetValue() == TaskState::Started)
    utils::setFittedText(lastUpdateLabel, tr("%1% completed").arg(task.getTaskProgressPercent()));
  else if (incomplete)
    utils::setFittedText(lastUpdateLabel, QString());
  else if (stat.LastUpdateAVBasesDate != 0)
    utils::setFittedText(lastUpdateLabel, tr("Updated %1 ago").arg(utils::formatDateInterval(long(stat.LastUpdateAVBasesDate))));
  else
    utils::setFittedText(lastUpdateLabel, tr("Not accomplished yet"));

  const int bases = stat.CurrentBasesState.Get().GetValue();
  // Tested before the date and the state, since neither is known when the statistics are
  // incomplete. After that a zero date means no bases, whatever the state says, and any state
  // other than Archaic or Outdated ends up green.
  if (incomplete) {
    utils::setFittedText(updateBasesStatus,
                         tr("The state of the bases is unknown: the statistics are incomplete"));
    utils::setWidgetColor(updateBasesFrame, Qt::yellow);
  } else if (stat.CurrentAVBasesDate == 0) {
    utils::setFittedText(updateBasesStatus, tr("Anti-Virus bases are not installed"));
    utils::setWidgetColor(updateBasesFrame, Qt::red);
  } else if (bases == Loom::Update::AVBasesState::Archaic) {
    utils::setFittedText(updateBasesStatus, tr("Anti-Virus bases are totally out of date"));
    utils::setWidgetColor(updateBasesFrame, Qt::red);
  } else if (bases == Loom::Update::AVBasesState::Outdated) {
    utils::setFittedText(updateBasesStatus, tr("Anti-Virus bases are out of date"));
    utils::setWidgetColor(updateBasesFrame, Qt::yellow);
  } else {
    utils::setFittedText(updateBasesStatus, tr("Anti-Virus bases are up to date"));
    utils::setWidgetColor(updateBasesFrame, Qt::green);
  }
}

// Goes from the event log to the time text, then from the run's statistics to the status text and
// colour. The history is a reference to the member, so what is stored here, the statistics
// included, is what the link handlers use later.
void ProtectionTab::updateScanBar(TaskId id) {
  const bool full = id == kFullScanTask;
  QPushButton* frame = full ? checkCompFrame : checkSelectedFrame;
  QLabel* last = full ? lastCheckLabel : lastSelectedCheckLabel;
  QLabel* status = full ? checkStatus : selectedCheckStatus;
  TaskHistory& h = full ? fullScanHistory_ : customScanHistory_;
  const bool installed = appInfo.AVProductInstallationDate != 0;
  // Fills the history that all the comparisons below depend on.
  if (!installed || !updateTaskHistory(id, &h)) {
    if (installed && Silent()) return;
    utils::setFittedText(last, QString());
    utils::setFittedText(status, QString());
    utils::setWidgetColor(frame, Qt::red);
    frame->setEnabled(false);
    return;
  }
  const auto since = [](std::time_t date) { return utils::formatDateInterval(long(date)); };
  // The task runs when its last start is later than every kind of ending. The comparison is
  // strict: a start at 500 with a stop at 400 means running, but a start and a completion both at
  // 500 do not.
  const bool running = h.lastStart > h.lastCompletion && h.lastStart > h.lastStop &&
                       h.lastStart > h.lastSuspension && h.lastStart > h.lastFailure;
  TaskPWrapper task;
  // The task is needed for its progress alone, so it is read only during a run.
  if (running && !VigilManager::getTask(id, task) && Silent()) return;
  frame->setEnabled(true);
  // With a completed run known, its id replaces the present run's, and the statistics and the
  // threats link then refer to that run. Without one, the present run's own id stays.
  if (running) {
    utils::setFittedText(last, tr("%1% completed").arg(task.getTaskProgressPercent()));
    // The status below keeps the last completed run's result.
    if (h.completedRuntimeTaskId != 0) h.runtimeTaskId = h.completedRuntimeTaskId;
  } else if (h.lastCompletion > h.lastFailure && h.lastCompletion > h.lastStop &&
             h.lastCompletion > h.lastSuspension) {
    // The latest event decides this text, and an equal date falls to a later branch: a completion
    // and a stop both at 500 read as stopped. The link in the text opens the run's statistics,
    // which are read further down.
    utils::setFittedText(last, tr("Completed <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago").arg(since(h.lastCompletion)));
  } else if (h.lastStop > h.lastFailure && h.lastStop > h.lastSuspension) {
    utils::setFittedText(last, tr("Stopped <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago").arg(since(h.lastStop)));
  } else if (h.lastSuspension > h.lastFailure) {
    utils::setFittedText(last, tr("Suspended <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago").arg(since(h.lastSuspension)));
  } else if (h.lastFailure > 0) {
    // A failed run has no statistics read for it, so its text carries no link and the function
    // ends here.
    utils::setFittedText(last, tr("Stopped %1 ago").arg(since(h.lastFailure)));
    utils::setFittedText(status, tr("Error occured during the last scan"));
    utils::setWidgetColor(frame, Qt::red);
    return;
  }

  const Qt::GlobalColor neverRan = full ? Qt::yellow : Qt::green;
  // Zero means the log named no run of this task. The time text set above is replaced too, since
  // there is no run it could speak of.
  if (h.runtimeTaskId == 0) {
    utils::setFittedText(last, tr("Not accomplished yet"));
    utils::setFittedText(status, tr("Scan has not been performed"));
    utils::setWidgetColor(frame, neverRan);
    return;
  }
  bool incomplete = false;
  if (!VigilManager::getOdsTaskStat(h.runtimeTaskId, h.statistics, &incomplete) && Silent()) return;
  if (incomplete) {
    // The run's counters are not known: nothing said of its threats, and
    // no link to counters that would be another run's.
    static const QRegularExpression anchor(QStringLiteral("</?a\\b[^>]*>"));
    // Removes the opening and closing link tags but keeps the words between them, so the elapsed
    // time stays readable and can no longer be clicked.
    utils::setFittedText(last, utils::fullText(last).remove(anchor));
    utils::setFittedText(status, tr("The results of the last scan are unknown: the statistics are incomplete"));
    utils::setWidgetColor(frame, Qt::yellow);
    return;
  }
  if (h.statistics.ThreatsFound != 0) {
    // Red when something is left uncured, yellow when all was dealt with: three threats with one
    // object not cured give red, three with none left give yellow.
    utils::setWidgetColor(frame, h.statistics.NotCuredObjects != 0 ? Qt::red : Qt::yellow);
    utils::setFittedText(status, tr("<a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%n threat(s)</a> has been detected during the last scan",
                       nullptr, static_cast<int>(h.statistics.ThreatsFound)));
  } else if (h.lastCompletion != 0) {
    // Needs a completed run on record, because a scan broken off early proves nothing by finding
    // no threats.
    utils::setFittedText(status, tr("No threats detected during the last scan"));
    utils::setWidgetColor(frame, Qt::green);
  } else {
    // Reached when no threats were counted and no run has ever completed, for example when the
    // first scan was stopped.
    utils::setFittedText(status, tr("Scan has not been performed"));
    utils::setWidgetColor(frame, neverRan);
  }
}

// Walks the task's state changes from the newest back and notes the latest date of each kind.
// Example, newest first: run 8 started, run 7 stopped, run 6 completed. Then runtimeTaskId is 8
// and completedRuntimeTaskId is 6. An empty log returns true and leaves the history as it was.
bool ProtectionTab::updateTaskHistory(TaskId id, TaskHistory* history) {
  // The four passing states are filtered out in the query, so they use up none of the
  // kHistoryLimit entries.
  const QString filter =
      QStringLiteral("( (ObjectID == i'%1') and (TaskId == i'%2') and (TaskState != i'%3') and "
                     "(TaskState != i'%4') and (TaskState != i'%5') and (TaskState != i'%6') )")
          .arg(kTaskStateChanged)
          .arg(id)
          .arg(int(TaskState::Starting))
          .arg(int(TaskState::Stopping))
          .arg(int(TaskState::Suspending))
          .arg(int(TaskState::Resuming));
  std::vector<VigilManager::EventHistoryEntry> entries;
  // On failure nothing in the history has been changed yet.
  if (!VigilManager::getEventsHistory(0, kHistoryLimit, entries, VigilManager::newestFirst(filter)))
    return false;
  bool first = true;
  for (const VigilManager::EventHistoryEntry& entry : entries) {
    const auto record =
        std::dynamic_pointer_cast<const Vigil::EventStorage::TaskStateChangedEvent>(entry.record);
    if (!record) continue;
    int runtime = 0;
    TaskState::Type state = TaskState::Unknown;
    int reason = 0;
    try {
      const auto& box = record->GetObject();
      runtime = box.Header.RuntimeTaskId;
      state = box.EventData.TaskState.Get().GetValue();
      reason = box.EventData.TaskStateReason.Get().GetValue();
    } catch (const std::exception&) {
      continue;  // a value this build has no name for: not a change it can place
    }
    // The newest entry that could be decoded names the latest run. Entries skipped above leave the
    // flag set, so the next one gets its turn.
    if (first) {
      history->runtimeTaskId = static_cast<TaskId>(runtime);
      first = false;
    }
    const std::time_t date = entry.date;
    if (state == TaskState::Started || state == TaskState::Resumed) {
      // A resumed task counts as started again, which puts its start after the suspension and
      // makes it running for updateScanBar().
      Raise(history->lastStart, date);
    } else if (state == TaskState::Stopped && reason == Loom::Settings::TaskStateReason::Completion) {
      Raise(history->lastCompletion, date);
      history->completedRuntimeTaskId = static_cast<TaskId>(runtime);
      // Older entries cannot change the picture once a completed run is found.
      break;
    } else if (state == TaskState::Stopped) {
      // The walk goes on after a stop or a suspension, because an earlier completed run may still
      // follow and its result is wanted.
      Raise(history->lastStop, date);
    } else if (state == TaskState::Suspended) {
      Raise(history->lastSuspension, date);
    } else if (state == TaskState::Failed) {
      Raise(history->lastFailure, date);
      // A failure also ends the walk, so a completion older than it is not looked up in this pass.
      break;
    }
  }
  return true;
}

void ProtectionTab::critical(const QString& text) {
  QMessageBox::critical(this, tr("Error"), text, QMessageBox::Ok);
}

// What a click on a frame does depends on the task's state: a task under way just shows when it
// started, a suspended scan asks what to do, a suspended update is resumed, and anything else is
// started. For the custom scan, starting means opening the scan area dialog.
void ProtectionTab::restartTask(TaskId id) {
  TaskPWrapper task;
  if (!VigilManager::getTask(id, task)) {
    critical(id == kUpdateTask ? tr("Couldn't get update task") : tr("Couldn't get ODS task"));
    return;
  }
  const bool scan = id == kFullScanTask || id == kCustomScanTask;
  switch (task.getCurrentTaskState().GetValue()) {
    case TaskState::Started:
    case TaskState::Starting:
    case TaskState::Resumed:
    case TaskState::Resuming:
      QToolTip::showText(QCursor::pos(),
                         tr("Task started %1 ago").arg(utils::formatDateInterval(long(task.getTaskStartTime()))),
                         checkCompFrame, checkCompFrame->geometry());
      break;
    case TaskState::Suspended:
      if (!scan) {
        if (!VigilManager::resumeTask(task)) critical(tr("Couldn't resume task"));
        break;
      } else {
        RestartScanDialog dialog(this);
        const int answer = dialog.exec();
        // Declared after the dialog has closed, so that it does not cover the time the user spends
        // answering.
        const WaitCursor wait;
        if (answer == RestartScanDialog::kResume) {
          if (!VigilManager::resumeTask(task)) critical(tr("Couldn't resume ODS task"));
        } else if (answer == RestartScanDialog::kRestart) {
          // A restart is a stop followed by a start, and the second step is taken only if the
          // first one succeeded. Any other answer from the dialog leaves the task suspended.
          if (!VigilManager::stopTask(task)) {
            critical(tr("Couldn't stop ODS task"));
          } else if (id == kCustomScanTask) {
            scanAreaDialog->show(task);
          } else if (!VigilManager::startTask(task)) {
            critical(tr("Couldn't start ODS task"));
          }
        }
      }
      break;
    default:
      if (id == kCustomScanTask) {
        scanAreaDialog->show(task);
      } else {
        const WaitCursor wait;
        if (!VigilManager::startTask(task))
          critical(id == kUpdateTask ? tr("Couldn't start update task") : tr("Couldn't start ODS task"));
      }
      break;
  }
  // Has to be set before refresh(), which uses it up. It is set even when a start failed or the
  // dialog was dismissed, so the clicked task's row is selected if it has one.
  restartedTaskId = id;
  refresh();
}

// Judges by the task stored in the current row. Both buttons are off unless the row is a user task
// that is started, resumed or suspended.
void ProtectionTab::updateTaskButtons() {
  const TaskPWrapper task = currentTask();
  const TaskState::Type state = task.getCurrentTaskState().GetValue();
  if (!task.get() || !isUserTask(task) || !IsRunningState(state)) {
    suspendButton->setEnabled(false);
    stopButton->setEnabled(false);
    return;
  }
  // One button serves both directions. Its text follows the same test on_suspendButton_clicked()
  // makes, so the two must change together.
  if (state == TaskState::Suspended) {
    suspendButton->setText(tr("Resume"));
    suspendButton->setIcon(QIcon(QStringLiteral(":/images/btn_start_active.png")));
  } else {
    suspendButton->setText(tr("Suspend"));
    suspendButton->setIcon(QIcon(QStringLiteral(":/images/btn_pause_active.png")));
  }
  stopButton->setEnabled(true);
  // An update can be stopped but not suspended.
  suspendButton->setEnabled(task.getTaskClass().GetValue() != TaskClass::Update);
}

void ProtectionTab::on_suspendButton_clicked() {
  TaskPWrapper task = currentTask();
  if (!taskTree->currentItem()) return;
  // Turned off at once so that a second click cannot repeat the request. updateTaskButtons() sets
  // it again later.
  suspendButton->setEnabled(false);
  if (task.getCurrentTaskState().GetValue() == TaskState::Suspended) {
    if (!VigilManager::resumeTask(task)) critical(tr("Couldn't resume task %1").arg(task.getTaskName()));
  } else if (!VigilManager::suspendTask(task)) {
    critical(tr("Couldn't suspend task %1").arg(task.getTaskName()));
  }
}

void ProtectionTab::on_stopButton_clicked() {
  // A local wrapper, so the message below can still name the task if the rows are replaced while
  // the box is open.
  TaskPWrapper task = currentTask();
  if (!taskTree->currentItem()) return;
  stopButton->setEnabled(false);
  if (!VigilManager::stopTask(task)) critical(tr("Couldn't stop task %1").arg(task.getTaskName()));
}

// Shows the statistics as updateScanBar() last stored them and reads nothing new.
void ProtectionTab::showScanResults(const TaskHistory& history, const QLabel* title) {
  ScanResultsDialog dialog(history.statistics, tr("task \"%1\"").arg(utils::fullText(title)), this);
  dialog.exec();
}

void ProtectionTab::on_lastCheckLabel_linkActivated(const QString&) {
  showScanResults(fullScanHistory_, checkCompLabel);
}

void ProtectionTab::on_lastSelectedCheckLabel_linkActivated(const QString&) {
  showScanResults(customScanHistory_, checkSelectedLabel);
}

void ProtectionTab::on_checkStatus_linkActivated(const QString&) {
  // During a run this is the last completed run's id, if there is one, so the threats listed
  // belong to the result shown in the frame.
  if (fullScanHistory_.runtimeTaskId != 0) emit showTaskThreats(fullScanHistory_.runtimeTaskId);
}

void ProtectionTab::on_selectedCheckStatus_linkActivated(const QString&) {
  if (customScanHistory_.runtimeTaskId != 0) emit showTaskThreats(customScanHistory_.runtimeTaskId);
}

void ProtectionTab::on_checkCompFrame_clicked() {
  restartTask(kFullScanTask);
  // restartTask() returns without refreshing when the task cannot be read, and this call covers
  // that case as well.
  refresh();
}

void ProtectionTab::on_checkSelectedFrame_clicked() {
  restartTask(kCustomScanTask);
  refresh();
}

void ProtectionTab::on_updateBasesFrame_clicked() {
  restartTask(kUpdateTask);
  refresh();
}

void ProtectionTab::changeEvent(QEvent* event) {
  if (event->type() != QEvent::LanguageChange) {
    QWidget::changeEvent(event);
    return;
  }
  retranslateUi(this);
  // Must follow retranslateUi(), which puts the plain titles back into the labels and so undoes
  // the fitting.
  fitTitles();
  // The texts set by code are not part of the form, so they change language only through a
  // refresh. A hidden tab keeps them until refresh() next runs.
  if (isVisible()) refresh();
}

void ProtectionTab::fitTitles() {
  // Room up to the frame's top edge for a second line.
  for (QLabel* title : {checkCompLabel, checkSelectedLabel, updateLabel})
    utils::setFittedTitle(title, title->text(), title->y() - kTitleTopMargin);
}
