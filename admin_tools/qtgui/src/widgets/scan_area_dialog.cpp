/*
 * Lets the user edit the list of paths a custom scan covers, then starts that scan. show() reads
 * the task's settings into tree rows; the links, the file dialog and drops change the rows; the
 * scan button runs requestScan(), which turns the rows back into areas, stores them and starts the
 * task. The tree is the working copy of the list and task_ is the task it belongs to, so show()
 * fills both and setVisible(false) empties both.
 */
#include "admin_tools/qtgui/src/widgets/scan_area_dialog.h"

#include <algorithm>
#include <atomic>
#include <vector>

#include <QApplication>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QHeaderView>
#include <QMessageBox>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QUrl>

#include "admin_tools/qtgui/src/shown_enumerations.h"
#include "admin_tools/qtgui/src/widgets/cancellable_call.h"
#include "admin_tools/qtgui/src/widgets/utils.h"
#include "admin_tools/qtgui/src/widgets/wait_cursor.h"

using Vigil::Settings::FSName;
using Vigil::Settings::FSType;
using VigilManager::ScanAreaP;

namespace {

const int kScanAreaMetaType =
    qRegisterMetaType<VigilManager::ScanAreaP>("VigilManager::ODSSettings::ScanAreaP");

// Null for a row without the role, since an invalid QVariant converts to an empty pointer. The
// area is shared, so a change made through the result reaches the row's own area.
ScanAreaP AreaOf(const QTreeWidgetItem* item) {
  return item->data(0, ScanAreaDialog::kAreaRole).value<ScanAreaP>();
}

}  // namespace

ScanAreaDialog::ScanAreaDialog(QWidget* parent)
    : QDialog(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowCloseButtonHint |
                          Qt::WindowMaximizeButtonHint) {
  (void)kScanAreaMetaType;
  setupUi(this);
  setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
  // The paths take what the short type texts leave of the dialog's width,
  // however wide the user makes it; a path longer than that is cut, and its
  // tooltip shows it whole.
  QHeaderView* header = scanAreaTree->header();
  // A stretching last section would override the resize mode set for column 1 below.
  header->setStretchLastSection(false);
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setSectionResizeMode(1, QHeaderView::ResizeToContents);
  setAcceptDrops(true);
  // The links are plain frames without a clicked signal, so their mouse presses are picked up in
  // eventFilter.
  for (QWidget* link : {static_cast<QWidget*>(addObjectLink), static_cast<QWidget*>(editObjectLink),
                        static_cast<QWidget*>(removeObjectLink)})
    link->installEventFilter(this);
  fitLinks();
}

void ScanAreaDialog::fitLinks() {
  const struct {
    QFrame* link;
    QLabel* label;
  } links[] = {{addObjectLink, label_6}, {editObjectLink, label_7}, {removeObjectLink, label_9}};
  for (const auto& [link, label] : links) {
    label->ensurePolished();  // the style sheet's font
    // A 110 px word in a label at x = 20 makes the frame at least 130 px wide; a 60 px word keeps
    // the 75 px and gives 95.
    const int width = std::max(kLinkTextWidth, label->sizeHint().width());
    label->resize(width, label->height());
    link->setMinimumWidth(label->x() + width);
  }
}

void ScanAreaDialog::show(VigilManager::TaskPWrapper& task) {
  // The task passed in is ignored here: a visible dialog stays with the task and rows it has.
  if (isVisible()) {
    setVisible(true);
    return;
  }
  VigilManager::ODSSettings settings;
  if (!VigilManager::getOdsTaskSettings(task, settings)) {
    QMessageBox::critical(this, "Error", tr("Failed to get custom scan settings"), QMessageBox::Ok);
    return;
  }
  // Off until addArea meets a ticked area. The itemChanged slot cannot do this, as it ignores
  // changes while the dialog is hidden.
  scanButton->setEnabled(false);
  for (const auto& area : settings.ScanScope) addArea(area);
  // Set only after the settings were read, so a failed read leaves no task behind.
  task_ = task;
  on_scanAreaTree_itemSelectionChanged();
  setVisible(true);
}

