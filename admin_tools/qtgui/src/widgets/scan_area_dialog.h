// The custom scan's scan area: the files and folders the on-demand task it is
// shown for covers. The list starts from the task's settings each time the
// dialog is shown; paths come from a file dialog or are dropped on it; "Scan"
// writes the list into the task's settings as its scan scope and starts the
// task, and any way of closing forgets what was not sent. Built once without
// a parent by the protection tab and shown for the task each time.
//
// Rows: column 0 the path as given (checkable), column 1 a short description.
// A task row keeps the scan area it was read from (role kAreaRole), so its
// masks, description and scan settings go back unchanged; a user row has
// none and gets the factory area. A row is local when it has no area or its
// area is a local path; only local rows are matched as duplicates and only
// they may be edited.
#pragma once

#include <memory>

#include <QDialog>
#include <QFileDialog>
#include <QMetaType>

#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/task_wrapper.h"
#include "admin_tools/qtgui/src/vigil_manager.h"
#include "ui_scan_area_dialog.h"

class QTreeWidgetItem;

namespace VigilManager {
// A scan area as a row keeps it (role ScanAreaDialog::kAreaRole).
using ScanAreaP = std::shared_ptr<ODSSettings::ScanArea>;
}  // namespace VigilManager

Q_DECLARE_METATYPE(VigilManager::ScanAreaP)

class ScanAreaDialog : public QDialog, public Ui::ScanAreaDialogUI {
  Q_OBJECT

 public:
  static constexpr int kAreaRole = Qt::UserRole + 1;
  static constexpr const char* kHelpTopic = "35836.htm";

  explicit ScanAreaDialog(QWidget* parent = nullptr);

  // Loads the task's scan areas and shows the dialog; when it is visible
  // already it is only raised. A failed read shows "Failed to get custom
  // scan settings" and leaves the dialog hidden.
  void show(VigilManager::TaskPWrapper& task);
  void setVisible(bool visible) override;

  // The path form: a local path that is listed already is only ticked (or
  // unticked) again; otherwise a row is appended. Enables Scan when ticked.
  QTreeWidgetItem* addArea(const QString& path, bool ticked, bool local);
  // A task row for `area` (its path, its tick, its file-system type).
  QTreeWidgetItem* addArea(VigilManager::ScanAreaP area);
  // The first local row whose path is exactly `path`, or null.
  QTreeWidgetItem* findItem(const QString& path) const;
  // Column 1: what a local path is on this machine ("Inaccessible",
  // "Symlink", "Directory", "File", "Unknown"), or "<FSName> <FSType>".
  static QString getFileTypeStr(const QString& path, const Vigil::Settings::FSType& type,
                                const Vigil::Settings::FSName& name);

  // The task the dialog was shown for; empty while hidden.
  const VigilManager::TaskPWrapper& task() const { return task_; }

 public slots:
  void addItem();
  void editItem(QTreeWidgetItem* item);
  void checkScanButton();

 private slots:
  void on_cancelButton_clicked();
  void on_scanButton_clicked();
  void on_scanAreaTree_itemSelectionChanged();
  void on_scanAreaTree_itemChanged(QTreeWidgetItem* item, int column);
  void on_helpLink_linkActivated(const QString& link);

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  void changeEvent(QEvent* event) override;

 private:
  static void toggleButton(QWidget* link, bool enabled);
  static bool isLocal(const QTreeWidgetItem* item);
  // Writes the list into the task's settings and starts the task, as a long
  // operation (runCancellable: the user confirmed it, and the product takes
  // what its disk takes to store settings); the message of the first
  // failure, or empty (also when the user gave the request up).
  QString requestScan();
  // The Add, Edit and Remove links keep their 75 px texts, or get the width
  // a language's word needs (the link's frame grows with it).
  void fitLinks();
  static constexpr int kLinkTextWidth = 75;

  VigilManager::TaskPWrapper task_;
};

// Picks files or folders for the scan area with the user's own rights: the
// privilege lock is held while it lives, so no service call raises them
// meanwhile. "Choose" takes what is selected as it is, a folder included.
class ScanAreaFileDialog : public QFileDialog {
  Q_OBJECT

 public:
  ScanAreaFileDialog(QWidget* parent, const QString& directory, QFileDialog::FileMode mode);

 public slots:
  void accept() override;

 private:
  GetPrivilegesGuard::Locker locker_;
};
