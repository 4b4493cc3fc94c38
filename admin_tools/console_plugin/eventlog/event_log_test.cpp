/*
 * Checks the event-log commands from the inside out: the translation of filters, the printing of
 * single records, the dispatch of stored rows by type, and then whole command lines. The fixtures
 * build on each other: the first fixes locale and time zone, the second adds a folder, a database
 * path and Run, and the third adds a product whose event-storage task answers when --db is absent.
 * Run replaces `out` and `err` each time, so the checks on them belong to the Run just before.
 */
#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <utility>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>
#include <type_traits>
#include <typeinfo>
#include <vector>

#include <gtest/gtest.h>

#include "Loom/protocol/payload.h"
#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/commands/run.h"
#include "admin_tools/console_plugin/eventlog/event_field_map.h"
#include "admin_tools/console_plugin/eventlog/event_log_commands.h"
#include "admin_tools/console_plugin/eventlog/stored_event_dispatch.h"
#include "admin_tools/console_plugin/eventlog/stored_event_printer.h"
#include "admin_tools/console_plugin/events/testing/event_rows.h"
#include "admin_tools/console_plugin/events/testing/ini_record_reference.h"
#include "admin_tools/console_plugin/testing/capture_std.h"
#include "admin_tools/console_plugin/testing/plenty_of_disk.h"
#include "admin_tools/console_plugin/testing/seams.h"
#include "admin_tools/service_road/testing/app_info_file.h"
#include "common_files/testing/full_disk.h"
#include "common_files/testing/locale.h"
#include "common_files/testing/temp_folder.h"
#include "common_files/testing/time_zone.h"
#include "event_storage/src/client/sync_client.h"
#include "event_storage/src/db_info.h"
#include "event_storage/src/db_storage.h"
#include "event_storage/src/global_table.h"
#include "event_storage/src/stored_events.h"
#include "fabric/dblite/dblite.h"
#include "fabric/error/error.h"
#include "fabric/opl/datasource.h"
#include "fabric/serialization/binary_container.h"
#include "libnet/sync_transport.h"
#include "standins/bl_service.h"
#include "standins/event_storage_service.h"
#include "standins/standin_server.h"
#include "standins/supervisor_standin.h"