// hide() ends up here as well, which makes this the one place where the task and the rows are
// dropped.
void ScanAreaDialog::setVisible(bool visible) {
  QWidget::setVisible(visible);
  if (visible) {
    activateWindow();
    raise();
  } else {
    task_ = VigilManager::TaskPWrapper();
    scanAreaTree->clear();
  }
}

QTreeWidgetItem* ScanAreaDialog::addArea(const QString& path, bool ticked, bool local) {
  // A new row gets its tick before it joins the tree and so sends no itemChanged; Scan has to be
  // enabled by hand.
  if (ticked) scanButton->setEnabled(true);
  if (local) {
    if (QTreeWidgetItem* listed = findItem(path)) {
      listed->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
      return listed;
    }
  }
  auto* item = new QTreeWidgetItem;
  item->setText(0, path);
  item->setToolTip(0, path);
  if (local) item->setText(1, getFileTypeStr(path, FSType(FSType::Local), FSName(FSName::any)));
  item->setFlags(Qt::ItemIsSelectable | Qt::ItemIsUserCheckable | Qt::ItemIsEnabled);
  item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
  scanAreaTree->addTopLevelItem(item);
  return item;
}

// When two local areas of the task share a path, the second gets the first one's row back, and its
// tick and area replace those of the first.
QTreeWidgetItem* ScanAreaDialog::addArea(ScanAreaP area) {
  const QString path = QString::fromStdWString(area->AreaPath.Path);
  const FSType type = area->AreaPath.FSType.Get();
  QTreeWidgetItem* item = addArea(path, area->UseScanArea, type.GetValue() == FSType::Local);
  item->setData(0, kAreaRole, QVariant::fromValue(area));
  // Replaces the text the path form set, which knows no file system name and leaves column 1 empty
  // for a non-local path.
  item->setText(1, getFileTypeStr(path, type, area->AreaPath.FSName.Get()));
  return item;
}

bool ScanAreaDialog::isLocal(const QTreeWidgetItem* item) {
  const ScanAreaP area = AreaOf(item);
  return !area || area->AreaPath.FSType.Get().GetValue() == FSType::Local;
}

// Compares the text as it stands, without normalising: "/data" and "/data/" are two rows.
QTreeWidgetItem* ScanAreaDialog::findItem(const QString& path) const {
  for (int i = 0; i < scanAreaTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = scanAreaTree->topLevelItem(i);
    if (isLocal(item) && item->text(0) == path) return item;
  }
  return nullptr;
}

QString ScanAreaDialog::getFileTypeStr(const QString& path, const FSType& type, const FSName& name) {
  if (type.GetValue() != FSType::Local)
    return VigilManager::enumText(name) + QLatin1Char(' ') + VigilManager::enumText(type);
  const QFileInfo info(path);
  // exists() follows links, so a link whose target is gone reads as inaccessible. The link test
  // must come before isDir() and isFile(), which follow links too and would report the target's
  // type.
  if (!info.exists()) return tr("Inaccessible");
  if (info.isSymLink()) return tr("Symlink");
  if (info.isDir()) return tr("Directory");
  if (info.isFile()) return tr("File");
  return tr("Unknown");
}

void ScanAreaDialog::toggleButton(QWidget* link, bool enabled) {
  link->setEnabled(enabled);
  link->setCursor(enabled ? Qt::PointingHandCursor : Qt::ArrowCursor);
}

void ScanAreaDialog::on_scanAreaTree_itemSelectionChanged() {
  QTreeWidgetItem* current = scanAreaTree->currentItem();
  toggleButton(removeObjectLink, current != nullptr);
  toggleButton(editObjectLink, current != nullptr && isLocal(current));
}

void ScanAreaDialog::on_scanAreaTree_itemChanged(QTreeWidgetItem*, int column) {
  // Changes of the type text in column 1 arrive here too and have no bearing on Scan.
  if (column == 0 && isVisible()) checkScanButton();
}

void ScanAreaDialog::checkScanButton() {
  bool ticked = false;
  for (int i = 0; i < scanAreaTree->topLevelItemCount() && !ticked; ++i)
    ticked = scanAreaTree->topLevelItem(i)->checkState(0) == Qt::Checked;
  scanButton->setEnabled(ticked);
}

