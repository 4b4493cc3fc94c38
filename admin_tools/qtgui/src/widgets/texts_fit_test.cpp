// Every window in every language the client speaks, as the client draws it
// (its style, its application style sheet, the stand-in product behind the
// tabs): no label, button, tab or header text is wider than the room its
// widget gives it, measured with the widget's own font, unless it is cut
// with "…" and shows whole in its tooltip; the frames' titles and the task
// list's names are never cut. The protection tab is saved as a
// screenshot per language, into $SHOTS or else screenshots/ in the test's
// working folder.
#include <algorithm>
#include <ctime>
#include <initializer_list>
#include <memory>

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTest>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>
#include <QToolButton>

#include "admin_tools/admin_facade/testing/standin_product.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/widgets/about_dialog.h"
#include "admin_tools/qtgui/src/widgets/dashboard.h"
#include "admin_tools/qtgui/src/widgets/protection_tab.h"
#include "admin_tools/qtgui/src/widgets/qtgui_style.h"
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_area_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/settings_dialog.h"
#include "admin_tools/qtgui/src/widgets/testing/product_setup.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

const QChar kEllipsis(0x2026);

QString Where(const QWidget* widget) {
  QString path = widget->objectName().isEmpty() ? widget->metaObject()->className() : widget->objectName();
  for (const QWidget* up = widget->parentWidget(); up != nullptr; up = up->parentWidget())
    if (up->isWindow()) return up->objectName() + "/" + path;
  return path;
}

// The widgets of one window whose texts do not fit, one line each.
class Misfits {
 public:
  void check(QWidget* window) {
    QList<QWidget*> widgets = window->findChildren<QWidget*>();
    widgets.prepend(window);
    for (QWidget* widget : widgets) {
      if (!widget->isVisibleTo(window) || widget->window() != window) continue;
      if (auto* label = qobject_cast<QLabel*>(widget)) checkLabel(label);
      else if (auto* button = qobject_cast<QPushButton*>(widget)) checkPushButton(button);
      else if (auto* box = qobject_cast<QCheckBox*>(widget)) checkCheckBox(box);
      else if (auto* list = qobject_cast<QComboBox*>(widget)) checkComboBox(list);
      else if (auto* bar = qobject_cast<QTabBar*>(widget)) checkTabBar(bar);
      else if (auto* header = qobject_cast<QHeaderView*>(widget)) checkHeader(header);
      if (auto* tree = qobject_cast<QTreeWidget*>(widget)) checkFirstColumn(tree);
    }
  }

  // A list's first column shows every row's name whole: the view's own
  // measure of its rows (indentation, icon, text, margins) within the column.
  void checkFirstColumn(const QTreeWidget* tree) {
    if (tree->topLevelItemCount() == 0) return;
    const QAbstractItemView* view = tree;
    const int need = view->sizeHintForColumn(0);
    if (need > tree->columnWidth(0)) {
      QStringList names;
      for (int row = 0; row < tree->topLevelItemCount(); ++row) names << tree->topLevelItem(row)->text(0);
      add(tree, names.join(", "), QString("%1 in a column of %2").arg(need).arg(tree->columnWidth(0)));
    }
    checkSpannedRows(tree);
  }

  // A row spanned over every column (a note in place of rows) shows whole
  // in the view's width, past its indentation and the item's padding.
  void checkSpannedRows(const QTreeWidget* tree) {
    for (QTreeWidgetItemIterator it(const_cast<QTreeWidget*>(tree)); *it; ++it) {
      const QTreeWidgetItem* item = *it;
      if (!item->isFirstColumnSpanned() || item->isHidden()) continue;
      int depth = 0;
      for (const QTreeWidgetItem* up = item->parent(); up != nullptr; up = up->parent()) ++depth;
      const QRect row = tree->visualItemRect(item);
      const int room = std::min(row.right() + 1, tree->viewport()->width()) - row.left();
      const int need = depth * tree->indentation() + tree->fontMetrics().horizontalAdvance(item->text(0)) + 8;
      if (need > room) add(tree, item->text(0), QString("%1 in a row of %2").arg(need).arg(room));
    }
  }

