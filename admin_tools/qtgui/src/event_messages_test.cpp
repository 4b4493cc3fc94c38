/*
 * Compares built messages, as whole lists of lines, with the texts expected for chosen payloads,
 * then walks the event table to check that each entry gives a well-formed message and is
 * translated in each language. The language is shared state inside Settings: the tests start in
 * English, some switch it, and cleanup puts it back, so they do not depend on each other's order.
 * QSettings is pointed at a temporary folder before Settings is first used.
 */
#include "admin_tools/qtgui/src/event_messages.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTranslator>

#include "admin_tools/qtgui/src/keep_unnamed_numbers.h"
#include "admin_tools/qtgui/src/settings.h"
#include "admin_tools/qtgui/src/shown_enumerations.h"
#include "event_manager_iface/event_payloads.h"

namespace {

namespace LS = Loom::Events::Settings;
namespace VE = Vigil::Events;
namespace QSE = Vigil::Quarantine::Server::Events;
namespace QS = Vigil::QS::Events;
using EventManagerIface::EventTypeEnum;
using Loom::Settings::TaskState;
using Loom::Settings::TaskStateReason;

// Reads the literals as UTF-8, which the Russian expectations below need.
QStringList Lines(std::initializer_list<const char*> lines) {
  QStringList list;
  for (const char* line : lines) list << QString::fromUtf8(line);
  return list;
}

// Calls `check(id, title, lines)` for every event of the table, with the
// message of its default payload.
template <class Check>
void ForEveryEvent(Check check) {
// Naming the event by id also reaches events that share a payload type, which
// eventMessage(payload) does not accept. Each payload in the table has to be default constructible
// for this.
#define CHECK_EVENT_(id, name, suffix, payload) \
  check(id, name, VigilManager::eventMessageOf<EventTypeEnum::et##suffix>(payload()));
  HALVGARD_EVENT_TABLE(CHECK_EVENT_)
#undef CHECK_EVENT_
}

// setupLanguage takes no argument, so the index has to be stored first. Index 0 is English and 1
// is Russian in the tests below.
void SetLanguage(int index) {
  Settings::get().langIndex = index;
  Settings::get().setupLanguage();
}

}  // namespace

// Qt Test runs initTestCase once before the other slots, and cleanup after each test function or
// each data row. A slot ending in _data fills the table for the slot of the same name.
class EventMessagesTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    // A failed check here makes Qt Test skip the test functions, so they do not run without the
    // temporary folder.
    QVERIFY(store_.isValid());
    // QSettings objects that already exist keep their path, so this comes before the first
    // Settings::get().
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_.path());
    // Whatever the system's language, the English texts first.
    Settings::get();
    SetLanguage(0);
  }
  // Also runs after a failed test, so one that stops halfway in another language does not spoil
  // those after it.
  void cleanup() { SetLanguage(0); }

  // The messages are built while the rows are being added, not when a row runs, so they all use
  // the English texts set beforehand.
  void linesOfEachKind_data() {
    QTest::addColumn<QStringList>("message");
    QTest::addColumn<QStringList>("expected");
    const VE::ObjectProcessingData file(L"/home/u/eicar.com", VE::ObjectProcessedSource::LocalFile);

    QTest::newRow("task state: values lowered, four lines")
        << VigilManager::eventMessage(LS::TaskStateEventData(TaskStateReason::User, TaskState::Started,
                                                             TaskState::Stopped))
        << Lines({"Task state changed", "previous task state: started", "current task state: stopped",
                  "change reason: user"});
    QTest::newRow("no detail lines") << VigilManager::eventMessage(LS::NothingToUpdateEventData())
                                     << Lines({"Nothing to update"});
    // The three sizes differ, so swapped fields would fail. The arguments run limit, soft limit,
    // current size, while the message begins with the current size.
    QTest::newRow("soft limit: current size first, plain digits")
        << VigilManager::eventMessage(QSE::SoftSizeLimitExceededInfo(2147483648ull, 536870912ull, 1073741824ull))
        << Lines({"Soft size limit reached", "size: 1073741824", "size limit: 2147483648",
                  "soft size limit: 536870912"});
    QTest::newRow("central administration server named, not its address")
        << VigilManager::eventMessage(LS::UpdateSourceSelectedEventData(
               LS::UpdateSourceData(L"http://10.0.0.1/upd", Loom::Update::UpdateSource::Zerhold)))
        << Lines({"Update source selected", "update url: Zerhold"});
    QTest::newRow("other sources show their address")
        << VigilManager::eventMessage(LS::UpdateSourceSelectedEventData(
               LS::UpdateSourceData(L"http://upd.example/", Loom::Update::UpdateSource::NetworkOrLocal)))
        << Lines({"Update source selected", "update url: http://upd.example/"});
    // The source type is Zerhold, as in the row where the name replaces the address, but this
    // event shows the address.
    QTest::newRow("not selected: the address even for the administration server")
        << VigilManager::eventMessage(LS::UpdateSourceNotSelectedEventData(
               LS::UpdateSourceData(L"zr://srv", Loom::Update::UpdateSource::Zerhold),
               Loom::Update::UpdateSourceNotSelectedReason::HostNotFound))
        << Lines({"Update source NOT selected", "update url: zr://srv", "reason: HostNotFound"});
    QTest::newRow("threat: verdict and level lowered")
        << VigilManager::eventMessage(VE::ThreatDetectedEventData(
               file, L"eicar.com", L"EICAR-Test-File", Loom::Settings::VerdictType::Malware,
               Loom::Settings::DangerLevel::High, VE::DetectCertainty::Sure))
        << Lines({"Threat detected", "object: /home/u/eicar.com", "threat name: EICAR-Test-File",
                  "verdict: malware", "danger level: high", "detect certainty: sure"});
    QTest::newRow("quarantine rescan threat: narrow names")
        << VigilManager::eventMessage(QS::ThreatDetected(
               QS::QSObject(7, L"/q/7"), Vigil::Events::Quarantine::ObjectType::Infected, "Trojan.A",
               Loom::Settings::VerdictType::Trojware, Loom::Settings::DangerLevel::Medium,
               VE::DetectCertainty::Suspicion))
        << Lines({"Threat detected", "object: /q/7", "threat name: Trojan.A", "verdict: trojware",
                  "danger level: medium", "detect certainty: suspicion"});
    QTest::newRow("task settings: two lines, signed id")
        << VigilManager::eventMessage(LS::TaskSettingsChangedEventData(-5))
        << Lines({"Task settings changed", "task ID: -5"});
    // The label and its trailing space stay when the value is empty, so the number of lines does
    // not depend on the data.
    QTest::newRow("an empty path ends after the colon")
        << VigilManager::eventMessage(VE::ObjectDeletedEventData(VE::ObjectProcessingData()))
        << Lines({"Object deleted", "object: "});
    QTest::newRow("reason names keep their case")
        << VigilManager::eventMessage(VE::ObjectActionsCompletedEventData(
               file, VE::ObjectActionsCompletedReason::Quarantined))
        << Lines({"Object actions completed", "object: /home/u/eicar.com", "result: Quarantined"});
    QTest::newRow("error reason and free text")
        << VigilManager::eventMessage(VE::OASTaskErrorEventData(VE::OASTaskErrorReason::InterceptorNotFound,
                                                                L"no module"))
        << Lines({"OAS task error", "reason: InterceptorNotFound", "info: no module"});
    // Two events carry this payload type, so the named function picks the title. Of the nine
    // arguments just the path appears.
    QTest::newRow("shared payload, quarantine")
        << VigilManager::eventMessageAddedToQuarantine(QSE::AddObject(
               1, 2, 3, L"/a", QSE::ObjectType::Infected, Loom::Settings::DangerLevel::High,
               Loom::Settings::VerdictType::Malware, VE::DetectCertainty::Sure, 10))
        << Lines({"Object added to quarantine", "object: /a"});
    QTest::newRow("shared payload, backup")
        << VigilManager::eventMessageRestoredFromBackup(QSE::Object(1, L"/b", QSE::ObjectType::Backup, 5))
        << Lines({"Object restored from backup", "object: /b"});
    QTest::newRow("shared payload, failures")
        << VigilManager::eventMessageAddToBackupFailed(QSE::AddFailedInfo(1, L"/c", L"disk full"))
        << Lines({"Failed to add object to backup", "object: /c", "reason: disk full"});
    QTest::newRow("shared payload, rescan")
        << VigilManager::eventMessagePasswordProtected(QS::QSObject(3, L"/d.zip"))
        << Lines({"Object protected by password", "object: /d.zip"});
    // 2^64 - 1 is the largest unsigned 64-bit value; passing through a signed type on the way
    // would show -1.
    QTest::newRow("size limit") << VigilManager::eventMessage(QSE::SizeLimitReachedInfo(L"/e", 18446744073709551615ull))
                                << Lines({"Size limit reached", "object: /e", "size: 18446744073709551615"});
    QTest::newRow("event without a decoder") << VigilManager::eventMessage(4294967295u, 12u)
                                             << Lines({"Unknown event", "event ID: 4294967295", "task ID: 12"});
  }
  void linesOfEachKind() {
    QFETCH(QStringList, message);
    QFETCH(QStringList, expected);
    // Comparing whole lists also catches a missing, extra or misplaced line.
    QCOMPARE(message, expected);
  }

  void datesInTheLocaleShortFormOfTheirLow32Bits() {
    // The expected texts use the same locale and local time zone as the messages, so the test does
    // not depend on the machine's regional settings.
    const QLocale locale = Settings::get().getLocale();
    const QString epoch = locale.toString(QDateTime::fromSecsSinceEpoch(0), QLocale::ShortFormat);
    QCOMPARE(VigilManager::eventMessage(LS::AVBasesAttachedEventData(0, 100)),
             QStringList({"Anti-Virus bases attached", "bases date: " + epoch}));
    // 2^32 + 1000 shows as 1000; -1 as 2^32 - 1.
    const QString at1000 = locale.toString(QDateTime::fromSecsSinceEpoch(1000), QLocale::ShortFormat);
    const QString last = locale.toString(QDateTime::fromSecsSinceEpoch(4294967295ll), QLocale::ShortFormat);
    QCOMPARE(VigilManager::eventMessage(Vigil::EventStorage::Events::EventsErased(
                 4294968296ll, -1, Vigil::Events::EventStorage::RotateReason::Size)),
             QStringList({"Events erased", "date from: " + at1000, "date to: " + last, "reason: Size"}));
  }

  void aValueWithoutANameShowsItsNumber() {
    QCOMPARE(VigilManager::enumText(TaskState(TaskState::Type(42))), QString("42"));
    QCOMPARE(VigilManager::enumText(Vigil::EventStorage::Severity(Vigil::EventStorage::Severity::Type(-3))),
             QString("-3"));
    QCOMPARE(VigilManager::enumText(Vigil::EventStorage::Severity(Vigil::EventStorage::Severity::Critical)),
             QString("Critical"));

    // A payload from a newer product: the wire reading refuses the reason 77,
    // the reading for display keeps it, and the message shows it.
    namespace FS = fabric::Serialization;
    FS::ContainerPtr container = FS::StlDTree::CreateContainer();
    // The cast null pointer carries no object; its type names the serialization strategy.
    FS::Serializer<LS::TaskStateEventData>::Serialize(
        LS::TaskStateEventData(TaskStateReason::User, TaskState::Started, TaskState::Stopped), *container,
        static_cast<const Loom::protocol::ProtocolSerializationStrategy*>(nullptr));
    // Overwrites the valid reason after serializing, so the container differs from a good one in
    // this field alone.
    container->Set(FS::Tag(3, L"TaskStateReason"), 77);
    LS::TaskStateEventData checked;
    // Shows that the ordinary reading really refuses 77; otherwise the rest of the test would not
    // prove that the other reading is more lenient.
    QVERIFY_THROWS_EXCEPTION(CommonFiles::Util::ItemToStringEnumError,
                             FS::Serializer<LS::TaskStateEventData>::Deserialize(
                                 checked, *container,
                                 static_cast<const Loom::protocol::ProtocolSerializationStrategy*>(nullptr)));
    LS::TaskStateEventData shown;
    VigilManager::readKeepingNumbers(shown, *container);
    // The two states still show their names: the number appears just for the value that has none.
    QCOMPARE(VigilManager::eventMessage(shown),
             Lines({"Task state changed", "previous task state: started", "current task state: stopped",
                    "change reason: 77"}));
  }

  // Every event of the table has a title and labelled detail lines, and its
  // default payload makes a message without failing.
  void everyEventHasATitleAndLabelledLines() {
    int events = 0;
    ForEveryEvent([&](int id, const char* name, const QStringList& lines) {
      // Counted before the checks, because a failing QVERIFY2 returns from the lambda alone and
      // the walk goes on with the next event.
      ++events;
      QVERIFY2(!lines.isEmpty() && !lines.first().isEmpty(), name);
      QVERIFY2(!lines.first().contains(':'), name);
      // Starts at 1 to pass over the title. The ": " comes from the label, so it is there even
      // when a default payload leaves the value empty.
      for (int i = 1; i < lines.size(); ++i)
        QVERIFY2(lines[i].contains(QLatin1String(": ")), qPrintable(QString("%1: %2").arg(id).arg(lines[i])));
    });
    // Guards against an empty or shortened table, for which the checks above would pass. Adding an
    // event to the table means raising this number.
    QCOMPARE(events, 52);
  }

  void aMessageUnderTheRussianLocaleIsInRussian() {
    SetLanguage(1);
    QCOMPARE(VigilManager::eventMessage(LS::TaskStateEventData(TaskStateReason::User, TaskState::Started,
                                                               TaskState::Stopped)),
             Lines({"Состояние задачи изменилось", "предыдущее состояние задачи: запущена",
                    "текущее состояние задачи: остановлена", "причина изменения: пользователь"}));
    QCOMPARE(VigilManager::eventMessage(LS::NothingToUpdateEventData()), Lines({"Нечего обновлять"}));
    // cleanup would switch back anyway; doing it here checks that the English texts return after
    // Russian has been active.
    SetLanguage(0);
    QCOMPARE(VigilManager::eventMessage(LS::NothingToUpdateEventData()), Lines({"Nothing to update"}));
  }

  // In each language every line of every event, and every name of every
  // shown enumeration, has its own translation.
  void everyTextIsTranslatedInEveryLanguage_data() {
    QTest::addColumn<int>("language");
    // Starts at 1, since index 0 is English, the text the others are compared with.
    for (int index = 1; index < Settings::kLangCount; ++index)
      QTest::newRow(Settings::langCodes[index]) << index;
  }
  void everyTextIsTranslatedInEveryLanguage() {
    QFETCH(int, language);
    // Filled while English is still active and keyed by event id, so each translated message meets
    // its own English one.
    QMap<int, QStringList> english;
    ForEveryEvent([&](int id, const char*, const QStringList& lines) { english[id] = lines; });
    const QStringList unknownEvent = VigilManager::eventMessage(1u, 2u);

    SetLanguage(language);
    ForEveryEvent([&](int id, const char* name, const QStringList& lines) {
      // Checked first, because a shorter English list would make the index below run past its end.
      QCOMPARE(lines.size(), english[id].size());
      // An untranslated label falls back to its source text and so comes out equal to the English
      // line.
      for (int i = 0; i < lines.size(); ++i)
        QVERIFY2(lines[i] != english[id][i], qPrintable(QString("%1 line %2: %3").arg(name).arg(i).arg(lines[i])));
    });
    // Events without a decoder are not in the table, so the walk above does not reach this text.
    const QStringList translated = VigilManager::eventMessage(1u, 2u);
    for (int i = 0; i < translated.size(); ++i) QVERIFY(translated[i] != unknownEvent[i]);

    // Asked directly because QTranslator gives an empty string for a missing entry, while the
    // application-wide lookup falls back to the source text and would hide the gap.
    QTranslator translator;
    QVERIFY(translator.load(Settings::langCodes[language],
                            QCoreApplication::applicationDirPath() + "/../share/translations"));
    // A null pointer is enough: its type lets the compiler deduce the list of enumerations, and it
    // is not dereferenced.
    CheckAllNames(translator, static_cast<VigilManager::ShownEnumerations*>(nullptr));
  }

 private:
  template <class E>
  static void CheckNames(const QTranslator& translator) {
    // A missing name ends the check of this enumeration; the next ones still run, as the macro
    // returns from this function alone.
    for (const Loom::Settings::EnumName& row : E::kNames)
      QVERIFY2(!translator.translate(E::kEnumName, row.name).isEmpty(),
               qPrintable(QString("%1 %2").arg(E::kEnumName, row.name)));
  }
  template <class... E>
  static void CheckAllNames(const QTranslator& translator, std::tuple<E...>*) {
    (CheckNames<E>(translator), ...);
  }

  // Lives as long as the test object, so the settings folder exists through all the tests and is
  // removed afterwards.
  QTemporaryDir store_;
};

// Creates a QCoreApplication, which applicationDirPath needs, without requiring a display.
QTEST_GUILESS_MAIN(EventMessagesTest)
#include "event_messages_test.moc"