namespace event_log_test {
namespace {

namespace ES = Vigil::EventStorage;
using Loom::SerializeUtil::DataFormat;
using EventType = Vigil::Events::EventType;
using TaskClass = ES::Metadata::TaskClass;

// 15,106 days of 86,400 seconds after the epoch, plus 32,707 seconds, which is 9 hours, 5 minutes
// and 7 seconds.
constexpr long k20110512_090507_UTC = 1305191107;

// Reads the bytes as they are, without any conversion; a file that cannot be opened gives an empty
// string too.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class EventLogTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  // Dates are printed and parsed in local time, so the expected texts hold only while the zone is
  // fixed.
  CommonFiles::testing::ScopedTimeZone utc{"UTC"};
};

// ---- The field map ----

std::string Convert(const std::string& query) {
  // Turns the two expected kinds of refusal into text, so that one table can hold translations and
  // errors side by side. Any other exception still fails the test.
  try {
    return make_event_converter()->convert(opl::parser(query));
  } catch (const opl::converter_error& e) {
    return "error: " + e.msg();
  } catch (const opl::mapper_error& e) {
    return "error: " + e.msg();
  }
}

// In the results i'..' is a number and s'..' a text. Names of enumeration values are matched
// without regard to case, and a number given in place of a name has to be one the enumeration
// knows, as the refusal of 2066 shows.
TEST_F(EventLogTest, FieldMapTranslatesNamesAliasesAndValues) {
  const struct {
    const char* query;
    const char* result;
  } cases[] = {
      {"eventtype == threatdetected", "(ObjectID == i'3')"},
      {"EventType == i'2066'", "error: Invalid enum value: 2066"},
      {"ObjectID == 3", "error: Unknown field: ObjectID"},
      {"QuarantineId == 3", "error: Unknown field: QuarantineId"},
      {"ID == 3", "(QuarantineId == i'3')"},
      {"EventId == 7", "(InstanceID == i'7')"},
      {"EventId == x", "error: Invalid integer value 'x'"},
      {"Type == 0", "error: Invalid enum value: 0"},
      {"Type == i'0'", "error: Invalid enum value: 0"},
      {"Type == Curable", "(QuarantineObjectType == i'5')"},
      {"TaskType == Snmp", "(TaskType == i'264')"},
      {"TaskType == SNMP", "(TaskType == i'264')"},
      {"ObjectReason == ObjectClean", "(ProcessResult == i'4')"},
      {"ObjectReason == InternalError",
       "((ObjectProcessError == i'1')or(ObjectNotDisinfectedReason == i'1'))"},
      {"ObjectReason == NoSuchReason", "error: Invalid value 'NoSuchReason'"},
      {"Date == i'1305191107'", "(Date == i'1305191107')"},
      {"EventDate == i'1305191107'", "(Date == i'1305191107')"},
      {"Date == '2011-05-12 09:05:07'", "(Date == i'1305191107')"},
      {"AccessUserId == 5", "(AccessUserId == s'5')"},
      {"TaskState == started", "(TaskState == i'3')"},
      {"VerdictType == Virware and DangerLevel == High",
       "((DangerLevel == i'1')and(VerdictType == i'6'))"},
      {"TaskName == 'a\\'b'", "(TaskName == s'a\\'b')"},
  };
  for (const auto& c : cases) EXPECT_EQ(Convert(c.query), c.result) << c.query;

  // "Unknown" is a name of all five reason enumerations.
  const std::string unknown = Convert("ObjectReason == Unknown");
  // Each of the five columns must be asked for the value 0, since a reason is stored in the column
  // of its own kind of event.
  for (const char* column : {"ProcessResult", "SkipReason", "ObjectProcessError",
                             "ObjectNotDisinfectedReason", "ObjectActionsCompletedReason"})
    EXPECT_NE(unknown.find(std::string("(") + column + " == i'0')"), std::string::npos) << unknown;
  // The five comparisons are alternatives; joined by "and" they would demand that one event match
  // in all five columns.
  EXPECT_EQ(unknown.find("and"), std::string::npos) << unknown;
}

// ---- The record printer ----

TEST_F(EventLogTest, TaskTypeNames) {
  // A code without a name is printed with its number, negative ones included, so a record from an
  // unknown kind of task can still be told apart.
  EXPECT_STREQ(task_type_name(264), "SNMP");
  EXPECT_STREQ(task_type_name(1), "Product");
  EXPECT_STREQ(task_type_name(265), "Unknown code(265)");
  EXPECT_STREQ(task_type_name(-1), "Unknown code(-1)");
}

// The task identifier 4294967295 is the largest 32-bit value and must not come out as -1. An empty
// task name still gets its line, and an empty line ends the record.
TEST_F(EventLogTest, TextRecordsExactly) {
  std::ostringstream out;
  print_event(out, DataFormat::Ini, EventType::Type(2065),
              Loom::Events::Settings::AVBasesAppliedEventData(), 4294967295u, 8, TaskClass(256),
              L"", 12, k20110512_090507_UTC);
  EXPECT_EQ(out.str(),
            "EventType=AVBasesApplied\nEventId=12\nDate=\"2011-05-12 09:05:07\"\nTaskName=\n"
            "TaskType=ODS\nRuntimeTaskID=8\nTaskID=4294967295\n\n");

  // This payload brings its own PersistentTaskId, 12, and the TaskID line is left out: the 7
  // passed here must not appear. The name a<b&c stays as it is, because text needs no XML escapes.
  std::ostringstream own_id;
  print_event(own_id, DataFormat::Ini, EventType::Type(6145),
              Loom::Events::Settings::TaskSettingsChangedEventData(12), 7, 9, TaskClass(5),
              L"a<b&c", 3, k20110512_090507_UTC);
  EXPECT_EQ(own_id.str(),
            "EventType=TaskSettingsChanged\nEventId=3\nDate=\"2011-05-12 09:05:07\"\n"
            "TaskName=a<b&c\nTaskType=Unknown code(5)\nRuntimeTaskID=9\nPersistentTaskId=12\n\n");
}

// A task's name is stored as someone gave it: a line break or a terminal's
// sequence in it neither starts a line of its own nor reaches the terminal
// (text), and XML holds only characters a document may ("?" for the rest).
TEST_F(EventLogTest, ATaskNameCarriesNoControlCharacterOut) {
  // Holds a line break followed by what looks like a header line, then an escape sequence closed
  // by a bell, then a delete character.
  const std::wstring name = L"t\nTaskType=Forged\x1b]2;owned\x07\x7f";
  std::ostringstream text;
  print_event(text, DataFormat::Ini, EventType::Type(2065),
              Loom::Events::Settings::AVBasesAppliedEventData(), 1, 8, TaskClass(256), name, 12,
              k20110512_090507_UTC);
  // The forged TaskType stays on the TaskName line, since the break is written as a backslash and
  // an n; the other three control characters appear as hexadecimal escapes.
  EXPECT_EQ(text.str(),
            "EventType=AVBasesApplied\nEventId=12\nDate=\"2011-05-12 09:05:07\"\n"
            "TaskName=t\\nTaskType=Forged\\x1b]2;owned\\x07\\x7f\n"
            "TaskType=ODS\nRuntimeTaskID=8\nTaskID=1\n\n");
  std::ostringstream xml;
  print_event(xml, DataFormat::Xml, EventType::Type(2065),
              Loom::Events::Settings::AVBasesAppliedEventData(), 1, 8, TaskClass(256), name, 12,
              k20110512_090507_UTC);
  // XML 1.0 allows a line feed and the character 0x7f, so these stay, while 0x1b and 0x07 are
  // forbidden in a document and become question marks.
  EXPECT_NE(xml.str().find("<TaskName>t\nTaskType=Forged?]2;owned?\x7f</TaskName>"),
            std::string::npos)
      << xml.str();
}

// Every row with awkward texts prints as it did when the payload went
// through the INI container: the header lines, then the container's text
// with line breaks escaped inside quotes (or the same error).
TEST_F(EventLogTest, TextRecordsOfEveryRowAsTheContainerWroteThem) {
  // Makes a failure comparable with a text: two writers agree when both return the same string or
  // both throw the same type with the same message.
  const auto outcome = [](auto write) {
    try {
      return write();
    } catch (const std::exception& e) {
      return std::string("threw ") + typeid(e).name() + ": " + e.what();
    }
  };
  // Calls the lambda for each event type with its payload and a word on which variant it is, and
  // returns the number of rows to be checked at the end.
  const std::size_t rows = console_events::testing::ForEveryPayload(
      [&](auto id, const char* name, const auto& payload, const char* what) {
        SCOPED_TRACE(std::string(name) + ", " + what);
        using Payload = std::decay_t<decltype(payload)>;
        const std::string printed = outcome([&] {
          std::ostringstream out;
          print_event(out, DataFormat::Ini, id, payload, 7, 9, TaskClass(256), L"t", 3,
                      k20110512_090507_UTC);
          return out.str();
        });
        // The header is put together by hand, with the TaskID line only for payloads whose
        // kHasTaskIdItem says so.
        const std::string header =
            std::string("EventType=") + name +
            "\nEventId=3\nDate=\"2011-05-12 09:05:07\"\nTaskName=t\nTaskType=ODS\n"
            "RuntimeTaskID=9\n" +
            (console_events::kHasTaskIdItem<Payload> ? "TaskID=7\n" : "");
        // The reference is built inside outcome as well: when its conversion throws, the header is
        // dropped together with the text, just as the printed record is on the other side.
        EXPECT_EQ(printed, outcome([&] {
                    return header +
                           console_events::testing::ReferenceIniText(
                               payload, console_events::LineBreaks::Escape) +
                           "\n";
                  }));
      });
  // An event type added without a row in the list would go unchecked; the count makes that a
  // failure.
  EXPECT_EQ(rows, EventManagerIface::kEventCount);
}

// A text that does not convert fails the record after its header lines,
// which stay written, as they always were.
TEST_F(EventLogTest, ATextRecordWhosePayloadFailsLeavesItsHeaderLines) {
  Vigil::Events::ThreatDetectedEventData threat;
  // The byte 0xff occurs in no valid UTF-8 text, so converting this field must fail in the
  // fixture's locale.
  threat.Object.AccessHost = "\xff";
  std::ostringstream out;
  EXPECT_THROW(print_event(out, DataFormat::Ini, EventType::Type(3), threat, 7, 9,
                           TaskClass(256), L"t", 3, k20110512_090507_UTC),
               fabric::Error);
  // The header lines are complete, but neither a payload line nor the closing empty line follows.
  EXPECT_EQ(out.str(),
            "EventType=ThreatDetected\nEventId=3\nDate=\"2011-05-12 09:05:07\"\nTaskName=t\n"
            "TaskType=ODS\nRuntimeTaskID=9\nTaskID=7\n");
}

TEST_F(EventLogTest, XmlRecordsAreWholeDocumentsWithoutDeclaration) {
  std::ostringstream out;
  print_event(out, DataFormat::Xml, EventType::Type(5121),
              Vigil::Quarantine::Server::Events::AddObject(), 7, 9, TaskClass(258),
              L"a<b&c>\u00e9", 3, k20110512_090507_UTC);
  const std::string text = out.str();
  // A search backwards from position 0 can only match at the start, so this checks how the text
  // begins.
  EXPECT_EQ(text.rfind("<Event>", 0), 0u) << text;
  // The declaration may stand once per document and is written by NotifierImpl; a record that
  // wrote its own would break an output of several events.
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  for (const char* part :
       {"<EventType>ObjectSavedToQuarantine</EventType>", "<EventId>3</EventId>",
        "<Date>2011-05-12 09:05:07</Date>", "<TaskName>a&lt;b&amp;c&gt;\u00e9</TaskName>",
        "<TaskType>Quarantine</TaskType>", "<RuntimeTaskID>9</RuntimeTaskID>"})
    EXPECT_NE(text.find(part), std::string::npos) << part << "\n" << text;
  // Both searches give the first occurrence, so a TaskID written among the header elements, ahead
  // of the payload's <root>, would turn the comparison round.
  EXPECT_LT(text.find("<root>"), text.find("<TaskID>")) << "only the payload's own TaskID";

  std::ostringstream empty;
  print_event(empty, DataFormat::Xml, EventType::Type(2065),
              Loom::Events::Settings::AVBasesAppliedEventData(), 1, 2, TaskClass(0), L"", 3, 0);
  // The counterpart of the case above: a payload without items gives an empty <root/>, and the
  // task identifier passed in is written.
  EXPECT_NE(empty.str().find("<TaskID>1</TaskID>"), std::string::npos) << empty.str();
  EXPECT_NE(empty.str().find("<root/>"), std::string::npos) << empty.str();

  std::ostringstream bad;
  EXPECT_THROW(print_event(bad, DataFormat::Type(1), EventType::Type(2065),
                           Loom::Events::Settings::AVBasesAppliedEventData(), 0, 0, TaskClass(0),
                           L"", 0, 0),
               application_error);
  // Both the type 12 and the format are wrong here, so the kind of exception tells which of the
  // two is looked at first.
  EXPECT_THROW(print_event(bad, DataFormat::Type(1), EventType::Type(12),
                           Loom::Events::Settings::AVBasesAppliedEventData(), 0, 0, TaskClass(0),
                           L"", 0, 0),
               CommonFiles::Util::ItemToStringEnumError)
      << "the name is looked up first";
  // Both refusals come before the first character is written, unlike a payload that fails to
  // convert, which leaves its header lines behind.
  EXPECT_EQ(bad.str(), "");
}

// ---- The dispatch ----

ES::BinaryBuffer_t Record(const std::wstring& task_name) {
  // The stored form of one event. The bytes don't say which event type they belong to; that number
  // travels beside them, so the tests can pass the same record under several types.
  ES::ObjectCurableBox box;
  box.Header = ES::Metadata(k20110512_090507_UTC, 5, 6, TaskClass(263), task_name, ES::Severity::Info);
  return ES::GetBinaryBuffer(box);
}

TEST_F(EventLogTest, RowsPrintByTheirTypeAndUnknownTypesStopTheQuery) {
  std::ostringstream xml;
  // The temporary receives no event, so the declaration must come from its constructor. A query
  // without results therefore still gives an XML file its first line.
  NotifierImpl(xml, DataFormat::Xml);
  EXPECT_EQ(xml.str(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n");

  std::ostringstream out;
  NotifierImpl printer(out, DataFormat::Ini);
  ES::IObjectNotifier& sink = printer;
  // One payload type, four event types: the identifier names the record.
  sink.Receive(5223, 1, Record(L"qs"));
  // Same bytes as the row before, but type 5226 in place of 5223: the printed name must follow the
  // number, not the payload's class.
  sink.Receive(5226, 2, Record(L"qs"));
  EXPECT_NE(out.str().find("EventType=QuarantineObjectCurable\nEventId=1\n"), std::string::npos);
  EXPECT_NE(out.str().find("EventType=QuarantineObjectCorrupted\nEventId=2\n"), std::string::npos);
  const std::string before = out.str();
  // None of these numbers has a stored record type. The refusal is an exception, so it ends the
  // extraction that delivers the rows instead of skipping one.
  for (int type : {0, 12, 2066}) {
    try {
      sink.Receive(type, 3, Record(L"qs"));
      ADD_FAILURE() << type;
    } catch (const std::runtime_error& e) {
      EXPECT_STREQ(e.what(), "Invalid event type");
    }
  }
  // Type 3 is known, but three bytes are no whole record, so decoding fails before anything is
  // printed.
  EXPECT_THROW(sink.Receive(3, 4, {1, 2, 3}), fabric::Error);
  // Covers all four refusals above: none of them may add to the output.
  EXPECT_EQ(out.str(), before);
}

// ---- The commands on --db files ----

class EventLogCommandTest : public EventLogTest {
 protected:
  // Runs halvgard-control with `args`; returns the exit status.
  int Run(std::vector<std::string> args) {
    args.insert(args.begin(), "halvgard-control");
    // The pointers refer to the strings in `args`, which must not change from here until
    // RunControl has returned.
    std::vector<const char*> argv;
    for (const auto& a : args) argv.push_back(a.c_str());
    // Has to exist before the command runs, and the texts are taken out before it is destroyed.
    console_testing::CaptureStd capture;
    const int status = RunControl(static_cast<int>(argv.size()), argv.data());
    out = capture.out();
    err = capture.err();
    return status;
  }
  // `n` ThreatDetected events named "t0".. and one AVBasesApplied.
  void Fill(const std::string& path, int n) {
    // Creates the file when it isn't there. Rows get their numbers in the order of insertion, so
    // "t0" is event 1 and, for n = 3, AVBasesApplied is event 4.
    ES::DBStorage db(path);
    for (int i = 0; i < n; ++i) {
      ES::ThreatDetectedEventBox box;
      // The dates lie one second apart, which keeps the order by date the same as the order by row
      // for these events.
      box.Header = ES::Metadata(k20110512_090507_UTC + i, 1, 2, TaskClass(256),
                                L"t" + std::to_wstring(i), ES::Severity::Critical);
      db.Insert(ES::ThreatDetectedEvent(box));
    }
    db.Insert(ES::AVBasesAppliedEvent(ES::AVBasesAppliedEventBox()));
  }

  console_testing::PlentyOfDisk disk;
  CommonFiles::testing::TempFolder dir;
  // Built from `dir`, so it has to be declared after it.
  std::string db = dir / "events.db";
  std::string out, err;
};

TEST_F(EventLogCommandTest, CountRemoveAndQueryADatabaseFile) {
  Fill(db, 3);
  EXPECT_EQ(Run({"-E", "--count", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records found: 4\n");
  // The path is given with a space on either side; the command trims it before it looks for the
  // file.
  EXPECT_EQ(Run({"-E", "--count", "EventType == ThreatDetected", "--db", " " + db + " "}), 0) << err;
  EXPECT_EQ(out, "Records found: 3\n");

  EXPECT_EQ(Run({"-E", "--query", "--db", db}), 0) << err;
  // Newest first.
  EXPECT_EQ(out.find("EventType=AVBasesApplied\nEventId=4\n"), 0u) << out;
  EXPECT_NE(out.find("TaskName=t2\n"), std::string::npos);
  // The three ThreatDetected rows must come out in reverse too, not just the last row first.
  EXPECT_LT(out.find("TaskName=t2\n"), out.find("TaskName=t0\n"));
  EXPECT_NE(out.find("As a result of the query, 4 events were fetched.\n"), std::string::npos);

  // Only row 2 matches. An offset of 0 and a limit above the number of matches must change
  // nothing.
  EXPECT_EQ(Run({"-E", "--query", "TaskName == t1", "--offset", "0", "--limit", "5", "--db", db}),
            0);
  EXPECT_EQ(out.find("EventType=ThreatDetected\nEventId=2\n"), 0u) << out;

  // With a limit of 0 the paging loop isn't entered, and the command still succeeds with its
  // summary.
  EXPECT_EQ(Run({"-E", "--query", "--limit", "0", "--db", db}), 0);
  EXPECT_EQ(out, "No events were fetched as a result of the query.\n");

  // No --file-format is given, and the extension is in capitals; the file must hold XML all the
  // same.
  const std::string file = dir / "events.XML";
  EXPECT_EQ(Run({"-E", "--query", "--limit", "2", "--file", file, "--db", db}), 0) << err;
  // With --file the records go to the file and only the summary reaches standard output.
  EXPECT_EQ(out, "As a result of the query, 2 events were fetched.\n");
  const std::string xml = ReadFile(file);
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Event>", 0), 0u) << xml;
  // The search starts behind the first character and so passes over the declaration at the top; a
  // second one before the second event would be found.
  EXPECT_EQ(xml.find("<?xml", 1), std::string::npos);

  EXPECT_EQ(Run({"-E", "--remove", "EventType == AVBasesApplied", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records deleted: 1\n");
  // An empty filter selects everything. One of the four rows is gone already, so three are left to
  // delete.
  EXPECT_EQ(Run({"-E", "--remove", "", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records deleted: 3\n");
}

TEST_F(EventLogCommandTest, RefusalsAreReportedExactly) {
  Fill(db, 1);
  const std::string junk = dir / "junk.db";
  // Long enough for the 20 header bytes that the write-ahead log check reads, but without SQLite's
  // opening text, so that check lets it pass and opening the file has to report it.
  std::ofstream(junk) << std::string(2048, 'x');
  // The errors are given without the "Error: " in front and the line break behind. The order
  // expression is refused without --db as well, though no product runs here, because the filter is
  // read before the task is looked for. 4294967296 is one more than 32 bits can hold.
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"-E", "--count", "--db", "  "}, "Invalid value of --db option."},
      {{"-E", "--count", "--db", dir.path()}, "'" + dir.path() + "' is not a regular file."},
      {{"-E", "--count", "--db", dir / "missing.db"},
       "Couldn't access '" + (dir / "missing.db") + "': No such file or directory."},
      {{"-E", "--count", "--db", junk}, "Database file " + junk + " is corrupted or invalid."},
      {{"-E", "--period", "--db", junk}, "Database file " + junk + " is corrupted or invalid."},
      {{"-E", "--query", "--db", junk}, "Database file " + junk + " is corrupted or invalid."},
      {{"-E", "--count", "TaskId == 1 {TaskId a}", "--db", db},
       "Event storage couldn't process order expression"},
      {{"-E", "--count", "TaskId == 1 {TaskId a}"}, "Event storage couldn't process order expression"},
      {{"-E", "--count", "ObjectID == 3", "--db", db}, "Unknown field: ObjectID"},
      {{"-E", "--query", "--offset", "-1", "--db", db}, "The value of --offset is incorrect: -1."},
      {{"-E", "--query", "--limit", "4294967296", "--db", db},
       "The value of --limit is incorrect: 4294967296."},
      {{"-E", "--query", "--file-format", "CSV", "--db", db}, "The file format CSV is unknown."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Run(c.args), 1) << c.error;
    EXPECT_EQ(err, "Error: " + c.error + "\n");
    EXPECT_EQ(out, "") << "no count beside the error: " << c.error;
  }
}

// A log its owner switched to write-ahead log mode is read like any other;
// where reading it would need a "-shm" file that this user cannot make, the
// refusal says so instead of calling the file corrupted.
TEST_F(EventLogCommandTest, AWriteAheadLogDatabaseIsReadOrRefusedWithItsReason) {
  Fill(db, 3);
  sqlite3* handle = nullptr;
  ASSERT_EQ(sqlite3_open(db.c_str(), &handle), SQLITE_OK);
  // SQLite keeps this mode in the file's header, so it outlasts the connection, and bytes 18 and
  // 19 are then the 2 that WalRefusal looks for.
  ASSERT_EQ(sqlite3_exec(handle, "pragma journal_mode = wal;", nullptr, nullptr, nullptr),
            SQLITE_OK);
  // Closing the last connection writes the log back into the database and removes the "-wal" and
  // "-shm" files, which is the state the refusal is about.
  sqlite3_close(handle);
  EXPECT_EQ(Run({"-E", "--count", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records found: 4\n");

  if (::geteuid() != 0) GTEST_SKIP() << "needs root to read as a user who may not write the folder";
  // Other users may enter the folder and read the database, but only the owner may create files
  // here, so a missing "-shm" can't be made by them.
  ASSERT_EQ(::chmod(dir.path().c_str(), 0755), 0);
  ASSERT_EQ(::chmod(db.c_str(), 0644), 0);
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // The rights are dropped in a child process, because a process that has given up root for good
  // could not go on with the remaining tests.
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(pipe_fds[0]);
    // The group goes first: once the user is no longer root, the process may not change its group
    // any more. Status 90 leaves the pipe empty, so the comparison below fails.
    if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0) ::_exit(90);
    const int status = Run({"-E", "--count", "--db", db});
    // The exit status and the error go to the parent in one text. The child then leaves by _exit,
    // which runs no destructors, so the folder the parent still uses isn't removed.
    const std::string text = std::to_string(status) + " " + err;
    (void)!::write(pipe_fds[1], text.data(), text.size());
    ::_exit(0);
  }
  ::close(pipe_fds[1]);
  std::string got;
  char buffer[4096];
  // Reads until the end of the pipe, which comes only when every writing end is closed; the parent
  // therefore had to close its own copy first.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) got.append(buffer, n);
  ::close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(pid, &status, 0), pid);
  // The leading 1 is the command's exit status as the child wrote it.
  EXPECT_EQ(got, "1 Error: Database file " + db + " is in write-ahead log mode and " + db +
                     "-shm is missing: reading it needs the right to write in " + dir.path() +
                     ".\n");
  // The refusal must come before SQLite opens the file, and the attempt may leave nothing beside
  // the database.
  EXPECT_FALSE(std::filesystem::exists(db + "-shm"));
}

// The read commands never write the file: an empty file stays empty and
// reads as an empty log; only remove creates the tables.
TEST_F(EventLogCommandTest, ReadCommandsLeaveTheFileAsItWas) {
  // An empty file is a valid, empty SQLite database. It is also too short for the header check,
  // which then raises no objection.
  std::ofstream(db).flush();
  EXPECT_EQ(Run({"-E", "--count", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records found: 0\n");
  EXPECT_EQ(Run({"-E", "--query", "--db", db}), 0) << err;
  EXPECT_EQ(out, "No events were fetched as a result of the query.\n");
  EXPECT_EQ(Run({"-E", "--period", "--db", db}), 0) << err;
  // A date that was not recorded reads as 0 and is shown as "Unknown", not as the first day of
  // 1970.
  EXPECT_EQ(out, "Begin date: Unknown\nEnd date: Unknown\n");
  // Checked after all three read commands: creating tables in any of them would have given the
  // file a content.
  EXPECT_EQ(ReadFile(db), "");

  // Nothing matches, yet opening for writing sets up the tables, so the file is no longer empty
  // afterwards.
  EXPECT_EQ(Run({"-E", "--remove", "", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Records deleted: 0\n");
  EXPECT_NE(ReadFile(db), "");

  {
    // The block closes this connection before the command opens the file. Only the begin date is
    // set, so the two dates must be reported independently of each other.
    ES::DbInfo info(db);
    info.SetBeginDate(k20110512_090507_UTC);
  }
  EXPECT_EQ(Run({"-E", "--period", "--db", db}), 0) << err;
  EXPECT_EQ(out, "Begin date: 2011-05-12 09:05:07\nEnd date: Unknown\n");
}

TEST_F(EventLogCommandTest, AnUndecodableRecordEndsTheQueryAfterTheEarlierRecords) {
  Fill(db, 2);
  {
    ES::DBStorage storage(db);
    // Written as a raw row, since the typed events can't express a type that doesn't exist. It
    // becomes row 4, after the three from Fill.
    ES::detail::GlobalTable row;
    row.ObjectID = 12;  // no such stored type
    row.Instance = {1};
    storage.InsertGlobalTableRow(row);
  }
  // Newest first: the bad row comes first, so nothing is printed.
  EXPECT_EQ(Run({"-E", "--query", "--db", db}), 1);
  EXPECT_EQ(err, "Error: An internal error occurred.\n");
  // An offset of 1 steps over the newest row, the bad one, and the three good ones behind it print
  // as usual.
  EXPECT_EQ(Run({"-E", "--query", "--offset", "1", "--db", db}), 0) << err;
  EXPECT_NE(out.find("3 events were fetched"), std::string::npos);
}

// ---- The commands against the stand-in event-storage task ----

// Notes the offset and limit of every extraction the task is asked for; with
// `claim` it answers them itself: that count and `carry` events, the first
// three times (then an empty page, which ends any loop).
struct ExtractRecorder : Standins::IService {
  std::optional<fabric::Serialization::ContainerPtr> Serve(
      const Standins::Command& command,
      const std::optional<BLIface::Settings::CommandError>&) override {
    // Other commands, and requests without a payload, fall through to the last line, which leaves
    // the answer to the next service.
    if (command.protocol_id == 1415 && command.id == ES::EventStorageCommand::Extract &&
        command.payload) {
      ES::ExtractParams request;
      Loom::protocol::def_deserialize(request, command.payload);
      // Noted before the answer is chosen, so the size below already counts this request, and "at
      // most 3" means the first three requests.
      pages.emplace_back(request.offset, request.limit);
      if (claim) {
        ES::ExtractRes reply;
        if (pages.size() <= 3) {
          // The count and the number of events are set separately, so that a reply can claim more
          // or fewer events than it carries.
          reply.count = *claim;
          for (unsigned i = 0; i < carry; ++i)
            reply.events.push_back(std::make_shared<ES::RawEvent>(
                2065, static_cast<int>(i + 1), ES::GetBinaryBuffer(ES::AVBasesAppliedEventBox())));
        }
        auto answer = fabric::Serialization::StlDTree::CreateContainer();
        Loom::protocol::def_serialize(reply, answer);
        return answer;
      }
    }
    return std::nullopt;  // the event-storage task answers
  }
  // Pairs of offset and limit, in the order of the requests. Tests that run several queries clear
  // the list between them.
  std::vector<std::pair<unsigned, unsigned>> pages;
  std::optional<unsigned> claim;
  unsigned carry = 0;
};

class EventLogServiceTest : public EventLogCommandTest {
 protected:
  // The recorder stands before the event-storage service in the server's list: it has to see a
  // request first, and what it passes on reaches the real answer. The server listens on the same
  // "bl" path that the supervisor gives out.
  EventLogServiceTest()
      : model(std::make_shared<Standins::ProductModel>()),
        events(Standins::MakeEventStorageService(*model, dir / "service.db")),
        recorder(std::make_shared<ExtractRecorder>()),
        server(dir / "bl", {std::make_shared<Standins::BLService>(model), recorder, events}) {
    // The road as installed: application information file, supervisor
    // configuration, the supervisor's answer with the stand-in's socket.
    service_road_testing::LayOutRoad(dir.path());
  }
  ~EventLogServiceTest() override { transp_utils_testing::SetAppInfoFile(""); }

  // The server's list is made from the three members above it, so it must stay declared after
  // them.
  std::shared_ptr<Standins::ProductModel> model;
  std::shared_ptr<Standins::EventStorageService> events;
  std::shared_ptr<ExtractRecorder> recorder;
  Standins::StandinServer server;
  Standins::SupervisorStandin supervisor{dir / "sv.sock", dir / "bl"};
};

// Pages of at most 5,000 events; a short page or the limit ends the query
// (a limit of 12,000 over 5,001 events asks for 5,000 twice, like "--offset
// 5000" does once).
TEST_F(EventLogServiceTest, QueriesPageThroughTheTask) {
  {
    // One transaction: row by row the file would take a minute here.
    fabric::opl::datasource<ES::detail::GlobalSchemaRW> rw;
    // Opens the file that the task's own database uses, and inserts below the event classes to
    // keep the filling fast.
    rw.open(dir / "service.db", fabric::opl::no_check);
    fabric::dblite::transaction<fabric::dblite::connection<char>> tran(rw.connection(), true);
    ES::detail::GlobalTable row;
    row.ObjectID = 2065;  // the record that prints fastest
    row.Instance = ES::GetBinaryBuffer(ES::AVBasesAppliedEventBox());
    // One row more than a page of 5,000, so a query for all of them needs a second request.
    for (int i = 0; i < 5001; ++i) rw.insert<ES::detail::GlobalTable>(&row);
    // Without this the rows would be rolled back when the block ends and the task would find an
    // empty log.
    tran.commit();
  }
  // A limit of 5001 gives a full page of 5000 at offset 0 and then 1 event at offset 5000, which
  // reaches the limit. With offset 4294967295 the limit of 5 is cut to 0, as offset plus limit may
  // not pass that number, so nothing is asked. From offset 5000 one event comes back, a short
  // page, and the query stops.
  const struct {
    std::vector<std::string> args;
    std::vector<std::pair<unsigned, unsigned>> pages;
    const char* summary;
  } cases[] = {
      {{"--limit", "5001"}, {{0, 5000}, {5000, 1}}, "5001 events"},
      {{"--limit", "0"}, {}, "No events were fetched"},
      {{"--offset", "4294967295", "--limit", "5"}, {}, "No events were fetched"},
      {{"--offset", "5000"}, {{5000, 5000}}, "1 events"},
  };
  for (const auto& c : cases) {
    recorder->pages.clear();
    std::vector<std::string> args = {"-E", "--query"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    EXPECT_EQ(Run(args), 0) << err;
    // Compares the requests themselves: a needless extra one would not show in the printed output.
    EXPECT_EQ(recorder->pages, c.pages) << c.summary;
    EXPECT_NE(out.find(c.summary), std::string::npos) << c.summary;
  }
}

// A page whose count says other than the events it carries ends the query
// (one that claims 5,000 and carries none was asked again until a 32-bit
// counter wrapped, for ever), and the summary counts what was printed.
TEST_F(EventLogServiceTest, APageThatCarriesOtherThanItClaimsEndsTheQuery) {
  // The query asks for 5,000 events. It goes on only when both the claim and the events received
  // equal that number: 5,000 claimed with 2 carried stops it, and so does a claim of 0 with 3
  // carried.
  const struct {
    unsigned claim, carry;
    const char* summary;
  } cases[] = {
      {5000, 0, "No events were fetched as a result of the query.\n"},
      {5000, 2, "As a result of the query, 2 events were fetched.\n"},
      {0, 3, "As a result of the query, 3 events were fetched.\n"},
      {1, 3, "As a result of the query, 3 events were fetched.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.summary);
    recorder->pages.clear();
    recorder->claim = c.claim;
    recorder->carry = c.carry;
    EXPECT_EQ(Run({"-E", "--query"}), 0) << err;
    // One request per query; a second would mean that the false count was believed.
    EXPECT_EQ(recorder->pages, (std::vector<std::pair<unsigned, unsigned>>{{0, 5000}}));
    // Compares the end of the output, because printed records may stand before the summary. The
    // minimum keeps the subtraction from wrapping round when the output is shorter than the
    // summary.
    EXPECT_EQ(out.substr(out.size() - std::min(out.size(), std::strlen(c.summary))), c.summary);
    std::size_t printed = 0;
    // Counts the records by a line that each has once, independently of the number in the summary.
    for (std::size_t at = out.find("EventId="); at != std::string::npos;
         at = out.find("EventId=", at + 1))
      ++printed;
    EXPECT_EQ(printed, c.carry) << out;
  }
}

TEST_F(EventLogServiceTest, CommandsWithoutDbAskTheTask) {
  // The names run from t0 to t11, so the pattern 't1%' below matches t1, t10 and t11: three
  // events.
  for (int i = 0; i < 12; ++i) {
    ES::ThreatDetectedEventBox box;
    box.Header.TaskName = L"t" + std::to_wstring(i);
    // Put straight into the task's database; no begin or end date is recorded by this, as the
    // first --period shows.
    events->Database().Insert(ES::ThreatDetectedEvent(box));
  }
  EXPECT_EQ(Run({"-E", "--count"}), 0) << err;
  EXPECT_EQ(out, "Records found: 12\n");
  EXPECT_EQ(Run({"-E", "--query", "TaskName like 't1%'", "--file-format", "XML"}), 0) << err;
  EXPECT_NE(out.find("<TaskName>t10</TaskName>"), std::string::npos) << out;
  EXPECT_NE(out.find("As a result of the query, 3 events were fetched.\n"), std::string::npos);
  EXPECT_EQ(Run({"-E", "--remove", "TaskName == t0"}), 0) << err;
  EXPECT_EQ(out, "Records deleted: 1\n");
  EXPECT_EQ(Run({"-E", "--period"}), 0) << err;
  EXPECT_EQ(out, "Begin date: Unknown\nEnd date: Unknown\n");
  EXPECT_EQ(Run({"-E", "--rotate"}), 0) << err;
  EXPECT_EQ(out, "");
  EXPECT_EQ(Run({"-E", "--count"}), 0) << err;
  EXPECT_EQ(out, "Records found: 0\n");
  // The rotation must have recorded a date, so at least one of the two is no longer unknown. The
  // exact value depends on the clock and isn't compared.
  EXPECT_EQ(Run({"-E", "--period"}), 0) << err;
  EXPECT_NE(out, "Begin date: Unknown\nEnd date: Unknown\n");

  Standins::Failure refuse;
  refuse.refusal.Code = 3;
  // Makes the task refuse the Count command, to see that a refusal by the service ends in exit
  // status 1 and an error line.
  server.Script().Add(ES::EventStorageCommand::Count, refuse);
  EXPECT_EQ(Run({"-E", "--count"}), 1);
  EXPECT_NE(err.rfind("Error: ", 0), std::string::npos) << err;
}


// An event the task's log could not take (a full disk) leaves the log
// incomplete: the next reads say so and fail, a query only after it has
// written (and kept) what the log holds; a rotation starts a complete log.
TEST_F(EventLogServiceTest, AnIncompleteLogIsSaidAfterWhatItHolds) {
  ES::ThreatDetectedEventBox box;
  box.Header.TaskName = L"kept";
  // Goes through the service, not straight into its database as elsewhere, because it is the
  // service that has to notice a failed write.
  events->Append(ES::ThreatDetectedEvent(box));
  {
    // The disk is full only within this block; the commands below can write their files and rotate
    // the log again.
    CommonFiles::testing::FullDisk full;
    box.Header.TaskName = L"lost";
    EXPECT_ANY_THROW(events->Append(ES::ThreatDetectedEvent(box)));
  }
  const std::string incomplete =
      "Error: The event log is incomplete: the product could not store some events in it.\n";
  // A count can't show which events are missing, so it prints no number at all, while the query
  // below still has whole records to give.
  EXPECT_EQ(Run({"-E", "--count"}), 1);
  EXPECT_EQ(out, "") << "no number that misses the lost events";
  EXPECT_EQ(err, incomplete);

  const std::string file = dir / "events.xml";
  EXPECT_EQ(Run({"-E", "--query", "--file", file}), 1);
  // The task's reply brings no count with this error, so the 1 comes from counting the records as
  // they arrived.
  EXPECT_EQ(out, "As a result of the query, 1 events were fetched.\n");
  EXPECT_EQ(err, incomplete);
  // The file is kept although the command failed with status 1: it is committed before the error
  // is raised.
  const std::string xml = ReadFile(file);
  EXPECT_NE(xml.find("<TaskName>kept</TaskName>"), std::string::npos) << xml;
  EXPECT_EQ(xml.find("lost"), std::string::npos) << xml;

  // After the rotation the same count succeeds, so the mark of the lost event must go with the old
  // log.
  EXPECT_EQ(Run({"-E", "--rotate"}), 0) << err;
  EXPECT_EQ(Run({"-E", "--count"}), 0) << err;
  EXPECT_EQ(out, "Records found: 0\n");
}

}  // namespace
}  // namespace event_log_test
