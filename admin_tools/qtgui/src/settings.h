// The desktop client's own preferences: which events may pop up as balloon
// messages, and the language of the interface. They belong to the user who
// runs the client and are kept apart from the product's settings, which live
// in the services.
//
// Stored form: Qt's per-user settings store (QSettings, native format, user
// scope) of the application's organization and name ("brimvault",
// "halvgard", set by the application object):
//   notifications/severity   integer, the pop-up threshold (default 2)
//   notifications/file_scan  boolean (default true)
//   notifications/update     boolean (default true)
//   notifications/other      boolean (default true)
//   locale/language          text, one of the language codes (default empty:
//                            follow the system locale)
// A severity that is no number, or one too wide for an int, reads as 0 (no
// pop-ups); a language that begins with no code follows the system locale,
// and English when that is none of the four either.
//
// Severity threshold: each test is "severity greater than":
//   0 nothing pops up, 1 critical, 2 (default) warnings and critical,
//   3 all but debug, 4 and more also debug (reached only by editing the store).
//
// The store is read and written with the user's own ids: every access holds
// the privilege guard's Locker, so no privileged section of the back end is
// open meanwhile and the file always belongs to the user.
//
// Threads: load, save and setupLanguage run on the GUI thread; the event
// thread reads the switches, the threshold and the locale, and translates.
// The five fields are atomic, the locale is handed out as a copy taken under
// a lock, and a language change installs new translators before it removes
// the old ones (Qt's translator list is locked), so a reader sees either the
// old or the new value of each, never a torn one (a pop-up may be decided on
// the value from before a change).
#pragma once

#include <atomic>
#include <memory>

#include <QLocale>
#include <QString>
#include <QTranslator>

#include "common_files/mutex.h"
#include "common_files/thread_annotations.h"

class Settings {
 public:
  // The one instance, built on the first call (by the application object's
  // constructor, on the GUI thread, once QCoreApplication exists): it loads
  // the store and installs the two translators, still empty, into the
  // application. The caller then calls setupLanguage(). Destroyed at exit.
  static Settings& get();

  // The interface languages: "en", "ru", "fr", "de", in the order of the
  // settings dialog's language list. English is the source language.
  static constexpr int kLangCount = 4;
  static const char langCodes[kLangCount][3];

  // The index of the first code with which `text` begins, ignoring case
  // ("RU_ru" gives 1), or -1 when none does.
  static int findLang(const QString& text);

  // The language a stored value selects: the stored one when it begins with a
  // code, else the system locale's (`systemLocaleName`, such as "de_AT") when
  // that begins with one, else English (0).
  static int chooseLangIndex(const QString& stored, const QString& systemLocaleName);

  // The locale for dates and numbers in language `code`: the system locale
  // when its name begins with the code (it keeps its country: de_CH stays
  // Swiss), otherwise the plain locale of the language.
  static QLocale localeFor(const QString& code, const QLocale& system);

  // Reads the store into the five fields, under the Locker. A store that
  // cannot be read leaves the defaults.
  void loadSettings();

  // Writes the five fields to the store under the Locker, then applies the
  // language (setupLanguage). False, with one debug line, when the store
  // could not be written or the Locker could not be taken; the values stay
  // in memory for the rest of the run either way.
  bool saveSettings() EXCLUDES(locale_mutex_);

  // Loads both translators for the current language from
  // <program folder>/../share/translations/ ("qt_<code>.qm" for Qt's own
  // texts, else "qtbase_<code>.qm" from Qt's translations folder;
  // "<code>.qm" for the client's), sets the locale, and posts a
  // language-change event to the application so every window translates
  // itself again. A missing file leaves its translator empty: English shows.
  void setupLanguage() EXCLUDES(locale_mutex_);

  // The current language code ("en" for an index outside 0..3).
  QString getLang() const;
  // A copy of the locale for dates and numbers; safe on any thread.
  QLocale getLocale() const EXCLUDES(locale_mutex_);

  bool isErrorsEnabled() const { return severity > 0; }
  bool isWarningsEnabled() const { return severity > 1; }
  bool isInfoEnabled() const { return severity > 2; }
  bool isDebugEnabled() const { return severity > 3; }
  bool isFileScanEnabled() const { return fileScanEnabled; }
  bool isUpdateEnabled() const { return updateEnabled; }
  bool isOtherEnabled() const { return otherEnabled; }

  // Written directly by the settings dialog (on the GUI thread), which then
  // calls saveSettings(); read by anyone.
  std::atomic<bool> fileScanEnabled{true};
  std::atomic<bool> updateEnabled{true};
  std::atomic<bool> otherEnabled{true};
  std::atomic<int> severity{2};
  std::atomic<int> langIndex{0};

 private:
  Settings();
  ~Settings();
  Settings(const Settings&) = delete;
  Settings& operator=(const Settings&) = delete;

  mutable CommonFiles::Mutex locale_mutex_;
  QLocale locale_ GUARDED_BY(locale_mutex_);
  // Replaced whole by setupLanguage, never loaded in place: another thread
  // may be translating through the installed ones meanwhile.
  std::unique_ptr<QTranslator> qtTranslator_;
  std::unique_ptr<QTranslator> appTranslator_;
};