bool ScanAreaDialog::eventFilter(QObject* watched, QEvent* event) {
  // The type is tested first because the cast holds only for mouse events.
  if (event->type() != QEvent::MouseButtonPress ||
      static_cast<QMouseEvent*>(event)->button() != Qt::LeftButton)
    return false;
  QTreeWidgetItem* current = scanAreaTree->currentItem();
  // A row can be current without being selected; Edit and Remove act only when it is both.
  const bool onSelectedRow = current != nullptr && current->isSelected();
  if (watched == addObjectLink) {
    addItem();
    return true;
  }
  if (watched == editObjectLink) {
    // The enabled state is asked here because a filter sees the press before the widget can drop
    // it as disabled. The press is consumed even when nothing is done.
    if (onSelectedRow && editObjectLink->isEnabled()) editItem(current);
    return true;
  }
  if (watched == removeObjectLink) {
    if (onSelectedRow && removeObjectLink->isEnabled()) {
      // Deleting the item takes it out of the tree but sends no itemChanged, so Scan is worked out
      // again by hand.
      delete current;
      checkScanButton();
    }
    return true;
  }
  return false;
}

void ScanAreaDialog::addItem() {
  ScanAreaFileDialog dialog(this, QDir::homePath(), QFileDialog::ExistingFiles);
  if (dialog.exec() != QDialog::Accepted) return;
  for (const QString& path : dialog.selectedFiles()) addArea(path, true, true);
}

void ScanAreaDialog::editItem(QTreeWidgetItem* item) {
  // The inner block ends the file dialog, and the privilege lock it holds, before the row is
  // changed.
  QString path;
  {
    ScanAreaFileDialog dialog(this, QFileInfo(item->text(0)).dir().path(), QFileDialog::ExistingFile);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return;
    path = dialog.selectedFiles().front();
  }
  QTreeWidgetItem* other = findItem(path);
  // Keeps a local path listed once: the other row goes, along with its area, and the edited row
  // stays. Choosing the row's own path again finds the row itself, which must not be deleted.
  if (other != nullptr && other != item) delete other;
  // Only the texts change; an area kept by the row gets the new path in requestScan().
  item->setText(0, path);
  item->setToolTip(0, path);
  item->setText(1, getFileTypeStr(path, FSType(FSType::Local), FSName(FSName::any)));
  item->setCheckState(0, Qt::Checked);
}

void ScanAreaDialog::dragEnterEvent(QDragEnterEvent* event) {
  if (event->mimeData()->hasFormat(QStringLiteral("text/uri-list"))) event->acceptProposedAction();
}

void ScanAreaDialog::dropEvent(QDropEvent* event) {
  // One flag for each kind of message, so a drop of ten bad URLs shows at most two boxes; file
  // URLs among them are still added.
  bool schemeShown = false;
  bool invalidShown = false;
  for (const QUrl& url : event->mimeData()->urls()) {
    if (!url.isValid()) {
      if (!invalidShown)
        QMessageBox::critical(this, tr("Error"), tr("Invalid URL"), QMessageBox::Ok);
      invalidShown = true;
    } else if (url.scheme() == QLatin1String("file")) {
      addArea(url.path(), true, true);
    } else {
      if (!schemeShown)
        QMessageBox::critical(this, tr("Error"),
                              tr("URL scheme \"%1\" not supported").arg(url.scheme()),
                              QMessageBox::Ok);
      schemeShown = true;
    }
  }
  event->acceptProposedAction();
}

void ScanAreaDialog::on_cancelButton_clicked() { hide(); }

void ScanAreaDialog::on_helpLink_linkActivated(const QString&) { utils::openHelpPage(kHelpTopic); }

void ScanAreaDialog::on_scanButton_clicked() {
  if (!task_.get()) return;
  {
    const WaitCursor wait;
    const QString failure = requestScan();
    if (!failure.isEmpty()) QMessageBox::critical(this, tr("Error"), failure, QMessageBox::Ok);
  }
  // After a failure as after a start: shown again, the list is what the
  // task's settings hold then.
  hide();
}

