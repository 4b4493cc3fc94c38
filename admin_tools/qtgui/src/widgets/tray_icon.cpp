/*
 * Shows the state of the tasks as a system tray icon with a menu and balloons. Clicks do no work
 * here: they leave as iconAction signals for a listener to act on. In the other direction,
 * customEvent puts popups in a queue that a timer drains by one balloon a tick, while task changes
 * lead to updateState, which reads the task list anew and picks the icon. The two paths meet in
 * lastCritical_, the time of the last critical popup, which gives the icon its warning form.
 */
#include "admin_tools/qtgui/src/widgets/tray_icon.h"

#include <QEvent>
#include <QIcon>

#include "admin_tools/qtgui/src/widgets/utils.h"

using VigilManager::MessagePopupEvent;
using VigilManager::TaskPWrapper;
using VigilManager::TaskState;

namespace {

bool Running(TaskState state) { return state == TaskState::Started || state == TaskState::Resumed; }

// A task in such a state is not Running either, so an updateState from another cause counts it as
// stopped.
bool Passing(TaskState state) {
  return state == TaskState::Starting || state == TaskState::Stopping ||
         state == TaskState::Suspending || state == TaskState::Resuming;
}

}  // namespace

// The functions in services may be empty, as they are tested before the call. The first
// updateState emits StateUpdated before a caller can have connected to this object.
TrayIcon::TrayIcon(Services services)
    : QWidget(nullptr),
      services_(std::move(services)),
      openAction_(QIcon(":/images/main_on16.png"), QString(), this),
      scanAction_(QIcon(":/images/scanit.png"), QString(), this),
      updateAction_(QIcon(":/images/update.png"), QString(), this),
      settingsAction_(QIcon(":/images/main_settings.png"), QString(), this),
      aboutAction_(QIcon(":/images/main_help.png"), QString(), this),
      tray_(this),
      menu_(this) {
  utils::registerImages();
  menu_.addAction(&openAction_);
  menu_.addAction(&settingsAction_);
  menu_.addAction(&aboutAction_);
  menu_.addSeparator();
  menu_.addAction(&scanAction_);
  menu_.addAction(&updateAction_);
  connect(&openAction_, &QAction::triggered, this, &TrayIcon::open);
  connect(&settingsAction_, &QAction::triggered, this, &TrayIcon::settings);
  connect(&aboutAction_, &QAction::triggered, this, &TrayIcon::about);
  connect(&scanAction_, &QAction::triggered, this, &TrayIcon::scan);
  connect(&updateAction_, &QAction::triggered, this, &TrayIcon::update);
  tray_.setContextMenu(&menu_);
  connect(&tray_, &QSystemTrayIcon::activated, this, &TrayIcon::iconActivated);
  connect(&tray_, &QSystemTrayIcon::messageClicked, this, &TrayIcon::msgClicked);

  updateState();
  if (services_.startEventThread) services_.startEventThread(this);
  connect(&timer_, &QTimer::timeout, this, &TrayIcon::showMessage);
  // The actions were built with empty texts; this call gives them their first words.
  retranslateUi();
  tray_.show();
  queue_.emplace_back(MessagePopupEvent::Information, tr("Click icon to open Brimvault Sentinel"));
  timer_.start(kFirstInterval);
}

QList<QAction*> TrayIcon::menuActions() const {
  return {const_cast<QAction*>(&openAction_), const_cast<QAction*>(&settingsAction_),
          const_cast<QAction*>(&aboutAction_), const_cast<QAction*>(&scanAction_),
          const_cast<QAction*>(&updateAction_)};
}

void TrayIcon::retranslateUi() {
  openAction_.setText(tr("Brimvault Sentinel"));
  scanAction_.setText(tr("Full scan"));
  updateAction_.setText(tr("Update databases"));
  settingsAction_.setText(tr("Settings"));
  aboutAction_.setText(tr("About"));
  tray_.setToolTip(tr("Brimvault Sentinel"));
}

std::time_t TrayIcon::now() const { return services_.now ? services_.now() : std::time(nullptr); }

void TrayIcon::iconActivated(QSystemTrayIcon::ActivationReason reason) {
  if (reason == QSystemTrayIcon::DoubleClick) emit iconAction(ToggleWindow);
}

void TrayIcon::open() { emit iconAction(OpenWindow); }
void TrayIcon::scan() { emit iconAction(FullScan); }
void TrayIcon::update() { emit iconAction(UpdateBases); }
void TrayIcon::settings() { emit iconAction(ShowSettings); }
void TrayIcon::about() { emit iconAction(ShowAbout); }
void TrayIcon::msgClicked() { emit iconAction(MessageClicked); }

