// The scan area dialog against the stand-in product in-process: what it
// lists from the task's settings, how paths join the list (file dialog,
// drops), and what "Scan" writes and starts.
#include "admin_tools/qtgui/src/widgets/scan_area_dialog.h"

#include <algorithm>
#include <memory>

#include <QDropEvent>
#include <QHeaderView>
#include <QMimeData>
#include <QTest>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "libnet/testing/request_deadline.h"

namespace C = BLIface::Commands;
namespace BLS = BLIface::Settings;
using TaskClass = BLIface::Task::TaskClass;
using Vigil::Settings::FSName;
using Vigil::Settings::FSType;

namespace {

constexpr C::id_t kSetOds = C::SetSettingsId(TaskClass::ODS);

std::shared_ptr<VigilManager::ODSSettings::ScanArea> Area(const QString& path, bool use, FSType::Type type,
                                                          FSName::Type name, const wchar_t* mask) {
  auto area = VigilManager::defaultScanArea(path);
  area->UseScanArea = use;
  area->AreaPath.FSType = type;
  area->AreaPath.FSName = name;
  area->AreaMask = {mask};
  return area;
}

QStringList Rows(const QTreeWidget& tree) {
  QStringList rows;
  for (int i = 0; i < tree.topLevelItemCount(); ++i) {
    const QTreeWidgetItem* item = tree.topLevelItem(i);
    rows << item->text(0) + (item->checkState(0) == Qt::Checked ? " [x] " : " [ ] ") + item->text(1);
  }
  return rows;
}

// Drops `urls` on the dialog as a file manager would.
void Drop(ScanAreaDialog& dialog, const QList<QUrl>& urls) {
  QMimeData data;
  data.setUrls(urls);
  QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &enter);
  QVERIFY(enter.isAccepted());
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&dialog, &drop);
  QVERIFY(drop.isAccepted());
}

// Once the file dialog is up, selects `path` in it and presses "Choose".
void ChooseInFileDialog(const QString& path, QString* seenButton = nullptr) {
  QTimer::singleShot(0, [path, seenButton] {
    auto* dialog = qobject_cast<ScanAreaFileDialog*>(QApplication::activeModalWidget());
    if (!dialog) qFatal("no file dialog came up");
    if (seenButton) *seenButton = dialog->labelText(QFileDialog::Accept);
    dialog->selectFile(path);
    dialog->accept();
  });
}

void ClickLink(QWidget* link) { QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(5, 5)); }

}  // namespace

class ScanAreaDialogTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
    QDir(folder_.path()).mkpath("data/sub");
    QFile file(folder_.filePath("data/a.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.close();
    QVERIFY(QFile::link(folder_.filePath("data/sub"), folder_.filePath("data/link")));
  }

  void init() {
    product_ = qtgui_testing::FreshProduct();
    VigilManager::probeServices();  // answering, whatever a test before left
    odsId_ = product_->TaskOf(TaskClass::ODS);
    VigilManager::ODSSettings settings;
    QVERIFY(product_->model->GetSettings(odsId_, settings).IsOk());
    settings.ScanScope.clear();
    settings.ScanScope.push_back(Area(local("data/a.txt"), true, FSType::Local, FSName::any, L"*.txt"));
    settings.ScanScope.push_back(Area("/mnt/data", false, FSType::Mounted, FSName::nfs, L"*"));
    settings.ScanScope.push_back(Area(local("data/sub"), false, FSType::Local, FSName::any, L"*"));
    product_->model->SetSettings(odsId_, settings);
    QVERIFY(VigilManager::getTask(VigilManager::TaskId(odsId_), task_));
  }
  void cleanup() {
    task_ = {};
    product_.reset();
  }

  // The task's areas become rows: local paths described by what they are on
  // this machine, others by their file system; Scan follows the ticks.
  void showsTheTaskAreas() {
    ScanAreaDialog dialog;
    QCOMPARE(dialog.windowTitle(), "Scan area");
    QVERIFY(!dialog.isVisible());
    dialog.show(task_);
    QVERIFY(dialog.isVisible());
    QCOMPARE(Rows(*dialog.scanAreaTree),
             QStringList({local("data/a.txt") + " [x] File", "/mnt/data [ ] nfs Mounted",
                          local("data/sub") + " [ ] Directory"}));
    QVERIFY(dialog.scanButton->isEnabled());
    QVERIFY(!dialog.editObjectLink->isEnabled());
    QVERIFY(!dialog.removeObjectLink->isEnabled());

    dialog.scanAreaTree->topLevelItem(0)->setCheckState(0, Qt::Unchecked);
    QVERIFY(!dialog.scanButton->isEnabled());
    dialog.scanAreaTree->topLevelItem(1)->setCheckState(0, Qt::Checked);
    QVERIFY(dialog.scanButton->isEnabled());

    // The non-local row may be removed but not edited.
    dialog.scanAreaTree->setCurrentItem(dialog.scanAreaTree->topLevelItem(1));
    QVERIFY(!dialog.editObjectLink->isEnabled());
    QVERIFY(dialog.removeObjectLink->isEnabled());
    ClickLink(dialog.removeObjectLink);
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 2);
    QVERIFY(!dialog.scanButton->isEnabled());  // the ticked row went
  }

  // Two areas under one long folder must not both read as the folder: the
  // names take the width the type texts leave, at any size of the dialog,
  // and show the whole path as their tooltip.
  void namesTakeTheRoomAndShowTheWholePath() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    const QString folder = "/tmp/gui-scan-area-folder-with-a-long-name/";
    dialog.addArea(folder + "first", true, true);
    dialog.addArea(folder + "second", true, true);
    QHeaderView* header = dialog.scanAreaTree->header();
    for (int width : {370, 700}) {
      dialog.resize(width, dialog.height());
      QCoreApplication::processEvents();
      const int room = dialog.scanAreaTree->viewport()->width();
      const int type = header->sectionSize(1);
      QVERIFY2(type <= std::max(static_cast<QAbstractItemView*>(dialog.scanAreaTree)->sizeHintForColumn(1),
                                header->sectionSizeHint(1)) + 1,
               qPrintable(QString("type column %1 px").arg(type)));
      QCOMPARE(header->sectionSize(0), room - type);
    }
    for (int row = 0; row < dialog.scanAreaTree->topLevelItemCount(); ++row) {
      const QTreeWidgetItem* item = dialog.scanAreaTree->topLevelItem(row);
      QCOMPARE(item->toolTip(0), item->text(0));
    }
    // At 700 px the two paths show whole.
    const QFontMetrics metrics(dialog.scanAreaTree->font());
    QVERIFY(header->sectionSize(0) > metrics.horizontalAdvance(folder + "second") + 40);
  }

  void typeTexts_data() {
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("type");
    QTest::newRow("missing") << local("data/none") << "Inaccessible";
    QTest::newRow("link to a folder") << local("data/link") << "Symlink";
    QTest::newRow("folder") << local("data/sub") << "Directory";
    QTest::newRow("file") << local("data/a.txt") << "File";
    QTest::newRow("device") << "/dev/null" << "Unknown";
  }
  void typeTexts() {
    QFETCH(QString, path);
    QFETCH(QString, type);
    QCOMPARE(ScanAreaDialog::getFileTypeStr(path, FSType(FSType::Local), FSName(FSName::any)), type);
  }

  // A local path listed already is ticked again, not listed twice; the same
  // path as a non-local area is another row.
  void duplicatesAreTickedAgain() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    QTreeWidgetItem* sub = dialog.scanAreaTree->topLevelItem(2);
    QCOMPARE(dialog.addArea(local("data/sub"), true, true), sub);
    QCOMPARE(sub->checkState(0), Qt::Checked);
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 3);
    QVERIFY(dialog.addArea("/mnt/data", true, true) != dialog.scanAreaTree->topLevelItem(1));
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 4);
  }

  // Only file URLs are taken; the first unsupported scheme and the first
  // invalid URL of a drop are each said once.
  void drops() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    {
      qtgui_testing::MessageBoxes boxes;
      Drop(dialog, {QUrl("http://example.org/x"), QUrl("ftp://example.org/y"),
                    QUrl::fromLocalFile(local("data/new")), QUrl::fromLocalFile(local("data/a.txt"))});
      QCOMPARE(boxes.seen, QStringList{"Error: URL scheme \"http\" not supported"});
    }
    QCOMPARE(Rows(*dialog.scanAreaTree).mid(3), QStringList{local("data/new") + " [x] Inaccessible"});
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 4);
    {
      qtgui_testing::MessageBoxes boxes;
      Drop(dialog, {QUrl("http://[::1"), QUrl("http://[::2"), QUrl("gopher://x")});
      QCOMPARE(boxes.seen, QStringList({"Error: Invalid URL", "Error: URL scheme \"gopher\" not supported"}));
      Drop(dialog, {});
      QCOMPARE(boxes.seen.size(), 2);
    }
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 4);
  }

  // The file dialog: "Choose" takes a folder as it is; editing a row onto
  // another local row's path folds the two.
  void addAndEditThroughTheFileDialog() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    QString button;
    ChooseInFileDialog(local("data/sub"), &button);
    dialog.addItem();
    QCOMPARE(button, "Choose");
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 3);
    QCOMPARE(dialog.scanAreaTree->topLevelItem(2)->checkState(0), Qt::Checked);

    QTreeWidgetItem* file = dialog.scanAreaTree->topLevelItem(0);
    dialog.scanAreaTree->setCurrentItem(file);
    QVERIFY(dialog.editObjectLink->isEnabled());
    file->setCheckState(0, Qt::Unchecked);
    ChooseInFileDialog(local("data/sub"));
    ClickLink(dialog.editObjectLink);
    QCOMPARE(Rows(*dialog.scanAreaTree),
             QStringList({local("data/sub") + " [x] Directory", "/mnt/data [ ] nfs Mounted"}));
    // The edited row keeps its task area (its mask goes back with the scan).
    QCOMPARE(dialog.scanAreaTree->topLevelItem(0)
                 ->data(0, ScanAreaDialog::kAreaRole)
                 .value<VigilManager::ScanAreaP>()
                 ->AreaMask,
             std::vector<std::wstring>{L"*.txt"});
  }

  // "Scan" writes one area per row in list order (a new path with the
  // factory area, a task area with its own fields), then starts the task.
  void scanWritesTheListAndStarts() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    dialog.addArea(local("data/added"), true, true);
    dialog.scanButton->click();
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.scanAreaTree->topLevelItemCount() == 0);
    QVERIFY(!dialog.task().get());

    VigilManager::ODSSettings stored;
    product_->model->GetSettings(odsId_, stored);
    QCOMPARE(stored.ScanScope.size(), std::size_t{4});
    const auto path = [&](int i) { return QString::fromStdWString(stored.ScanScope.at(i)->AreaPath.Path); };
    QCOMPARE(path(0), local("data/a.txt"));
    QCOMPARE(stored.ScanScope.at(0)->AreaMask, std::vector<std::wstring>{L"*.txt"});
    QCOMPARE(path(1), QString("/mnt/data"));
    QCOMPARE(int(stored.ScanScope.at(1)->AreaPath.FSType.Get().GetValue()), int(FSType::Mounted));
    QVERIFY(!stored.ScanScope.at(1)->UseScanArea);
    QVERIFY(!stored.ScanScope.at(2)->UseScanArea);
    QCOMPARE(path(3), local("data/added"));
    QVERIFY(stored.ScanScope.at(3)->UseScanArea);
    QCOMPARE(stored.ScanScope.at(3)->AreaMask, VigilManager::defaultScanArea("/")->AreaMask);
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task), std::size_t{1});
  }

  // A product that takes long over storing the settings (it answers only
  // once the client has asked on another connection whether it still
  // answers) still gets them, and the scan starts: no box says it failed.
  void aSlowSettingsWriteStillStartsTheScan() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    Net::testing::ScopedRequestDeadline deadline(std::chrono::milliseconds(250));
    product_->AnswerAfterAProbe(C::kInterface, kSetOds);
    qtgui_testing::MessageBoxes boxes;
    dialog.scanButton->click();
    QCOMPARE(boxes.seen, QStringList());
    QVERIFY(!dialog.isVisible());
    QCOMPARE(product_->Count(C::kInterface, kSetOds), std::size_t{1});
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task), std::size_t{1});
    QVERIFY(VigilManager::servicesAnswering());
  }

  // The state decides before anything is written: a running task is refused,
  // a failed one is started like a stopped one.
  void scanByTaskState_data() {
    QTest::addColumn<int>("state");
    QTest::addColumn<QStringList>("messages");
    QTest::addColumn<bool>("written");
    QTest::newRow("started") << int(VigilManager::TaskState::Started)
                             << QStringList{"Error: Task already started. Please try again later."} << false;
    QTest::newRow("suspended") << int(VigilManager::TaskState::Suspended)
                               << QStringList{"Error: Task already started. Please try again later."} << false;
    QTest::newRow("unknown") << int(VigilManager::TaskState::Unknown)
                             << QStringList{"Error: System error. Please try again later."} << false;
    QTest::newRow("failed") << int(VigilManager::TaskState::Failed) << QStringList() << true;
  }
  void scanByTaskState() {
    QFETCH(int, state);
    QFETCH(QStringList, messages);
    QFETCH(bool, written);
    BLS::Proto_RuntimeTaskDescription run;
    run.Description = BLS::RuntimeTaskDescription(
        Loom::Settings::TaskID(odsId_), Loom::Settings::TaskID(77),
        static_cast<VigilManager::TaskState::Type>(state), VigilManager::TaskState::Unknown, L"ODS",
        TaskClass::ODS);
    product_->scripted->Always(C::kInterface, C::Get_Runtime_Task, run);
    ScanAreaDialog dialog;
    dialog.show(task_);
    qtgui_testing::MessageBoxes boxes;
    dialog.scanButton->click();
    QCOMPARE(boxes.seen, messages);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(product_->Count(C::kInterface, kSetOds), std::size_t{written ? 1u : 0u});
    QCOMPARE(product_->Count(C::kInterface, C::Start_Task), std::size_t{written ? 1u : 0u});
  }

  // Enter presses Cancel, the default button: nothing is written.
  void enterCancels() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QTest::keyClick(&dialog, Qt::Key_Return);
    QVERIFY(!dialog.isVisible());
    QCOMPARE(product_->Count(C::kInterface, kSetOds), std::size_t{0});
  }

  // Shown again while visible it keeps what the user did; hidden and shown
  // again it reads the task's settings afresh.
  void showingAgain() {
    ScanAreaDialog dialog;
    dialog.show(task_);
    dialog.addArea(local("data/extra"), true, true);
    dialog.show(task_);
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 4);
    dialog.hide();
    dialog.show(task_);
    QCOMPARE(dialog.scanAreaTree->topLevelItemCount(), 3);
  }

  void settingsThatCannotBeRead() {
    VigilManager::TaskPWrapper update;
    QVERIFY(VigilManager::getTask(VigilManager::TaskId(product_->TaskOf(TaskClass::Update)), update));
    ScanAreaDialog dialog;
    qtgui_testing::MessageBoxes boxes;
    dialog.show(update);
    QCOMPARE(boxes.seen, QStringList{"Error: Failed to get custom scan settings"});
    QVERIFY(!dialog.isVisible());
    QVERIFY(!dialog.task().get());
  }

 private:
  QString local(const QString& name) const { return folder_.filePath(name); }

  qtgui_testing::ProgramFolder folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
  unsigned long long odsId_ = 0;
  VigilManager::TaskPWrapper task_;
};

QTEST_MAIN(ScanAreaDialogTest)
#include "scan_area_dialog_test.moc"
