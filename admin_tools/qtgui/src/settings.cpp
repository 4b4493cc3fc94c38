#include "admin_tools/qtgui/src/settings.h"

#include <optional>

#include <QCoreApplication>
#include <QDebug>
#include <QEvent>
#include <QLibraryInfo>
#include <QSettings>

#include "admin_tools/qtgui/src/privileges_guard.h"
#include "common_files/ipc_mutex.h"

namespace {

const QString kNotifications = QStringLiteral("notifications");
const QString kSeverity = QStringLiteral("severity");
const QString kFileScan = QStringLiteral("file_scan");
const QString kUpdate = QStringLiteral("update");
const QString kOther = QStringLiteral("other");
const QString kLanguage = QStringLiteral("locale/language");

QString TranslationsFolder() {
  return QCoreApplication::applicationDirPath() + QStringLiteral("/../share/translations");
}

// Takes the Locker, so that the per-user file is read and written with the
// user's own ids; a thread that holds the lock already gets a debug line and
// false.
bool Lock(std::optional<GetPrivilegesGuard::Locker>& locker, const char* signature) {
  try {
    locker.emplace();
    return true;
  } catch (const CommonFiles::Ipc::Exception& error) {
    qDebug().noquote() << QString::fromLatin1(signature) + QStringLiteral(": ") +
                              QString::fromLocal8Bit(error.what());
    return false;
  }
}

bool ValidIndex(int index) { return index >= 0 && index < Settings::kLangCount; }

}  // namespace

const char Settings::langCodes[Settings::kLangCount][3] = {"en", "ru", "fr", "de"};

Settings& Settings::get() {
  static Settings instance;
  return instance;
}

Settings::Settings()
    : qtTranslator_(std::make_unique<QTranslator>()),
      appTranslator_(std::make_unique<QTranslator>()) {
  loadSettings();
  QCoreApplication::installTranslator(qtTranslator_.get());
  QCoreApplication::installTranslator(appTranslator_.get());
}

// The translators remove themselves from a running application.
Settings::~Settings() = default;

int Settings::findLang(const QString& text) {
  for (int i = 0; i < kLangCount; ++i)
    if (text.startsWith(QLatin1String(langCodes[i]), Qt::CaseInsensitive)) return i;
  return -1;
}

int Settings::chooseLangIndex(const QString& stored, const QString& systemLocaleName) {
  int index = findLang(stored);
  if (index < 0) index = findLang(systemLocaleName);
  return index < 0 ? 0 : index;
}

QLocale Settings::localeFor(const QString& code, const QLocale& system) {
  if (system.name().startsWith(code, Qt::CaseSensitive)) return system;
  return QLocale(code);
}

void Settings::loadSettings() {
  std::optional<GetPrivilegesGuard::Locker> locker;
  if (!Lock(locker, "void Settings::loadSettings()")) return;
  QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
  store.beginGroup(kNotifications);
  // Through the text: QVariant's own conversion cuts a number too wide for
  // an int to its low bits, which would be any threshold at all.
  severity = store.value(kSeverity, QStringLiteral("2")).toString().toInt();
  fileScanEnabled = store.value(kFileScan, QStringLiteral("true")).toBool();
  updateEnabled = store.value(kUpdate, QStringLiteral("true")).toBool();
  otherEnabled = store.value(kOther, QStringLiteral("true")).toBool();
  store.endGroup();
  langIndex = chooseLangIndex(store.value(kLanguage, QString()).toString(), QLocale::system().name());
}

bool Settings::saveSettings() {
  bool written = false;
  {
    std::optional<GetPrivilegesGuard::Locker> locker;
    if (!Lock(locker, "bool Settings::saveSettings()")) return false;
    QSettings store(QCoreApplication::organizationName(), QCoreApplication::applicationName());
    store.beginGroup(kNotifications);
    store.setValue(kSeverity, static_cast<int>(severity));
    store.setValue(kFileScan, static_cast<bool>(fileScanEnabled));
    store.setValue(kUpdate, static_cast<bool>(updateEnabled));
    store.setValue(kOther, static_cast<bool>(otherEnabled));
    store.endGroup();
    // An index outside the table stores nothing the loader recognises: the
    // next run follows the system locale.
    const int index = langIndex;
    store.setValue(kLanguage, ValidIndex(index) ? QString::fromLatin1(langCodes[index]) : QString());
    store.sync();
    written = store.status() == QSettings::NoError;
    if (!written)
      qDebug().noquote() << QStringLiteral("bool Settings::saveSettings(): cannot write ") +
                                store.fileName();
  }
  setupLanguage();
  return written;
}

void Settings::setupLanguage() {
  const QString code = getLang();
  const QString folder = TranslationsFolder();
  // A file that does not load leaves its translator empty: the English
  // source texts show.
  auto qt = std::make_unique<QTranslator>();
  auto app = std::make_unique<QTranslator>();
  // Qt's own texts: a catalogue installed beside the client's first, else
  // Qt's base catalogue from Qt's translations folder, where the system's
  // packages keep it up to date.
  if (!qt->load(QStringLiteral("qt_") + code, folder))
    (void)qt->load(QStringLiteral("qtbase_") + code, QLibraryInfo::path(QLibraryInfo::TranslationsPath));
  (void)app->load(code, folder);
  // Qt takes its translator list's lock for each change and for each
  // translation, so once the old translators are out of the list nobody
  // reads them and they can go.
  QCoreApplication::installTranslator(qt.get());
  QCoreApplication::installTranslator(app.get());
  QCoreApplication::removeTranslator(qtTranslator_.get());
  QCoreApplication::removeTranslator(appTranslator_.get());
  qtTranslator_ = std::move(qt);
  appTranslator_ = std::move(app);
  {
    CommonFiles::MutexLock lock(locale_mutex_);
    locale_ = localeFor(code, QLocale::system());
  }
  if (QCoreApplication* application = QCoreApplication::instance())
    QCoreApplication::postEvent(application, new QEvent(QEvent::LanguageChange));
}

QString Settings::getLang() const {
  const int index = langIndex;
  return QString::fromLatin1(langCodes[ValidIndex(index) ? index : 0]);
}

QLocale Settings::getLocale() const {
  CommonFiles::MutexLock lock(locale_mutex_);
  return locale_;
}
