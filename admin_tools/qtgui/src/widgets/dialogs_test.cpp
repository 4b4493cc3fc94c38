// The restart-scan, about, scan results and settings dialogs.
#include <limits>

#include <QCloseEvent>
#include <QSettings>
#include <QTest>

#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/widgets/about_dialog.h"
#include "admin_tools/qtgui/src/widgets/restart_scan_dialog.h"
#include "admin_tools/qtgui/src/widgets/scan_results_dialog.h"
#include "admin_tools/qtgui/src/widgets/settings_dialog.h"
#include "admin_tools/qtgui/src/widgets/testing/widget_helpers.h"
#include "admin_tools/qtgui/src/widgets/utils.h"

namespace {

// Runs the dialog modally and does `act` once it shows; the dialog's result.
int RunAndDo(QDialog& dialog, const std::function<void()>& act) {
  // The zero timer is queued before exec() blocks and fires from the dialog's own event loop. The
  // action has to end the dialog, or exec() does not return. With the dialog as context, the call
  // is dropped if the dialog goes first.
  QTimer::singleShot(0, &dialog, act);
  return dialog.exec();
}

// The stored preferences, as a later run would read them.
struct Stored {
  // Reads as -1 when the key is absent, which tells "nothing stored" from a stored 0, the value
  // for disabled popups.
  int severity;
  // An absent key reads as false here, so these flags alone cannot show whether anything was
  // stored.
  bool fileScan, update, other;
  QString language;
};
// Goes through a QSettings of its own and not through Settings::get(), so a value changed only in
// memory does not show up here.
Stored ReadStore() {
  QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
  return {store.value("notifications/severity", -1).toInt(), store.value("notifications/file_scan").toBool(),
          store.value("notifications/update").toBool(), store.value("notifications/other").toBool(),
          store.value("locale/language").toString()};
}

// Puts both copies of the preferences back: the store is emptied, the shared Settings object gets
// known values. The store stays empty afterwards, and tests rely on that when they expect a
// severity of -1.
void ResetPreferences() {
  {
    QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    store.clear();
  }
  Settings& settings = Settings::get();
  settings.severity = 2;
  settings.fileScanEnabled = settings.updateEnabled = settings.otherEnabled = true;
  settings.langIndex = 0;
  settings.setupLanguage();
  // The language change is posted, not sent at once. Delivering it here keeps it from reaching the
  // dialog that the next test builds.
  QCoreApplication::processEvents();
}

}  // namespace