QString ScanAreaDialog::requestScan() {
  // The list's areas, made here: the rows are this thread's.
  std::vector<ScanAreaP> areas;
  for (int i = 0; i < scanAreaTree->topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = scanAreaTree->topLevelItem(i);
    ScanAreaP area = AreaOf(item);
    // A user row gets a fresh factory area. A local task row may have been edited, so its text is
    // written back; a non-local one keeps the path it was read with.
    if (!area)
      area = VigilManager::defaultScanArea(item->text(0));
    else if (isLocal(item))
      area->AreaPath.Path = item->text(0).toStdWString();
    // Unticked rows are sent too, marked as unused, so they are listed again next time.
    area->UseScanArea = item->checkState(0) == Qt::Checked;
    areas.push_back(area);
  }
  // Not pressed twice while the request runs (the box is modal once shown).
  scanButton->setEnabled(false);
  enum class Failure { None, Settings, System, Started, Start };
  Failure failure = Failure::None;
  VigilManager::TaskPWrapper task = task_;  // the dialog may hide meanwhile
  bool cancelled = false;
  runCancellable(
      this, tr("Starting the custom scan…"), tr("Cancel"),
      [&](const std::atomic<bool>&) {
        // Read anew so that everything but the scan scope goes back as the task holds it now.
        VigilManager::ODSSettings settings;
        if (!VigilManager::getOdsTaskSettings(task, settings)) {
          failure = Failure::Settings;
          return false;
        }
        settings.ScanScope.clear();
        for (const ScanAreaP& area : areas) settings.ScanScope.push_back(area);
        // Asked before anything is written: a started or suspended task is refused with its
        // settings untouched. Only a stopped or failed one goes on to the write and then the
        // start, and the first step that fails decides the message.
        const VigilManager::TaskState state = task.getCurrentTaskState();
        if (state.GetValue() == VigilManager::TaskState::Unknown)
          failure = Failure::System;
        else if (state.GetValue() != VigilManager::TaskState::Stopped &&
                 state.GetValue() != VigilManager::TaskState::Failed)
          failure = Failure::Started;
        else if (!VigilManager::setOdsTaskSettings(task, settings))
          failure = Failure::Settings;
        else if (!VigilManager::startTask(task))
          failure = Failure::Start;
        return failure == Failure::None;
      },
      &cancelled);
  // Comes before the switch so that a request the user gave up shows no error, whatever the
  // failure says.
  if (cancelled) return {};
  switch (failure) {
    case Failure::None: return {};
    case Failure::Settings: return tr("Failed to set custom scan settings");
    case Failure::System: return tr("System error. Please try again later.");
    case Failure::Started: return tr("Task already started. Please try again later.");
    case Failure::Start: return tr("Couldn't start custom scan task");
  }
  return {};
}

void ScanAreaDialog::changeEvent(QEvent* event) {
  if (event->type() != QEvent::LanguageChange) {
    QDialog::changeEvent(event);
    return;
  }
  retranslateUi(this);
  fitLinks();
  // retranslateUi covers only the form's own texts. The row descriptions were made in code, so
  // they are built again, which also looks at each local path on disk afresh.
  for (int i = 0; i < scanAreaTree->topLevelItemCount(); ++i) {
    QTreeWidgetItem* item = scanAreaTree->topLevelItem(i);
    const ScanAreaP area = AreaOf(item);
    item->setText(1, area ? getFileTypeStr(item->text(0), area->AreaPath.FSType.Get(),
                                           area->AreaPath.FSName.Get())
                          : getFileTypeStr(item->text(0), FSType(FSType::Local), FSName(FSName::any)));
  }
}

ScanAreaFileDialog::ScanAreaFileDialog(QWidget* parent, const QString& directory,
                                       QFileDialog::FileMode mode)
    : QFileDialog(parent, tr("Select files for adding to scan area"), directory, QString()) {
  setFileMode(mode);
  setAcceptMode(QFileDialog::AcceptOpen);
  // Takes away the file dialog's own means to create, rename or delete.
  setOption(QFileDialog::ReadOnly);
  setWindowFlags(windowFlags() & ~Qt::WindowContextHelpButtonHint);
  setLabelText(QFileDialog::Accept, tr("Choose"));
}

// QFileDialog::accept would open a selected folder instead of returning it, so it is bypassed for
// QDialog::accept, and filesSelected is emitted here in its place. With nothing selected the
// dialog stays open.
void ScanAreaFileDialog::accept() {
  const QStringList files = selectedFiles();
  if (files.isEmpty()) return;
  emit filesSelected(files);
  QDialog::accept();
}
