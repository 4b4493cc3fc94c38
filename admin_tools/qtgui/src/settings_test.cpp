/*
 * Runs the client's preferences against a settings file in a temporary folder. main fixes the
 * system locale and the application names, initTestCase points Qt's user scope at the folder, and
 * init empties the store before each test and each data row. The object under test is one instance
 * for the whole process, so its fields, locale and translators carry over from test to test. A
 * test therefore sets or reloads the fields it depends on and then compares three places: the
 * fields, the stored keys and the translated texts.
 */
#include "admin_tools/qtgui/src/settings.h"

#include <cstdlib>

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include "admin_tools/qtgui/src/privileges_guard.h"
#include "admin_tools/qtgui/src/testing/debug_lines.h"

namespace {

// Counts the language-change events that reach the application.
class LanguageChanges : public QObject {
 public:
  int count = 0;
  bool eventFilter(QObject*, QEvent* event) override {
    // Qt also sends this event itself when translators are installed or removed, so one language
    // change can count more than once. Returning false lets the event travel on.
    if (event->type() == QEvent::LanguageChange) ++count;
    return false;
  }
};

// QSettings objects on the same file share their contents within a process, so a value set through
// one of these is seen by the object under test.
QSettings Store() {
  return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

}  // namespace

// Runs with the system locale de_CH (see main).
class SettingsTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(folder_.isValid());
    // This must come before the first Settings::get(), whose constructor already reads the store;
    // a QSettings object built earlier would keep the old path.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder_.path());
    // Several tests expect "de" wherever nothing usable is stored, which holds only if the locale
    // set in main took effect.
    QCOMPARE(QLocale::system().name(), QString("de_CH"));
  }
  void init() {
    QSettings store = Store();
    store.clear();
    store.sync();
  }

  void anEmptyStoreGivesTheDefaults() {
    Settings& settings = Settings::get();
    // The fields start at values other than the defaults, so a load that left them alone would
    // fail the comparisons below.
    settings.severity = 0;
    settings.fileScanEnabled = settings.updateEnabled = settings.otherEnabled = false;
    settings.loadSettings();
    QCOMPARE(int(settings.severity), 2);
    QVERIFY(settings.isFileScanEnabled() && settings.isUpdateEnabled() && settings.isOtherEnabled());
    QCOMPARE(settings.getLang(), QString("de"));  // the system's language
  }

  void storedValuesAreRead_data() {
    QTest::addColumn<QString>("severity");
    QTest::addColumn<QString>("fileScan");
    QTest::addColumn<QString>("language");
    QTest::addColumn<int>("expectedSeverity");
    QTest::addColumn<bool>("expectedFileScan");
    QTest::addColumn<QString>("expectedLanguage");
    QTest::newRow("language in any case") << "3" << "true" << "RU_ru" << 3 << true << "ru";
    // The key is present, so the default 2 does not apply: the text converts to 0.
    QTest::newRow("not a number turns pop-ups off") << "lots" << "false" << "fr" << 0 << false << "fr";
    // "pt" begins with none of the codes, so the choice falls to de_CH, index 3. The text "0"
    // reads as false.
    QTest::newRow("an unknown language follows the system") << "4" << "0" << "pt" << 4 << false << "de";
  }
  void storedValuesAreRead() {
    QFETCH(QString, severity);
    QFETCH(QString, fileScan);
    QFETCH(QString, language);
    {
      // The inner scope destroys the writer, which saves its pending changes, before the load.
      QSettings store = Store();
      store.setValue("notifications/severity", severity);
      store.setValue("notifications/file_scan", fileScan);
      store.setValue("locale/language", language);
    }
    Settings& settings = Settings::get();
    settings.loadSettings();
    QTEST(int(settings.severity), "expectedSeverity");
    QTEST(settings.isFileScanEnabled(), "expectedFileScan");
    QTEST(settings.getLang(), "expectedLanguage");
    // This key was not stored, so it reads as its default whatever the row holds.
    QVERIFY(settings.isUpdateEnabled());
  }

  // The store's file as an editor, a crash or a disk fault may leave it: the
  // values that cannot be read take their defaults, the rest are read.
  void aDamagedStoreFileLoadsWhatItCan_data() {
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<int>("expectedSeverity");
    QTest::addColumn<bool>("expectedFileScan");
    QTest::addColumn<QString>("expectedLanguage");
    // The length is given because the text begins with a null byte, at which a plain C string
    // would end.
    QTest::newRow("binary bytes") << QByteArray("\x00\xff\xfe[[[\x01=\x02\n\x80", 12) << 2 << true
                                  << "de";
    // The low 32 bits of 99999999999 are 1215752191, a threshold that would let everything pop up.
    // Reading through the text gives 0 instead.
    QTest::newRow("a number too wide") << QByteArray("[notifications]\nseverity=99999999999\n") << 0
                                       << true << "de";
    // The key exists but its value gives no numeric text, so the result is 0 and not the default
    // 2.
    QTest::newRow("a variant of no known type")
        << QByteArray("[notifications]\nseverity=@Variant(\\0\\0\\0\\x7f\\0\\0\\0\\x10junk)\n")
        << 0 << true << "de";
    // Without its closing parenthesis it is a text, and a text reads true.
    QTest::newRow("a cut variant") << QByteArray("[notifications]\nfile_scan=@Variant(\\0\\0\\0\n") << 2
                                   << true << "de";
    // The first severity stands outside the notifications group, so the 3 inside it counts and the
    // 4 is ignored.
    QTest::newRow("a key before any section")
        << QByteArray("severity=4\n[locale]\nlanguage=fr\n[notifications]\nseverity=3") << 3 << true
        << "fr";
    // The control character matches no code, so the system's German is used, while file_scan in
    // the same file is still read as false.
    QTest::newRow("a control character for a language")
        << QByteArray("[locale]\nlanguage=\"\\x1\"\n[notifications]\nfile_scan=false\n") << 2 << false
        << "de";
  }
  void aDamagedStoreFileLoadsWhatItCan() {
    QFETCH(QByteArray, text);
    // A size of its own for each row: the settings cache rereads a file
    // whose size or time changed.
    static int row = 0;
    // The leading newline ends a row's last line, which may lack one, and the semicolon makes the
    // padding an INI comment. The first row gets 7 letters, the second 14.
    text += "\n;" + QByteArray(++row * 7, 'x') + "\n";
    const QString path = Store().fileName();
    // The store's subfolder may not exist yet, and QFile does not create folders.
    QVERIFY(QDir().mkpath(QFileInfo(path).path()));
    {
      // Closing the file at the end of this scope flushes the bytes before the load reads them.
      QFile file(path);
      QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
      QCOMPARE(file.write(text), text.size());
    }
    Settings& settings = Settings::get();
    settings.loadSettings();
    QTEST(int(settings.severity), "expectedSeverity");
    QTEST(settings.isFileScanEnabled(), "expectedFileScan");
    QTEST(settings.getLang(), "expectedLanguage");
  }

  // Each switch is a strict comparison: 2 is above 0 and 1 but not above 2, so errors and warnings
  // show and information does not. A negative value acts like 0.
  void thresholds() {
    Settings& settings = Settings::get();
    const struct {
      int severity;
      bool errors, warnings, info, debug;
    } cases[] = {{0, false, false, false, false}, {1, true, false, false, false},
                 {2, true, true, false, false},   {3, true, true, true, false},
                 {4, true, true, true, true},     {-1, false, false, false, false}};
    for (const auto& c : cases) {
      settings.severity = c.severity;
      QCOMPARE(settings.isErrorsEnabled(), c.errors);
      QCOMPARE(settings.isWarningsEnabled(), c.warnings);
      QCOMPARE(settings.isInfoEnabled(), c.info);
      QCOMPARE(settings.isDebugEnabled(), c.debug);
    }
  }

  // The indexes follow the code table: en 0, ru 1, fr 2, de 3.
  void languageChoice_data() {
    QTest::addColumn<QString>("stored");
    QTest::addColumn<QString>("system");
    QTest::addColumn<int>("index");
    QTest::newRow("stored wins") << "fr" << "de_AT" << 2;
    QTest::newRow("case ignored") << "RU_ru" << "de_AT" << 1;
    QTest::newRow("nothing stored: the system's") << "" << "de_AT" << 3;
    QTest::newRow("unknown stored: the system's") << "xx" << "ru_UA" << 1;
    QTest::newRow("Portuguese everywhere: English") << "pt" << "pt_BR" << 0;
    QTest::newRow("C locale: English") << "" << "C" << 0;
    // Only the beginning is compared, so "english" selects en although the system is German.
    QTest::newRow("a prefix is enough") << "english" << "de_DE" << 0;
  }
  void languageChoice() {
    QFETCH(QString, stored);
    QFETCH(QString, system);
    QTEST(Settings::chooseLangIndex(stored, system), "index");
  }

  void localeKeepsTheSystemCountryOnlyForItsLanguage() {
    QCOMPARE(Settings::localeFor("de", QLocale("de_CH")), QLocale("de_CH"));
    QCOMPARE(Settings::localeFor("de", QLocale("fr_FR")), QLocale("de"));
    QCOMPARE(Settings::localeFor("en", QLocale("en_GB")), QLocale("en_GB"));
    // The -1 for an empty text is what makes chooseLangIndex go on to the system locale.
    QCOMPARE(Settings::findLang(""), -1);
    QCOMPARE(Settings::findLang("De"), 3);
  }

  void savingWritesTheStoreAndAppliesTheLanguage() {
    LanguageChanges changes;
    qApp->installEventFilter(&changes);
    Settings& settings = Settings::get();
    settings.severity = 1;
    settings.fileScanEnabled = false;
    settings.updateEnabled = true;
    settings.otherEnabled = false;
    settings.langIndex = 1;
    // Saving also applies the language, so the test does not call setupLanguage itself.
    QVERIFY(settings.saveSettings());
    {
      // The keys are spelled out here, so renaming one in the implementation, which would lose
      // users' stored values, fails the test.
      QSettings store = Store();
      QCOMPARE(store.value("notifications/severity").toInt(), 1);
      QCOMPARE(store.value("notifications/file_scan").toBool(), false);
      QCOMPARE(store.value("notifications/update").toBool(), true);
      QCOMPARE(store.value("notifications/other").toBool(), false);
      QCOMPARE(store.value("locale/language").toString(), QString("ru"));
    }
    // Russian is not the system's language: the plain Russian locale.
    QCOMPARE(settings.getLocale(), QLocale("ru"));
    // This needs the client's Russian catalogue in ../share/translations relative to the test
    // program.
    QCOMPARE(QCoreApplication::translate("VigilManagerMessage", "Nothing to update"),
             QString::fromUtf8("Нечего обновлять"));
    // This text comes from the other translator, loaded from qt_ru in the same folder or else from
    // qtbase_ru in Qt's own.
    QCOMPARE(QCoreApplication::translate("QPlatformTheme", "Cancel"), QString::fromUtf8("Отмена"));
    // setupLanguage posts its event, so it arrives only once events are processed.
    QCoreApplication::processEvents();
    QVERIFY(changes.count >= 1);

    // German is: the Swiss system locale stays.
    settings.langIndex = 3;
    QVERIFY(settings.saveSettings());
    QCOMPARE(settings.getLocale(), QLocale::system());
    QCOMPARE(settings.getLocale().name(), QString("de_CH"));
    QCOMPARE(QCoreApplication::translate("VigilManagerMessage", "Nothing to update"),
             QString("Nichts zu aktualisieren"));

    // English has no file: the source texts.
    settings.langIndex = 0;
    // The German translators must be out of the application's list by now, or their texts would
    // still show.
    QVERIFY(settings.saveSettings());
    QCOMPARE(QCoreApplication::translate("VigilManagerMessage", "Nothing to update"),
             QString("Nothing to update"));
    QCOMPARE(settings.getLocale(), QLocale("en"));
    qApp->removeEventFilter(&changes);

    // A stored "en" wins over the German system: choosing English differs from storing nothing.
    settings.loadSettings();
    QCOMPARE(settings.getLang(), QString("en"));
    QCOMPARE(int(settings.severity), 1);
    QVERIFY(!settings.isFileScanEnabled() && !settings.isOtherEnabled());
  }

  void anIndexOutsideTheTableStoresNoLanguage() {
    Settings& settings = Settings::get();
    // Index 9 has no code: getLang falls back to "en" for this run, but an empty text is stored,
    // so the reload picks the system's German.
    settings.langIndex = 9;
    QCOMPARE(settings.getLang(), QString("en"));
    QVERIFY(settings.saveSettings());
    QCOMPARE(Store().value("locale/language").toString(), QString());
    settings.loadSettings();
    QCOMPARE(settings.getLang(), QString("de"));
  }

  void aStoreThatCannotBeWrittenIsAFailedSave() {
    Settings& settings = Settings::get();
    const QString file = Store().fileName();
    QFile::remove(file);
    // QSettings cannot write its file over a folder, so its status reports an error after the
    // sync.
    QVERIFY(QDir().mkpath(file));  // a folder where the file should be
    settings.severity = 3;
    QVERIFY(!settings.saveSettings());
    QCOMPARE(int(settings.severity), 3);
    // Later tests keep their store at this path, so the folder has to go. rmdir succeeds only on
    // an empty one.
    QVERIFY(QDir().rmdir(file));
  }

  // The store is touched only outside every privileged section: where the
  // privileges' lock cannot be had (here: this thread holds it, as an open
  // file dialog does), nothing is read or written.
  void theStoreIsUsedOnlyUnderThePrivilegesLock() {
    Settings& settings = Settings::get();
    {
      QSettings store = Store();
      store.setValue("notifications/severity", 1);
    }
    // Memory holds 3 and the store 1, so a read or a write that slipped through would show on one
    // side.
    settings.severity = 3;
    qtgui_testing::DebugLines debug;
    {
      GetPrivilegesGuard::Locker dialog;
      settings.loadSettings();
      QCOMPARE(int(settings.severity), 3);
      // The save gives up before it touches the store and before it applies the language.
      QVERIFY(!settings.saveSettings());
    }
    QCOMPARE(Store().value("notifications/severity").toInt(), 1);
    // One line comes from the refused load and one from the refused save.
    QCOMPARE(debug.lines().size(), 2);
    QVERIFY2(debug.lines()[1].startsWith("bool Settings::saveSettings(): "), qPrintable(debug.lines()[1]));
    // With the dialog's lock released, the same call reads the stored 1.
    settings.loadSettings();
    QCOMPARE(int(settings.severity), 1);
  }

 private:
  // As a member the folder lasts for all the tests; it is deleted with the test object.
  QTemporaryDir folder_;
};

int main(int argc, char* argv[]) {
  // The system locale is read from the environment once, when first asked.
  setenv("LC_ALL", "de_CH.UTF-8", 1);
  // LANGUAGE can name preferred languages of its own; without it LC_ALL alone decides.
  unsetenv("LANGUAGE");
  QCoreApplication application(argc, argv);
  // Both names form the store's path, so they are set before anything opens it.
  QCoreApplication::setOrganizationName("brimvault");
  QCoreApplication::setApplicationName("halvgard");
  SettingsTest test;
  return QTest::qExec(&test, argc, argv);
}

#include "settings_test.moc"