  void checkLabel(const QLabel* label) {
    const QString text = label->text();
    if (text.isEmpty()) return;
    const QRect room = utils::textRoom(label);
    const QSize need = utils::neededSize(label, text);
    const bool cut = text.endsWith(kEllipsis) && !label->toolTip().isEmpty();
    if (need.width() > room.width() || need.height() > room.height())
      add(label, text, QString("%1x%2 in %3x%4").arg(need.width()).arg(need.height()).arg(room.width()).arg(room.height()));
    else if (text.endsWith(kEllipsis) && !cut)
      add(label, text, "cut without a tooltip");
  }

  void checkPushButton(const QPushButton* button) {
    const QString text = QString(button->text()).remove('&');
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    // The client's style puts the icon 4 px in and the text at least 4 px
    // beside it.
    const int icon = button->icon().isNull() ? 0 : 4 + button->iconSize().width() + 4;
    const int need = icon + button->fontMetrics().horizontalAdvance(text);
    if (need > room.width()) add(button, text, QString("%1 in %2").arg(need).arg(room.width()));
  }

  void checkCheckBox(const QCheckBox* box) {
    const QString text = QString(box->text()).remove('&');
    if (text.isEmpty()) return;
    QStyleOptionButton option;
    option.initFrom(box);
    option.text = box->text();
    const QRect room = box->style()->subElementRect(QStyle::SE_CheckBoxContents, &option, box);
    const int need = box->fontMetrics().horizontalAdvance(text);
    if (need > room.width()) add(box, text, QString("%1 in %2").arg(need).arg(room.width()));
  }

  // What the closed list shows: its current item.
  void checkComboBox(const QComboBox* list) {
    const QString text = list->currentText();
    if (text.isEmpty()) return;
    QStyleOptionComboBox option;
    option.initFrom(list);
    option.currentText = text;
    const QRect room =
        list->style()->subControlRect(QStyle::CC_ComboBox, &option, QStyle::SC_ComboBoxEditField, list);
    const int need = list->fontMetrics().horizontalAdvance(text);
    if (need > room.width()) add(list, text, QString("%1 in %2").arg(need).arg(room.width()));
  }

  // Every tab whole, inside the bar and inside the window: no scroll
  // buttons, no tab out of sight, no title cut.
  void checkTabBar(const QTabBar* bar) {
    for (const QToolButton* arrow : bar->findChildren<QToolButton*>())
      if (arrow->isVisible()) add(bar, "", "scroll buttons shown");
    const QWidget* holder = bar->parentWidget();
    for (int i = 0; i < bar->count(); ++i) {
      const QString text = bar->tabText(i);
      const QRect tab = bar->tabRect(i);
      const QRect inHolder(bar->mapTo(holder, tab.topLeft()), tab.size());
      if (!bar->rect().contains(tab) || !holder->rect().contains(inHolder))
        add(bar, text, QString("tab at %1..%2 out of 0..%3").arg(inHolder.left()).arg(inHolder.right()).arg(holder->width() - 1));
      const int icon = bar->tabIcon(i).isNull() ? 0 : bar->iconSize().width() + 4;
      const int need = icon + bar->fontMetrics().horizontalAdvance(text);
      if (need > tab.width()) add(bar, text, QString("%1 in a tab of %2").arg(need).arg(tab.width()));
    }
  }

  // The header's own measure of a title: text, margins and sort mark in
  // the section's font.
  void checkHeader(const QHeaderView* header) {
    const QAbstractItemModel* model = header->model();
    if (model == nullptr) return;
    const int last = header->count() - 1;
    for (int section = 0; section <= last; ++section) {
      if (header->isSectionHidden(section)) continue;
      const QString text = model->headerData(section, header->orientation()).toString();
      if (text.isEmpty()) continue;
      const int need = header->sectionSizeHint(section);
      const int room = header->sectionSize(section);
      if (need > room) add(header, text, QString("%1 in a section of %2").arg(need).arg(room));
    }
  }

  QStringList lines;

 private:
  void add(const QWidget* widget, const QString& text, const QString& what) {
    lines << QString("%1 \"%2\": %3").arg(Where(widget), text, what);
  }
};

void Show(QWidget* window) {
  window->show();
  QCoreApplication::processEvents();
}

void SetLanguage(int index) {
  Settings::get().langIndex = index;
  Settings::get().setupLanguage();
  QCoreApplication::processEvents();  // the posted language changes
}

