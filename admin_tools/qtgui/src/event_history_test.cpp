/*
 * Checks the path from stored bytes to history rows and from rows to export lines. Most row tests
 * feed a notifier through Receive, with bytes made either by serializing a box or by
 * TaskStateRecord, and then inspect the entries it appended. The export tests build entries
 * directly and split the written text back into fields. Expected texts are English, so
 * initTestCase sets the language first, and the test that changes it sets it back at its end.
 */
#include "admin_tools/qtgui/src/event_history.h"

#include <QBuffer>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextStream>

#include "admin_tools/qtgui/src/event_messages.h"
#include "admin_tools/qtgui/src/settings.h"
#include "event_manager_iface/event_payloads.h"
#include "event_storage/src/db_storage_exception.h"

namespace {

namespace ES = Vigil::EventStorage;
namespace FS = fabric::Serialization;
using EventManagerIface::EventTypeEnum;
using VigilManager::EventHistoryEntry;

// The 5, 6 and 256 are filler that no test here looks at; date, task and severity are what the
// rows show.
ES::Metadata Header(unsigned long long date, const std::wstring& task, ES::Severity::Type severity) {
  return ES::Metadata(date, 5, 6, ES::Metadata::TaskClass(256), task, severity);
}

// The record bytes of a task state change whose current state is `state`,
// any number.
std::vector<unsigned char> TaskStateRecord(int state, ES::Severity::Type severity) {
  ES::TaskStateChangedEventBox box(
      Header(1700000000, L"Scan", severity),
      Loom::Events::Settings::TaskStateEventData(Loom::Settings::TaskStateReason::User,
                                                 Loom::Settings::TaskState::Started,
                                                 Loom::Settings::TaskState::Stopped));
  // The box is serialized with the named state Started, and the number is then overwritten in the
  // container tree. This way a value such as 42 gets into the bytes without ever being held by the
  // enumeration.
  FS::ContainerPtr container = FS::StlDTree::CreateContainer();
  FS::Serializer<ES::TaskStateChangedEventBox>::Serialize(
      box, *container, static_cast<const Loom::protocol::ProtocolSerializationStrategy*>(nullptr));
  container->GetContainer(FS::Tag(2, L"TaskStateEventData"))->Set(FS::Tag(1, L"TaskState"), state);
  std::vector<unsigned char> bytes;
  container->GetBinary(bytes, false);
  return bytes;
}

// Splitting keeps empty parts, so an empty task name still counts as a field.
QStringList Fields(const QString& line) { return line.split('\t'); }

}  // namespace

class EventHistoryTest : public QObject {
  Q_OBJECT

 private slots:
  void initTestCase() {
    QVERIFY(store_.isValid());
    // QSettings applies a new path only to objects created afterwards, so this comes before the
    // first use of Settings and keeps the test's preferences in the temporary folder.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, store_.path());
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
  }

