/*
 * Keeps the main window in step with the services. Timer ticks, tab changes, the window being
 * shown and the tray icon's state updates lead to refresh(), which reads the product information
 * first, because the status line and the protection tab both work from appInfo_. When the services
 * fall silent, the single-shot probe_ takes over until one answers. timer_ runs only between
 * showEvent() and hideEvent(), and a null trayIcon_ means that closing the window ends the
 * program.
 */
#include "admin_tools/qtgui/src/widgets/dashboard.h"

#include <algorithm>
#include <functional>

#include <QApplication>
#include <QCloseEvent>
#include <QMessageBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QSystemTrayIcon>
#include <QTabBar>
#include <QThread>

#include "admin_tools/qtgui/src/widgets/about_dialog.h"
#include "admin_tools/qtgui/src/widgets/settings_dialog.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

using VigilManager::TaskState;

namespace {

constexpr VigilManager::TaskId kOnAccessTask = 8;
constexpr const char* kHelpTopics[] = {"35824.htm", "35825.htm", "35826.htm"};

}  // namespace

DashBoard::DashBoard(Options options) : QMainWindow(nullptr) {
  utils::registerImages();
  setupUi(this);
  const auto available = options.trayAvailable ? options.trayAvailable
                                               : std::function<bool()>(&QSystemTrayIcon::isSystemTrayAvailable);
  const auto wait = options.waitASecond ? options.waitASecond : std::function<void()>([] { QThread::sleep(1); });
  // Blocks the constructor while it waits. A tray found at the third try costs two waits; no tray
  // costs 30, since the last failed try waits as well.
  for (int attempt = 0; attempt < kTrayTries; ++attempt) {
    if (available()) {
      trayIcon_ = new TrayIcon(options.tray);  // lives as long as the process
      break;
    }
    wait();
  }
  timer_.setInterval(kRefreshInterval);
  connect(&timer_, &QTimer::timeout, this, &DashBoard::timeoutHandler);
  probe_.setSingleShot(true);
  connect(&probe_, &QTimer::timeout, this, &DashBoard::probeHandler);
  connect(tabWidget, &QTabWidget::currentChanged, this, &DashBoard::tabChangedHandler);
  connect(avTab, &ProtectionTab::showTaskThreats, this, &DashBoard::showTaskThreats);
  // Must exist before the event filters go in: eventFilter() and closeEvent() use it without a
  // null test. As a child of the window it is deleted with it.
  settingsDialog_ = new SettingsDialog(this);
  settingsLink->installEventFilter(this);
  titleFrame->installEventFilter(this);
  utils::localizeWidgetImages(Header);
  fitTabBar();
  if (trayIcon_) {
    // Otherwise Qt would quit the application once its last visible window closes, and the tray
    // icon would go with it.
    QApplication::setQuitOnLastWindowClosed(false);
    hide();
    connect(trayIcon_, &TrayIcon::iconAction, this, &DashBoard::iconActionHandler);
  } else {
    show();
  }
}

DashBoard::~DashBoard() = default;

void DashBoard::iconActionHandler(TrayIcon::IconAction action) {
  switch (action) {
    case TrayIcon::ToggleWindow:
      setVisible(!isVisible());
      break;
    case TrayIcon::OpenWindow:
      setVisible(true);
      break;
    case TrayIcon::FullScan:
      avTab->restartTask(ProtectionTab::kFullScanTask);
      break;
    case TrayIcon::UpdateBases:
      avTab->restartTask(ProtectionTab::kUpdateTask);
      break;
    case TrayIcon::ShowSettings:
      if (!isVisible()) setVisible(true);
      settingsDialog_->show();
      break;
    case TrayIcon::ShowAbout:
      // The window may be hidden with its timer stopped, so appInfo_ may be old by now.
      readProductInfo();
      showAbout();
      break;
    case TrayIcon::MessageClicked:
      break;
    case TrayIcon::StateUpdated:
      // A hidden window can skip this, because showEvent() does a full refresh.
      if (isVisible()) refresh(false);
      break;
  }
}

void DashBoard::readProductInfo() {
  // Services that do not answer leave the last information read (the about
  // box shows it); one that answers without it means no product.
  if (!VigilManager::getProductInfo(appInfo_) && VigilManager::servicesAnswering()) appInfo_ = {};
}

void DashBoard::showAbout() {
  AboutDialog dialog(appInfo_, this);
  dialog.exec();
}