// Qt delivers posted events in the widget's own thread, so the queue and lastCritical_ have no
// lock. The type is compared first because static_cast checks nothing.
void TrayIcon::customEvent(QEvent* event) {
  if (event->type() == MessagePopupEvent::kType)
    handleMessagePopupEvent(*static_cast<MessagePopupEvent*>(event));
  else if (event->type() == VigilManager::TaskChangedEvent::kType)
    handleTaskChangedEvent(*static_cast<VigilManager::TaskChangedEvent*>(event));
  else if (event->type() == VigilManager::UpdateStateEvent::kType)
    updateState();
}

void TrayIcon::changeEvent(QEvent* event) {
  if (event->type() == QEvent::LanguageChange) retranslateUi();
  else QWidget::changeEvent(event);
}

// A full queue loses its oldest message. The icon reacts to a critical one on arrival, without
// waiting for its balloon.
void TrayIcon::handleMessagePopupEvent(const MessagePopupEvent& event) {
  if (queue_.size() >= kQueueLimit) queue_.pop_front();
  queue_.push_back(event);
  if (event.getType() == MessagePopupEvent::Critical) handleError();
}

void TrayIcon::handleError() {
  const std::time_t current = now();
  if (lastCritical_ == 0 || current - lastCritical_ >= kWarnSeconds) {
    // QTimer drops the call if this widget is gone by then; a singleShot from services gets no
    // such context and must not run it after that.
    auto refresh = [this] { updateState(); };
    if (services_.singleShot) services_.singleShot(kWarnSeconds * 1000, refresh);
    else QTimer::singleShot(kWarnSeconds * 1000, this, refresh);
  }
  // Set after the test above, which needs the earlier time, and before updateState, which reads
  // the new one.
  lastCritical_ = current;
  updateState();
}

// A passing state leaves the icon as it was until a settled state is reported.
void TrayIcon::handleTaskChangedEvent(VigilManager::TaskChangedEvent& event) {
  if (!Passing(event.getTask().getCurrentTaskState())) updateState();
}

void TrayIcon::showMessage() {
  if (!queue_.empty()) {
    // A copy, since pop_front destroys the element it came from.
    const MessagePopupEvent message = queue_.front();
    queue_.pop_front();
    switch (message.getType()) {
      case MessagePopupEvent::Information:
        showBalloon(tr("Info"), message.getMessage(), QSystemTrayIcon::Information, kBalloonTime);
        break;
      case MessagePopupEvent::Warning:
        showBalloon(tr("Warning"), message.getMessage(), QSystemTrayIcon::Warning, kBalloonTime);
        break;
      case MessagePopupEvent::Critical:
        showBalloon(tr("Critical"), message.getMessage(), QSystemTrayIcon::Critical, kBalloonTime);
        break;
    }
  }
  // Done on an empty queue too. The test keeps later ticks from restarting the running timer.
  if (timer_.interval() > kInterval) timer_.setInterval(kInterval);
}

void TrayIcon::showBalloon(const QString& title, const QString& message,
                           QSystemTrayIcon::MessageIcon icon, int msec) {
  tray_.showMessage(title, message, icon, msec);
}

void TrayIcon::updateState() {
  std::vector<TaskPWrapper> tasks;
  // A failed read counts as no tasks: the icon turns to its off form, and the two menu actions
  // stay as they were.
  if (!services_.getTaskList || !services_.getTaskList(tasks)) tasks.clear();
  for (const TaskPWrapper& task : tasks) {
    const VigilManager::TaskId id = task.getPersistentTaskId();
    if (id != kFullScanTask && id != kUpdateTask) continue;
    const bool running = Running(task.getCurrentTaskState());
    (id == kFullScanTask ? scanAction_ : updateAction_).setEnabled(!running);
  }
  // Zero means no recent critical message. The mark ends at exactly kWarnSeconds, and must be
  // cleared before the icon is chosen.
  if (lastCritical_ != 0 && now() - lastCritical_ >= kWarnSeconds) lastCritical_ = 0;
  iconName_ = chooseIcon(tasks, lastCritical_ != 0);
  tray_.setIcon(QIcon(iconName_));
  emit iconAction(StateUpdated);
}

// A warning hides an update, and an update hides a scan; OAS sets on or off independently. With
// OAS and an update running the result is ":/images/ico_oas_on_update.png"; a critical message
// with no tasks gives ":/images/ico_oas_off_warn.png".
QString TrayIcon::chooseIcon(const std::vector<TaskPWrapper>& tasks, bool critical) {
  bool oas = false, update = false, ods = false;
  for (const TaskPWrapper& task : tasks) {
    if (!Running(task.getCurrentTaskState())) continue;
    switch (task.getTaskClass()) {
      case VigilManager::TaskClass::OAS: oas = true; break;
      case VigilManager::TaskClass::ODS: ods = true; break;
      case VigilManager::TaskClass::Update: update = true; break;
      default: break;
    }
  }
  const char* state = critical ? "_warn" : update ? "_update" : ods ? "_ods" : "";
  return QStringLiteral(":/images/ico_oas_") + (oas ? "on" : "off") + state + ".png";
}