  // Each of the table's events, stored, becomes a row with the event's
  // message, its header's task, date and severity, and the record.
  void everyStoredEventBecomesARow() {
    std::vector<EventHistoryEntry> entries;
    VigilManager::EventHistoryNotifier notifier(&entries);
    std::vector<int> ids;
    std::vector<QStringList> messages;
    int instance = 100;
// The dates lie above 32 bits: for id 6146 the date is 4294967296 + 6146 = 4294973442, and a cut
// to 32 bits would leave just 6146. Since the id is part of the date, each row also proves that it
// carries its own header. The lists ids and messages grow in step with the entries, so index i
// means the same event in all three.
#define STORE_(id, name, suffix, payload)                                                      \
  {                                                                                           \
    const ES::suffix##Box box(Header(0x1'0000'0000ull + id, L"Task " #suffix, ES::Severity::Warning), \
                              payload());                                                     \
    notifier.Receive(id, instance++, ES::GetBinaryBuffer(box));                               \
    ids.push_back(id);                                                                        \
    messages.push_back(VigilManager::eventMessageOf<EventTypeEnum::et##suffix>(payload()));   \
  }
    HALVGARD_EVENT_TABLE(STORE_)
#undef STORE_
    QCOMPARE(entries.size(), std::size_t(52));
    // Instance numbers started at 100 and rose by one per event, so entry i must have id 100 + i;
    // this also checks that rows keep the order of arrival.
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const EventHistoryEntry& entry = entries[i];
      QCOMPARE(entry.id, 100 + int(i));
      QCOMPARE(entry.text, messages[i]);
      QVERIFY(entry.taskName.startsWith("Task "));
      QCOMPARE(entry.date, std::int64_t{0x1'0000'0000} + ids[i]);  // the whole date
      QCOMPARE(entry.severity.GetValue(), ES::Severity::Warning);
      QCOMPARE(entry.record->GetObjectId(), ids[i]);
    }
    // Rows are copies that share their record.
    std::vector<EventHistoryEntry> copy = entries;
    QCOMPARE(copy[3].record.get(), entries[3].record.get());
  }

  void anEnumerationValueWithoutANameShowsAsItsNumber() {
    std::vector<EventHistoryEntry> entries;
    VigilManager::EventHistoryNotifier notifier(&entries);
    notifier.Receive(6146, 1, TaskStateRecord(3, ES::Severity::Info));
    notifier.Receive(6146, 2, TaskStateRecord(42, ES::Severity::Type(7)));
    notifier.Receive(6146, 3, TaskStateRecord(1, ES::Severity::Critical));
    QCOMPARE(entries.size(), std::size_t(3));
    QCOMPARE(entries[0].text[2], QString("current task state: started"));
    QCOMPARE(entries[1].text, QStringList({"Task state changed", "previous task state: started",
                                           "current task state: 42", "change reason: user"}));
    // Severity 7 has no name either, so the same row covers an unnamed number in the header as
    // well as in the event data.
    QCOMPARE(VigilManager::severityText(entries[1].severity), QString("7"));
    QCOMPARE(entries[2].text[2], QString("current task state: stopped"));
    QCOMPARE(VigilManager::severityText(entries[2].severity), QString("Critical"));
  }

  void aRowThatCannotBeReadFailsWithTheRowsBeforeKept() {
    std::vector<EventHistoryEntry> entries;
    VigilManager::EventHistoryNotifier notifier(&entries);
    notifier.Receive(6146, 1, TaskStateRecord(3, ES::Severity::Info));
    // The bytes are a valid record, so only the type number 12, which is outside the event table,
    // can cause the failure.
    QVERIFY_THROWS_EXCEPTION(db_storage::DBStorageException,
                             notifier.Receive(12, 2, TaskStateRecord(3, ES::Severity::Info)));
    // Three bytes form no record. The check asks for any std::exception, leaving the exact
    // decoding error open.
    QVERIFY_THROWS_EXCEPTION(std::exception, notifier.Receive(6146, 3, {1, 2, 3}));
    QCOMPARE(entries.size(), std::size_t(1));
  }

  void exportLines() {
    const ES::Metadata header = Header(1700000000, L"Scan\tall", ES::Severity::Warning);
    // The records can be null because the export reads only the entries' own fields. The four
    // entries cover no message line, one, several, and a line with a tab in it.
    std::vector<EventHistoryEntry> entries{
        EventHistoryEntry(1, header, {}, nullptr),
        EventHistoryEntry(2, header, {"Nothing to update"}, nullptr),
        EventHistoryEntry(3, header, {"Threat detected", "object: /a", "threat name: T"}, nullptr),
        EventHistoryEntry(4, Header(0, L"", ES::Severity::Type(0)), {"a\tb"}, nullptr)};
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    QTextStream out(&buffer);
    QVERIFY(VigilManager::writeEventsHistory(out, entries));
    const QStringList lines = QString::fromUtf8(buffer.data()).split('\n');
    // Four lines, each closed by a line feed, split into five parts, the last one empty.
    QCOMPARE(lines.size(), 5);
    QCOMPARE(lines[4], QString());  // every line ends with a line feed
    const QString date = VigilManager::shortDateText(1700000000);
    // The task name's own tab makes one more field.
    QCOMPARE(Fields(lines[0]), QStringList({date, "Warning", "Scan", "all"}));
    QCOMPARE(Fields(lines[1]), QStringList({date, "Warning", "Scan", "all", "Nothing to update"}));
    QCOMPARE(Fields(lines[2]), QStringList({date, "Warning", "Scan", "all", "Threat detected",
                                            "object: /a, threat name: T"}));
    // Date 0, an unnamed severity and an empty task name each still fill their field, and the tab
    // inside "a\tb" makes two fields of one message line.
    QCOMPARE(Fields(lines[3]), QStringList({VigilManager::shortDateText(0), "0", "", "a", "b"}));
  }

  void exportSeverityNamesAreTranslated() {
    Settings::get().langIndex = 2;
    Settings::get().setupLanguage();
    std::vector<EventHistoryEntry> entries{
        EventHistoryEntry(1, Header(5, L"t", ES::Severity::Critical), {"x"}, nullptr)};
    QString text;
    QTextStream out(&text);
    QVERIFY(VigilManager::writeEventsHistory(out, entries));
    // Only the first two fields are compared; the last one, "x", still carries the line feed.
    QCOMPARE(Fields(text)[1], QString("Critique"));
    // The expected date is built from the locale directly, not through shortDateText, so it checks
    // that the export follows the newly set language.
    QCOMPARE(Fields(text)[0], Settings::get().getLocale().toString(QDateTime::fromSecsSinceEpoch(5),
                                                                   QLocale::ShortFormat));
    // Settings are shared by the whole run, so later tests would otherwise see the changed
    // language.
    Settings::get().langIndex = 0;
    Settings::get().setupLanguage();
  }

  void newestFirstAsksForTheLatestStoredFirst() {
    // An empty filter still gets the leading space before the order clause.
    QCOMPARE(VigilManager::newestFirst(""), QString(" {InstanceID,d}"));
    QCOMPARE(VigilManager::newestFirst("( (Severity == i'2') )"), QString("( (Severity == i'2') ) {InstanceID,d}"));
  }

 private:
  QTemporaryDir store_;
};

QTEST_GUILESS_MAIN(EventHistoryTest)
#include "event_history_test.moc"