void DashBoard::refresh(bool full) {
  switch (utils::serviceGate()) {
    case utils::ServiceGate::Busy:
      return;  // try again at the next tick
    case utils::ServiceGate::Silent:
      showNotAnswering();
      return;
    case utils::ServiceGate::Open:
      break;
  }
  // Each step's calls may be the ones that find the services silent; the
  // steps after it wait then: the status would read a silent product as not
  // started, and the tabs keep what they show while nobody answers.
  const std::function<void()> steps[] = {
      [this] { readProductInfo(); },
      [this] { updateBubbleStatus(); },
      [this, full] { refreshCurrentTab(full); },
  };
  for (const std::function<void()>& step : steps) {
    step();
    // A status that the failing step has just set is replaced as well, since showNotAnswering()
    // writes over it.
    if (!VigilManager::servicesAnswering()) {
      showNotAnswering();
      return;
    }
  }
}

void DashBoard::refreshCurrentTab(bool full) {
  switch (tabWidget->currentIndex()) {
    case 0:
      // Handed over first, so that the tab already has the information just read when it
      // refreshes.
      avTab->setAppInfo(appInfo_);
      avTab->refresh();
      break;
    case 1:
      statTab->refresh();
      break;
    case 2:
      if (full) logTab->refresh();
      break;
    default:
      break;
  }
}

void DashBoard::showNotAnswering() {
  setStatus(tr("Anti-Virus service does not answer"), Qt::red);
  // The window stays usable: the tabs keep the last contents they read.
  tabWidget->setEnabled(true);
  // A pending probe is left alone: ticks and tab changes that come here meanwhile would otherwise
  // keep pushing its question back.
  if (!probe_.isActive()) probe_.start(probePause_);
}

void DashBoard::probeHandler() {
  if (!VigilManager::probeServices()) {
    // Lasting silence gives pauses of 500, 1000, 2000 and 4000 ms, then 4000 each time. probe_
    // fires once, so it has to be armed again here.
    probePause_ = std::min(probePause_ * 2, kLongestProbePause);
    probe_.start(probePause_);
    return;
  }
  // Reset before refresh(), which may meet silence again and start the probe with this pause.
  probePause_ = kFirstProbePause;
  if (isVisible()) refresh(true);
  if (trayIcon_) trayIcon_->updateState();
}

void DashBoard::setStatus(const QString& text, Qt::GlobalColor colour) {
  avStateLabel->setText(text);
  utils::setWidgetColor(bubbleFrameTop, colour);
  utils::setWidgetColor(bubbleFrameBottom, colour);
}

void DashBoard::updateBubbleStatus() {
  if (appInfo_.AVProductInstallationDate == 0) {
    setStatus(tr("Anti-Virus is not started"), Qt::red);
    // Switching the tab emits currentChanged, so tabChangedHandler() runs a nested full refresh
    // from here. It ends there, because the index is 0 by then.
    if (tabWidget->currentIndex() != 0) tabWidget->setCurrentIndex(0);
    tabWidget->setEnabled(false);
    return;
  }
  tabWidget->setEnabled(true);
  VigilManager::UpdateStat update;
  bool updateIncomplete = false;
  const bool haveUpdate = VigilManager::getUpdateStat(update, &updateIncomplete);
  if (!haveUpdate) update = {};
  if (haveUpdate && update.CurrentAVBasesDate == 0) {
    setStatus(tr("Anti-Virus bases are not installed"), Qt::red);
    return;
  }
  VigilManager::TaskPWrapper oas;
  if (VigilManager::getTask(kOnAccessTask, oas)) {
    const TaskState::Type state = oas.getCurrentTaskState().GetValue();
    if (state == TaskState::Suspended) {
      setStatus(tr("OAS task is suspended"), Qt::red);
      return;
    }
    // Started and Resumed both count as running; any other state, with Suspended already handled
    // above, shows as not started.
    if (state != TaskState::Started && state != TaskState::Resumed) {
      setStatus(tr("OAS task is not started"), Qt::red);
      return;
    }
  }
  const int bases = update.CurrentBasesState.Get().GetValue();
  // Filled only by the last condition below, so the service is not asked when an earlier row has
  // set the status. Reaching the limit is enough: 100 used of 100 warns, 99 does not.
  VigilManager::QuarantineSize quarantine;
  // Incomplete statistics hide the state of the bases (the rows above that
  // need it were passed): that the state is not known comes in its place.
  if (updateIncomplete)
    setStatus(tr("The statistics are incomplete"), Qt::yellow);
  else if (bases == Loom::Update::AVBasesState::Archaic)
    setStatus(tr("Anti-Virus bases are totally out of date"), Qt::red);
  else if (bases == Loom::Update::AVBasesState::Outdated)
    setStatus(tr("Anti-Virus bases are out of date"), Qt::yellow);
  else if (VigilManager::getQuarantineSize(quarantine) && quarantine.usedSize >= quarantine.softSizeLimit)
    setStatus(tr("Insufficient free space in quarantine"), Qt::yellow);
  else
    setStatus(tr("Your computer is protected"), Qt::green);
}