// Tests that build each dialog on the stack and drive it through its public widgets. The dialogs
// share the one Settings object and its store, so init() resets both before every test function
// and every data row; a test may therefore change preferences without restoring them.
class DialogsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.setUp());
    QVERIFY(qtgui_testing::WriteRecordingBrowser(folder_.filePath("browser"), folder_.filePath("opened")));
    utils::setHelpBrowser(folder_.filePath("browser"));
  }
  void init() { ResetPreferences(); }

  void restartScanAnswers_data() {
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("result");
    // 1000 and 1001 lie outside QDialog's own results, 0 for rejected and 1 for accepted, so
    // neither answer can be mistaken for a plain close.
    QTest::newRow("resume") << "resumeFrame" << 1000;
    QTest::newRow("restart") << "restartFrame" << 1001;
    QTest::newRow("cancel") << "cancelButton" << 0;
    // The empty name stands for no button: the test then calls close(), which must give the same 0
    // as Cancel.
    QTest::newRow("title bar close") << "" << 0;
  }
  void restartScanAnswers() {
    QFETCH(QString, button);
    QFETCH(int, result);
    RestartScanDialog dialog;
    QCOMPARE(dialog.size(), QSize(400, 270));
    QCOMPARE(dialog.windowTitle(), "Resume scan");
    const int answer = RunAndDo(dialog, [&] {
      if (button.isEmpty()) dialog.close();
      else QTest::mouseClick(dialog.findChild<QPushButton*>(button), Qt::LeftButton);
    });
    QCOMPARE(answer, result);
  }

  void dialogHeadersFollowTheLanguage() {
    // Set in memory only and before the dialogs are built, so each constructor has to pick its
    // header picture from the current index.
    Settings::get().langIndex = 2;
    RestartScanDialog restart;
    AboutDialog about(Vigil::Statistics::AVProductInfo{});
    ScanResultsDialog results(Vigil::Statistics::AVODSTasksStatisticsByTaskId{}, QString());
    for (QWidget* header : {static_cast<QWidget*>(restart.Header), static_cast<QWidget*>(about.frame_1),
                            static_cast<QWidget*>(results.Header)}) {
      QVERIFY2(header->styleSheet().contains("url(:/images/header_fr.png);"), qPrintable(header->styleSheet()));
      // Catches a style sheet that gained the French picture but still names the English one.
      QVERIFY(!header->styleSheet().contains("_en.png"));
    }
  }

  void theAboutBoxShowsTheVersion_data() {
    QTest::addColumn<QString>("version");
    QTest::newRow("a version") << "8.0.2.413";
    QTest::newRow("empty") << "";
  }
  // An empty version must leave the caption as "Version: ", with its trailing space, and the close
  // button must end the dialog as accepted, not rejected.
  void theAboutBoxShowsTheVersion() {
    QFETCH(QString, version);
    Vigil::Statistics::AVProductInfo info;
    info.AVProductVersion = version.toStdWString();
    AboutDialog dialog(info);
    QCOMPARE(dialog.size(), QSize(332, 354));
    QCOMPARE(dialog.versionLabel->text(), "Version: " + version);
    QCOMPARE(RunAndDo(dialog, [&] { dialog.closeButton->click(); }), int(QDialog::Accepted));
  }

  void scanResultsShowEveryCounterInItsRow() {
    Vigil::Statistics::AVODSTasksStatisticsByTaskId stats;
    // Each counter its own value: a row showing another's is caught.
    unsigned long long value = 100;
    // The order here is the row order of the dialog: InfectedObjects comes second, gets 101 and
    // must appear in row 1 as 100 + 1. A counter added to the dialog needs its place both here and
    // in the labels.
    for (auto* counter : {&stats.ScannedObjects, &stats.InfectedObjects, &stats.RiskwareObjects,
                          &stats.SuspiciousObjects, &stats.CuredObjects, &stats.NotCuredObjects,
                          &stats.ThreatsFound, &stats.MovedToQuarantine, &stats.RemovedObjects,
                          &stats.ScanErrors, &stats.PasswordProtectedObjects})
      *counter = value++;
    // The largest 64-bit value would come out as -1 if the dialog converted it through a signed
    // type.
    stats.CorruptedObjects = std::numeric_limits<unsigned long long>::max();
    // Replaces the 100 given above: a zero counter must be shown as "0", not left blank.
    stats.ScannedObjects = 0;
    ScanResultsDialog dialog(stats, QString());
    QCOMPARE(dialog.size(), QSize(400, 343));
    QCOMPARE(dialog.resultsTree->topLevelItemCount(), 12);
    const QStringList labels{"Total scanned", "Infected objects", "Riskware objects", "Suspicious objects",
                             "Objects disinfected", "Objects not disinfected", "Threats found",
                             "Objects quarantined", "Objects deleted", "Object processing errors",
                             "Password protected objects", "Corrupted objects"};
    for (int row = 0; row < 12; ++row) {
      QTreeWidgetItem* item = dialog.resultsTree->topLevelItem(row);
      QCOMPARE(item->text(0), labels[row]);
      const QString expected = row == 0 ? "0" : row == 11 ? "18446744073709551615" : QString::number(100 + row);
      QCOMPARE(item->text(1), expected);
    }
    QCOMPARE(dialog.resultsTree->columnWidth(0), 320);
    QCOMPARE(dialog.resultsLabel->text(), "Scan results");
    QVERIFY(dialog.resultsLabel->toolTip().isEmpty());
  }

  void longCaptionsAreCutWithOneFilePerLineInTheTooltip() {
    QStringList files;
    for (int i = 0; i < 12; ++i) files << QString("/home/user/documents/report-%1.odt").arg(i);
    ScanResultsDialog dialog({}, files.join(", "));
    const QString caption = "Scan results for " + files.join(", ");
    const QString shown = dialog.resultsLabel->text();
    QVERIFY(shown.endsWith(QChar(0x2026)));
    // Without its last character, the ellipsis, the shown text must be an unchanged beginning of
    // the full caption.
    QVERIFY(caption.startsWith(shown.chopped(1)));
    // The dialog is never shown here, so the text must already be cut to the label's width when
    // the constructor returns.
    QVERIFY(QFontMetrics(dialog.resultsLabel->font()).horizontalAdvance(shown) <= dialog.resultsLabel->width());
    const QStringList lines = dialog.resultsLabel->toolTip().split('\n');
    QCOMPARE(lines.size(), 12);
    // The tooltip is the whole caption broken at the separators, so the first line keeps the
    // prefix and the other eleven are bare file names.
    QCOMPARE(lines[0], "Scan results for " + files[0]);
    QCOMPARE(lines[11], files[11]);
  }

  // Two files, yet no tooltip: it depends on the caption being cut, not on the number of files.
  void aCaptionThatFitsHasNoTooltip() {
    ScanResultsDialog dialog({}, "a, b");
    QCOMPARE(dialog.resultsLabel->text(), "Scan results for a, b");
    QVERIFY(dialog.resultsLabel->toolTip().isEmpty());
  }

  void theScanResultsHelpLinkOpensItsPage() {
    // The folder is shared by all tests, so a record left by the other help link test would end
    // the wait below too early.
    QFile::remove(folder_.filePath("opened"));
    ScanResultsDialog dialog({}, "x");
    // The link's own text plays no part: any string must open the same fixed page. The "/en/" in
    // the expected address comes from the language index 0 set by init().
    emit dialog.helpLink->linkActivated("anything");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(folder_.filePath("opened")), "the page opener's record", 10000);
    QFile record(folder_.filePath("opened"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QVERIFY(record.readLine().trimmed().endsWith("/en/35813.htm"));
  }

  void settingsShowTheStoredValues() {
    Settings& settings = Settings::get();
    settings.severity = 3;
    settings.updateEnabled = false;
    settings.langIndex = 2;
    // The second argument answers whether the tray can show balloon messages. The dialog fills its
    // controls from the Settings object, as the store is still empty here.
    SettingsDialog dialog(nullptr, [] { return true; });
    QCOMPARE(dialog.size(), QSize(341, 373));
    QCOMPARE(dialog.severityCombo->currentIndex(), 3);
    QVERIFY(dialog.fileScanFlag->isChecked() && !dialog.basesUpdateFlag->isChecked() && dialog.otherFlag->isChecked());
    QCOMPARE(dialog.languageCombo->currentIndex(), 2);
    QVERIFY(dialog.severityCombo->isEnabled());
    QVERIFY(dialog.severityCombo->toolTip().isEmpty());
    QVERIFY(!dialog.applyButton->isEnabled());
    QStringList languages;
    for (int i = 0; i < dialog.languageCombo->count(); ++i) languages << dialog.languageCombo->itemText(i);
    QCOMPARE(languages, (QStringList{"English", QString::fromUtf8("Русский"), QString::fromUtf8("Français"), "Deutsch"}));
  }

  // Without balloon messages the threshold is 0 in memory only, until OK.
  void aTrayWithoutBalloonsDisablesPopups() {
    SettingsDialog dialog(nullptr, [] { return false; });
    QCOMPARE(int(Settings::get().severity), 0);
    QCOMPARE(dialog.severityCombo->currentIndex(), 0);
    QVERIFY(!dialog.severityCombo->isEnabled());
    QCOMPARE(dialog.severityCombo->toolTip(), "System tray doesn't support baloon messages");
    for (QCheckBox* box : {dialog.fileScanFlag, dialog.basesUpdateFlag, dialog.otherFlag}) QVERIFY(!box->isEnabled());
    // The constructor has already lowered the value in memory, but the store must still hold no
    // severity at all.
    QCOMPARE(ReadStore().severity, -1);
    dialog.okButton->click();
    QCOMPARE(ReadStore().severity, 0);
  }

  void applyIsOnOnlyWhileSomethingDiffers() {
    SettingsDialog dialog(nullptr, [] { return true; });
    dialog.show();
    for (QCheckBox* box : {dialog.fileScanFlag, dialog.basesUpdateFlag, dialog.otherFlag}) {
      box->click();
      QVERIFY(dialog.applyButton->isEnabled());
      box->click();
      QVERIFY(!dialog.applyButton->isEnabled());
    }
    for (QComboBox* list : {dialog.severityCombo, dialog.languageCombo}) {
      const int stored = list->currentIndex();
      // Picks an entry that surely differs from the current one: severity goes from 2 to 1,
      // language from 0 to 1. Going back must turn Apply off again, so it follows a comparison of
      // values, not a mark that something was touched.
      list->setCurrentIndex(stored == 1 ? 3 : 1);
      QVERIFY(dialog.applyButton->isEnabled());
      list->setCurrentIndex(stored);
      QVERIFY(!dialog.applyButton->isEnabled());
    }
  }

  void disablingPopupsKeepsTheCategoryTicks() {
    SettingsDialog dialog(nullptr, [] { return true; });
    dialog.show();
    // Has to come before popups are disabled, because click() does nothing on a disabled box.
    dialog.basesUpdateFlag->click();  // off
    dialog.severityCombo->setCurrentIndex(0);
    for (QCheckBox* box : {dialog.fileScanFlag, dialog.basesUpdateFlag, dialog.otherFlag}) QVERIFY(!box->isEnabled());
    QVERIFY(dialog.fileScanFlag->isChecked() && !dialog.basesUpdateFlag->isChecked() && dialog.otherFlag->isChecked());
    dialog.okButton->click();
    QVERIFY(dialog.isHidden());
    const Stored stored = ReadStore();
    QCOMPARE(stored.severity, 0);
    QVERIFY(stored.fileScan && !stored.update && stored.other);
    // The language is stored as its code, not as the list index, and OK writes it although it was
    // not changed.
    QCOMPARE(stored.language, "en");
  }

  void closeForgetsTheChanges_data() {
    QTest::addColumn<int>("way");
    QTest::newRow("Close") << 0;
    QTest::newRow("Escape") << 1;
    QTest::newRow("title bar") << 2;
  }
  void closeForgetsTheChanges() {
    QFETCH(int, way);
    SettingsDialog dialog(nullptr, [] { return true; });
    // A dialog that was never shown already counts as hidden, so without this the isHidden() check
    // below would prove nothing.
    dialog.show();
    dialog.severityCombo->setCurrentIndex(3);
    dialog.otherFlag->click();
    dialog.languageCombo->setCurrentIndex(1);
    if (way == 0) dialog.closeButton->click();
    else if (way == 1) QTest::keyClick(&dialog, Qt::Key_Escape);
    else dialog.close();
    QVERIFY(dialog.isHidden());
    // The same dialog object is checked after closing: its controls must be back at the values
    // from init(), so that showing it again would not bring up the abandoned choices.
    QCOMPARE(dialog.severityCombo->currentIndex(), 2);
    QVERIFY(dialog.otherFlag->isChecked());
    QCOMPARE(dialog.languageCombo->currentIndex(), 0);
    QVERIFY(!dialog.applyButton->isEnabled());
    QCOMPARE(ReadStore().severity, -1);
    QCOMPARE(int(Settings::get().severity), 2);
  }

  // Apply stores, stays open, and the dialog turns to the new language and
  // disables Apply once the posted language change arrives.
  void applyWithAnotherLanguage() {
    SettingsDialog dialog(nullptr, [] { return true; });
    dialog.show();
    dialog.languageCombo->setCurrentIndex(1);
    dialog.applyButton->click();
    QVERIFY(dialog.isVisible());
    QCOMPARE(ReadStore().language, "ru");
    QCOMPARE(Settings::get().getLang(), "ru");
    // The texts below may be checked only after this wait, since the dialog is retranslated when
    // the event arrives, not inside the click.
    QTRY_VERIFY2_WITH_TIMEOUT(!dialog.applyButton->isEnabled(), "Apply disabled by the language change", 5000);
    QCOMPARE(dialog.frame->styleSheet().contains("url(:/images/header_ru.png);"), true);
    QCOMPARE(dialog.okButton->text(), "OK");
    QCOMPARE(dialog.severityCombo->itemText(1), QString::fromUtf8("Только критические"));
    // Language names stay in their own language whatever the current one is, while the severity
    // entries are translated.
    QCOMPARE(dialog.languageCombo->itemText(0), "English");
    QCOMPARE(dialog.languageCombo->itemText(3), QString::fromUtf8("Deutsch"));
    // Renewing the translated entries must not move the selection.
    QCOMPARE(dialog.severityCombo->currentIndex(), 2);
  }

  void theSettingsHelpLinkOpensItsPage() {
    QFile::remove(folder_.filePath("opened"));
    SettingsDialog dialog(nullptr, [] { return true; });
    emit dialog.helpLink->linkActivated("#");
    QTRY_VERIFY2_WITH_TIMEOUT(QFile::exists(folder_.filePath("opened")), "the page opener's record", 10000);
    QFile record(folder_.filePath("opened"));
    QVERIFY(record.open(QIODevice::ReadOnly));
    QVERIFY(record.readLine().trimmed().endsWith("/en/35804.htm"));
  }

 private:
  qtgui_testing::ProgramFolder folder_;
};

// Supplies main() with the application object that widgets need. The moc output is included after
// it because the Q_OBJECT class is defined in this source file and must be complete by then.
QTEST_MAIN(DialogsTest)
#include "dialogs_test.moc"