QString ShotsFolder() {
  const QString named = qEnvironmentVariable("SHOTS");
  return named.isEmpty() ? QDir::current().filePath("screenshots") : named;
}

}  // namespace

class TextsFitTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
    QApplication::setStyle(new QtguiStyle);
    qApp->setStyleSheet(QString::fromLatin1(QtguiStyle::kApplicationSheet));

    product_ = qtgui_testing::FreshProduct(true);
    unsigned long long run = 0;
    QVERIFY(qtgui_testing::MakeProtected(*product_, run));
    // The user's tasks running, so that the task list names each of them.
    for (unsigned long long task : {9ull, 15ull, 6ull}) QVERIFY(product_->model->Start(task, run).IsOk());
  }
  void cleanupTestCase() {
    SetLanguage(0);
    product_.reset();
  }

  void everyWindow_data() {
    QTest::addColumn<int>("language");
    for (int i = 0; i < Settings::kLangCount; ++i) QTest::newRow(Settings::langCodes[i]) << i;
  }

  // The main window is built in English and turned to the language, as a
  // user's choice in the settings does; the dialogs are built in it.
  void everyWindow() {
    QFETCH(int, language);
    SetLanguage(0);
    DashBoard::Options options;
    options.trayAvailable = [] { return false; };
    options.waitASecond = [] {};
    DashBoard board(options);  // shown: no tray
    SetLanguage(language);
    Misfits misfits;
    for (int tab = 0; tab < board.tabWidget->count(); ++tab) {
      board.tabWidget->setCurrentIndex(tab);
      QCoreApplication::processEvents();
      misfits.check(&board);
      if (tab == 0) {
        QVERIFY(QDir().mkpath(ShotsFolder()));
        const QString shot = QDir(ShotsFolder()).filePath(QString("protection_tab_%1.png").arg(Settings::langCodes[language]));
        QVERIFY2(board.grab().save(shot), qPrintable(shot));
      }
    }

    SettingsDialog settings(nullptr, [] { return true; });
    Show(&settings);
    misfits.check(&settings);

    ScanAreaDialog areas;
    VigilManager::TaskPWrapper custom;
    QVERIFY(VigilManager::getTask(ProtectionTab::kCustomScanTask, custom));
    areas.show(custom);
    areas.addArea("/tmp", true, true);
    QCoreApplication::processEvents();
    misfits.check(&areas);

    ScanResultsDialog results({}, "/home/user/report.odt, /home/user/notes.txt");
    Show(&results);
    misfits.check(&results);
    RestartScanDialog restart;
    Show(&restart);
    misfits.check(&restart);
    Vigil::Statistics::AVProductInfo info;
    info.AVProductVersion = L"8.0.2.413";
    AboutDialog about(info);
    Show(&about);
    misfits.check(&about);
    QVERIFY2(misfits.lines.isEmpty(), qPrintable("\n" + misfits.lines.join("\n")));
  }

  // The frames' texts in every state they show, as the tab sets them: each
  // fits its label or is cut at a word with the whole text as the tooltip.
  void everyFrameText_data() { everyWindow_data(); }
  void everyFrameText() {
    QFETCH(int, language);
    SetLanguage(language);
    ProtectionTab tab;
    tab.resize(776, 417);
    Show(&tab);
    const auto t = [](const char* text) { return QCoreApplication::translate("ProtectionTab", text); };
    const auto link = [](const char* text, const QString& age) {
      return QCoreApplication::translate("ProtectionTab", text).arg(age);
    };
    const long now = long(std::time(nullptr));
    QStringList ages;
    for (long age : {59L, 3599L, 86399L, 2591999L, 2592000L * 11}) ages << utils::formatDateInterval(now - age, now);

    QStringList lastRun{t("Not accomplished yet"), t("%1% completed").arg(100)};
    for (const QString& age : ages) {
      lastRun << link("Updated %1 ago", age) << link("Stopped %1 ago", age)
              << link("Completed <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago", age)
              << link("Stopped <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago", age)
              << link("Suspended <a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%1</a> ago", age);
    }
    QStringList status{t("Anti-Virus bases are not installed"), t("Anti-Virus bases are totally out of date"),
                       t("Anti-Virus bases are out of date"), t("Anti-Virus bases are up to date"),
                       t("Error occured during the last scan"), t("Scan has not been performed"),
                       t("No threats detected during the last scan"),
                       t("The state of the bases is unknown: the statistics are incomplete"),
                       t("The results of the last scan are unknown: the statistics are incomplete")};
    for (int threats : {1, 4, 22, 1000})
      status << QCoreApplication::translate(
          "ProtectionTab",
          "<a href=\"#\" style=\"color: #ffffff; text-decoration: underline;\">%n threat(s)</a> has been detected "
          "during the last scan",
          nullptr, threats);

    Misfits misfits;
    // Every title whole, on one line or two: never cut.
    for (QLabel* title : {tab.checkCompLabel, tab.checkSelectedLabel, tab.updateLabel}) {
      misfits.checkLabel(title);
      QVERIFY(!utils::fullText(title).isEmpty());
      QVERIFY2(title->text() == utils::fullText(title) && !title->text().contains(kEllipsis),
               qPrintable(title->text() + " of " + utils::fullText(title)));
      // Inside the frame; on two lines clear of the line below it.
      QVERIFY(title->parentWidget()->rect().contains(title->geometry()));
      if (title->wordWrap())
        QVERIFY2(title->geometry().bottom() < tab.lastCheckLabel->geometry().top(), qPrintable(title->text()));
    }
    for (QLabel* label : std::initializer_list<QLabel*>{tab.lastCheckLabel, tab.lastSelectedCheckLabel, tab.lastUpdateLabel})
      for (const QString& text : lastRun) {
        utils::setFittedText(label, text);
        misfits.checkLabel(label);
      }
    for (QLabel* label : std::initializer_list<QLabel*>{tab.checkStatus, tab.selectedCheckStatus, tab.updateBasesStatus})
      for (const QString& text : status) {
        utils::setFittedText(label, text);
        misfits.checkLabel(label);
      }
    QVERIFY2(misfits.lines.isEmpty(), qPrintable("\n" + misfits.lines.join("\n")));
  }

  // Every text of the main window's status line, and the statistics tab's
  // band over statistics that are incomplete, as the tab shows it.
  void statusLineAndIncompleteStatistics_data() { everyWindow_data(); }
  void statusLineAndIncompleteStatistics() {
    QFETCH(int, language);
    SetLanguage(language);
    product_->LoseACount();
    DashBoard::Options options;
    options.trayAvailable = [] { return false; };
    options.waitASecond = [] {};
    DashBoard board(options);  // shown: no tray
    board.tabWidget->setCurrentIndex(1);
    QCoreApplication::processEvents();
    QVERIFY(board.statTab->incompleteLabel->isVisibleTo(&board));
    Misfits misfits;
    misfits.check(&board);
    for (const char* status :
         {"Anti-Virus is not started", "Anti-Virus bases are not installed", "OAS task is suspended",
          "OAS task is not started", "The statistics are incomplete", "Anti-Virus bases are totally out of date",
          "Anti-Virus bases are out of date", "Insufficient free space in quarantine",
          "Your computer is protected", "Anti-Virus service does not answer"}) {
      board.avStateLabel->setText(QCoreApplication::translate("DashBoard", status));
      misfits.checkLabel(board.avStateLabel);
    }
    product_->ledger->Drop();
    QVERIFY2(misfits.lines.isEmpty(), qPrintable("\n" + misfits.lines.join("\n")));
  }

  // A title that does not fit is cut after a whole word, never inside one,
  // and the tooltip holds it whole; one that fits has no tooltip.
  void cutAtAWord() {
    ProtectionTab tab;
    Show(&tab);
    QLabel* title = tab.checkCompLabel;
    const QString longer = "Vollständige Systemprüfung aller Laufwerke";
    utils::setFittedText(title, longer);
    QVERIFY(title->text().endsWith(kEllipsis));
    const QString kept = title->text().chopped(1);
    QVERIFY2(longer.startsWith(kept + " "), qPrintable(title->text()));
    QCOMPARE(title->toolTip(), longer);
    QCOMPARE(utils::fullText(title), longer);
    utils::setFittedText(title, "Scan");
    QCOMPARE(title->text(), "Scan");
    QVERIFY(title->toolTip().isEmpty());
  }

 private:
  qtgui_testing::ProgramFolder folder_;
  std::unique_ptr<admin_facade_testing::StandinProduct> product_;
};

QTEST_MAIN(TextsFitTest)
#include "texts_fit_test.moc"