void DashBoard::showTaskThreats(VigilManager::TaskId runtimeTaskId) {
  // Run 57 gives RuntimeTaskId == i'57' with ObjectID 3 or 11. The filter is set before the tab
  // changes, because the change itself reads the log.
  logTab->setLogFilter(QString::fromLatin1(kThreatsFilter).arg(runtimeTaskId).arg(3).arg(11));
  // setCurrentIndex() emits nothing when the log tab is already in front, so the refresh is called
  // directly.
  if (tabWidget->currentIndex() == 2) refresh(true);
  else tabWidget->setCurrentIndex(2);
}

void DashBoard::timeoutHandler() { refresh(false); }

void DashBoard::tabChangedHandler() {
  // A run's filter lasts only while the log tab is in front; moving to another tab drops it.
  if (tabWidget->currentIndex() != 2) logTab->setLogFilter(QString());
  refresh(true);
}

void DashBoard::on_helpLink_linkActivated(const QString&) {
  const int tab = tabWidget->currentIndex();
  // currentIndex() is -1 without a current tab, and the upper bound must match the length of
  // kHelpTopics, which follows the tabs' order.
  if (tab >= 0 && tab < 3) utils::openHelpPage(kHelpTopics[tab]);
}

void DashBoard::on_manualLink_linkActivated(const QString&) { utils::openHelpPage("index.htm"); }

bool DashBoard::eventFilter(QObject* watched, QEvent* event) {
  // Qt reports the second press of a double click as MouseButtonDblClick, so both types count. The
  // type is tested first because only a mouse event may be cast.
  if ((event->type() == QEvent::MouseButtonPress || event->type() == QEvent::MouseButtonDblClick) &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == settingsLink) {
      settingsDialog_->show();
      return true;
    }
    if (watched == titleFrame) {
      showAbout();
      return true;
    }
  }
  return QMainWindow::eventFilter(watched, event);
}

// show() and hide() come through here too, so each way of opening the window also asks for it to
// be activated and raised.
void DashBoard::setVisible(bool visible) {
  QMainWindow::setVisible(visible);
  if (visible) {
    activateWindow();
    raise();
  }
}

void DashBoard::closeEvent(QCloseEvent* event) {
  // Anything but Yes, including closing the box, keeps the window open. With a tray the accepted
  // close below merely hides the window.
  if (!trayIcon_ &&
      QMessageBox::warning(this, tr("Brimvault Sentinel is about to close"),
                           tr("No system tray found. Closing this window will exit application. "
                              "Do you want to quit?"),
                           QMessageBox::Yes | QMessageBox::No, QMessageBox::No) != QMessageBox::Yes) {
    event->ignore();
    return;
  }
  if (settingsDialog_->isVisible()) settingsDialog_->hide();
  event->accept();
}

void DashBoard::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  refresh(true);
  // Invalid until the window has been hidden once, so the first showing keeps the form's geometry.
  if (geometry_.isValid()) setGeometry(geometry_);
  timer_.start();
}

void DashBoard::hideEvent(QHideEvent* event) {
  timer_.stop();
  geometry_ = geometry();
  QMainWindow::hideEvent(event);
}

void DashBoard::changeEvent(QEvent* event) {
  if (event->type() != QEvent::LanguageChange) {
    QMainWindow::changeEvent(event);
    return;
  }
  // New titles change the tab bar's width, so fitTabBar() must follow. The status text was
  // translated when it was set and has to be set again: here if the window is visible, otherwise
  // by showEvent().
  retranslateUi(this);
  utils::localizeWidgetImages(Header);
  fitTabBar();
  if (isVisible()) refresh(false);
}

void DashBoard::fitTabBar() {
  // The sheet must hold such an entry for the bar to move. Longer names that end in left, such as
  // margin-left, match as well.
  static const QRegularExpression offset(QStringLiteral("left: -?\\d+px;"));
  QTabBar* bar = tabWidget->tabBar();
  bar->ensurePolished();  // the tabs' font comes from the style sheets
  // In a tab widget 900 px wide, tabs of 400 px get the full 420, tabs of 600 px get 300, and tabs
  // of 950 px get 0.
  const int left = std::clamp(tabWidget->width() - bar->sizeHint().width(), 0, kTabBarOffset);
  QString sheet = tabWidget->styleSheet();
  sheet.replace(offset, QStringLiteral("left: %1px;").arg(left));
  // Setting a style sheet makes Qt style the widget again, so an unchanged one is skipped.
  if (sheet != tabWidget->styleSheet()) tabWidget->setStyleSheet(sheet);
}
