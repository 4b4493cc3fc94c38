/*
 * Checks the text that waiting for events produces, from single structures and records up to the
 * handler that receives events and the file it writes to. A test calls the handler's per-event
 * methods directly; these number the event, have its record made and send it to a string stream, a
 * temporary file, a FIFO or /dev/full, where the test reads back the text or the error. A vector
 * of functors stands in for the network loop, so the test decides when an idle pass runs. Handlers
 * that write to a file are ended by an inner block before the file is read. The last tests plant
 * links, FIFOs and folders under the output name and check what is refused.
 */
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/events/event_handler.h"
#include "admin_tools/console_plugin/events/event_record_writer.h"
#include "admin_tools/console_plugin/events/event_serializer.h"
#include "admin_tools/console_plugin/events/pw_utils.h"
#include "admin_tools/console_plugin/events/structure_writer.h"
#include "common_files/testing/locale.h"
#include "common_files/testing/temp_folder.h"
#include "common_files/testing/time_zone.h"
#include "include/vigil/time_conv.h"

namespace event_output_test {
namespace {

using Loom::SerializeUtil::DataFormat;
using Vigil::Events::EventType;
using console_events::SaveEvent;
using console_events::write_structure;

// 15106 days of 86400 seconds make 1305158400; the 32707 seconds left are 9 hours, 5 minutes and 7
// seconds, the time that the expected records spell out.
constexpr long k20110512_090507_UTC = 1305191107;

class EventOutputTest : public CommonFiles::testing::Utf8LocaleTest {
 protected:
  // Set before each test body and undone after it, since the fixture is built anew for every test.
  // The expected dates are UTC text and would shift with the machine's zone otherwise.
  CommonFiles::testing::ScopedTimeZone utc{"UTC"};
};

TEST_F(EventOutputTest, StructuresAsRawXmlNormalisedXmlAndIni) {
  std::ostringstream raw;
  write_structure(Vigil::Events::ObjectBlockedEventData(), DataFormat::Xml, raw, false);
  // rfind with position 0 can match only at the start, so it serves as a starts-with test here and
  // below.
  EXPECT_EQ(raw.str().rfind("<root><Object>", 0), 0u) << raw.str();
  // The closing tags are 9 + 7 = 16 characters. The size is checked first because the subtraction
  // is unsigned and would wrap on a shorter text.
  EXPECT_TRUE(raw.str().size() > 16 &&
              raw.str().compare(raw.str().size() - 16, 16, "</Object></root>") == 0)
      << raw.str();

  std::ostringstream normalised;
  write_structure(Vigil::Events::ObjectBlockedEventData(), DataFormat::Xml, normalised, true);
  EXPECT_EQ(normalised.str().rfind("<?xml", 0), 0u);
  // The line break and two blanks before the tag show that the normalised form is indented, which
  // the raw form, with its tags side by side, is not.
  EXPECT_NE(normalised.str().find("\n  <Object>"), std::string::npos) << normalised.str();

  std::ostringstream empty_ini;
  // A structure without fields gives no text at all, not even a blank line.
  write_structure(Loom::Events::Settings::NothingToUpdateEventData(), DataFormat::Ini, empty_ini,
                  true);
  EXPECT_EQ(empty_ini.str(), "");

  std::ostringstream ini;
  write_structure(Vigil::Events::ThreatDetectedEventData(), DataFormat::Ini, ini, false);
  const std::string text = ini.str();
  // Plain values have to come before the first section header, since an INI reader would take a
  // later one as part of that section. A missing VerdictType fails too: find then gives npos, the
  // largest value.
  EXPECT_LT(text.find("VerdictType=\"Undefined\""), text.find("[Object]")) << text;
  EXPECT_EQ(text.find("__VersionInfo"), std::string::npos);

  // Values that write_structure has no format for. The error has to come before the first byte, so
  // the stream is still empty after each of them.
  for (int format : {0, 1, 4}) {
    std::ostringstream out;
    try {
      write_structure(Vigil::Events::ObjectBlockedEventData(), DataFormat::Type(format), out, true);
      ADD_FAILURE() << format;
    } catch (const application_error& e) {
      EXPECT_STREQ(e.what(), "The data serialization format is unknown.");
    }
    EXPECT_EQ(out.str(), "");
  }
}

TEST_F(EventOutputTest, TextRecordsExactly) {
  std::ostringstream out;
  // The task id comes before the event number in the arguments, but after it in the record: 7
  // becomes TaskID and 0 becomes EventId. The blank line at the end separates records.
  SaveEvent(out, DataFormat::Ini, EventType::etNothingToUpdateEvent,
            Loom::Events::Settings::NothingToUpdateEventData(), 7, 0, k20110512_090507_UTC);
  EXPECT_EQ(out.str(),
            "EventType=NothingToUpdate\nEventId=0\nDate=\"2011-05-12 09:05:07\"\nTaskID=7\n\n");

  std::ostringstream own_id;
  // This payload has a task id of its own, 12, so the record shows that one and has no TaskID line
  // for the 7 passed in. The event number is the largest 32-bit value and must print unsigned, not
  // as -1.
  SaveEvent(own_id, DataFormat::Ini, EventType::etTaskSettingsChangedEvent,
            Loom::Events::Settings::TaskSettingsChangedEventData(12), 7, 4294967295u,
            k20110512_090507_UTC);
  EXPECT_EQ(own_id.str(),
            "EventType=TaskSettingsChanged\nEventId=4294967295\nDate=\"2011-05-12 09:05:07\"\n"
            "PersistentTaskId=12\n\n");
}

// The writer keeps the date text of the last second it wrote: a record
// written within a later second carries that second's date, not the kept one.
TEST_F(EventOutputTest, EachRecordIsDatedTheSecondItWasMadeIn) {
  std::ostringstream out, err;
  EventRecordWriter writer("", DataFormat::Ini, out, err);
  const std::time_t first = std::time(nullptr);
  // Writes again and again with the same writer until a record from a second after the first one
  // has been checked. The earlier passes fill the kept date text, so a writer that never renewed
  // it would fail here. The loop spins for about a second.
  for (bool later = false; !later;) {
    // Emptied on every pass, so that the search below finds the newest record's date and not the
    // first one's.
    out.str("");
    const std::time_t before = std::time(nullptr);
    writer.Write(EventType::etNothingToUpdateEvent,
                 Loom::Events::Settings::NothingToUpdateEventData(), 7);
    const std::time_t after = std::time(nullptr);
    if (before != after) continue;  // which second it was made in is not known
    const std::string text = out.str();
    const std::size_t date = text.find("Date=\"");
    ASSERT_NE(date, std::string::npos) << text;
    // The opening Date=" is 6 characters long and a date such as 2011-05-12 09:05:07 is 19.
    ASSERT_EQ(text.substr(date + 6, 19), Vigil::TimeToStr(before, false)) << text;
    later = before > first;
  }
}

TEST_F(EventOutputTest, XmlRecordsCarryNoDeclaration) {
  std::ostringstream out;
  SaveEvent(out, DataFormat::Xml, EventType::etObjectAddedToQuarantine,
            Vigil::Quarantine::Server::Events::AddObject(), 7, 3, k20110512_090507_UTC);
  const std::string text = out.str();
  EXPECT_EQ(text.rfind("<Event>", 0), 0u) << text;
  EXPECT_EQ(text.find("<?xml"), std::string::npos);
  EXPECT_EQ(text.back(), '\n');
  EXPECT_NE(text.find("<EventType>ObjectSavedToQuarantine</EventType>"), std::string::npos);
  EXPECT_NE(text.find("<Date>2011-05-12 09:05:07</Date>"), std::string::npos);
  // find gives the first TaskID, so its coming after <root> proves that none stands among the
  // event's own fields ahead of the payload.
  EXPECT_LT(text.find("<root>"), text.find("<TaskID>")) << "only the payload's own TaskID";

  std::ostringstream bad;
  // An unknown format throws before anything is written, so a failed call leaves no partial record
  // in the stream.
  EXPECT_THROW(SaveEvent(bad, DataFormat::Type(4), EventType::etNothingToUpdateEvent,
                         Loom::Events::Settings::NothingToUpdateEventData(), 0, 0, 0),
               application_error);
  EXPECT_EQ(bad.str(), "");
}

// Whether `text` holds a control character other than the line feeds and
// blanks of its own layout.
bool HoldsControls(const std::string& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for values below 0x20;
    // the cast keeps ordinary UTF-8 text from being reported.
    const auto c = static_cast<unsigned char>(text[i]);
    if ((c < 0x20 && c != '\n') || c == 0x7F) return true;
    // U+0080 to U+009F are controls too, and in UTF-8 they are 0xC2 followed by 0x80 to 0x9F. The
    // mask keeps the top three bits of the second byte: 0x9B gives 0x80 and is a control, while
    // 0xA0 gives 0xA0 and is not.
    if (c == 0xC2 && i + 1 < text.size() && (text[i + 1] & 0xE0) == 0x80) return true;
  }
  return false;
}

// A file name from a scanned disk may hold line breaks and a terminal's
// sequences: they must neither start lines of their own in the output nor
// reach the terminal that shows it.
TEST_F(EventOutputTest, ControlCharactersInValuesCannotForgeRecordsNorReachTheTerminal) {
  Vigil::Events::ThreatDetectedEventData threat;
  // The name mixes line breaks, a backslash before an x, terminal sequences, DEL and U+009B. The
  // literal is split before 2J because a hex escape takes every hex digit that follows, and the 2
  // would become part of \x9b.
  threat.Object.FileName =
      L"/tmp/a\n\nEventType=Forged\r\nEventId=9\\x\x1b]2;owned\x07\x1b[6n\x7f\x9b" L"2J";
  threat.ObjectName = L"x\ny\tz";
  std::ostringstream out;
  SaveEvent(out, DataFormat::Ini, EventType::etThreatDetectedEvent, threat, 1, 0,
            k20110512_090507_UTC);
  const std::string text = out.str();
  EXPECT_NE(text.find("FileName=\"/tmp/a\\n\\nEventType=Forged\\r\\nEventId=9\\\\x"
                      "\\x1b]2;owned\\x07\\x1b[6n\\x7f\\u009b2J\""),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("ObjectName=\"x\\ny\\tz\""), std::string::npos) << text;
  // The forged text is still in the record, but inside the quoted value; only at the start of a
  // line would it read as a field.
  EXPECT_EQ(text.find("\nEventType=Forged"), std::string::npos);
  EXPECT_FALSE(HoldsControls(text)) << text;
  // XML holds no character a document may not: each C0 control but the
  // line breaks and the tab is "?" there.
  std::ostringstream xml;
  SaveEvent(xml, DataFormat::Xml, EventType::etThreatDetectedEvent, threat, 1, 0,
            k20110512_090507_UTC);
  EXPECT_EQ(xml.str().find('\x1b'), std::string::npos) << xml.str();
  EXPECT_NE(xml.str().find("?]2;owned??[6n"), std::string::npos) << xml.str();
  // Settings files keep their format: every byte reads back.
  std::ostringstream plain;
  // write_structure called directly does not escape; the escaping seen above belongs to the
  // records SaveEvent makes.
  write_structure(threat, DataFormat::Ini, plain, false);
  EXPECT_NE(plain.str().find("x\ny\tz"), std::string::npos);
  EXPECT_NE(plain.str().find("\x1b]2;owned\x07"), std::string::npos);
}

TEST(PwUtilsTest, UserNamesFromTheUserDatabase) {
  Vigil::Events::ObjectProcessingData object(L"f", Vigil::Events::ObjectProcessedSource::LocalFile,
                                             "host", 0, -1);
  // Set before the patch to show that a failed lookup leaves the received name alone, while user
  // id 0 is resolved to root.
  object.FileOwner = "received";
  Vigil::PwUtils::PatchUserNames(object);
  EXPECT_EQ(object.AccessUser, "root");
  EXPECT_EQ(object.FileOwner, "received") << "-1 is 4294967295, which has no entry";

  std::string name = "kept";
  // The test relies on the machine having no user with this id. The lookup reports false and must
  // not touch the caller's string.
  EXPECT_FALSE(Vigil::PwUtils::GetUserName(name, 3999999999u));
  EXPECT_EQ(name, "kept");

  // An event of this type keeps the name it came with, even though id 0 could be resolved. The
  // threat event below, with the same id, does get its name from the user database.
  Vigil::Events::ObjectActionsCompletedEventData completed;
  completed.Object.AccessUserId = 0;
  completed.Object.AccessUser = "as received";
  Vigil::PwUtils::PatchUserNames(completed);
  EXPECT_EQ(completed.Object.AccessUser, "as received");
  Vigil::Events::ThreatDetectedEventData threat;
  threat.Object.AccessUserId = 0;
  Vigil::PwUtils::PatchUserNames(threat);
  EXPECT_EQ(threat.Object.AccessUser, "root");
}

// Records what a handler does to its surroundings: text in the two streams, the number of shutdown
// calls and the text of each failure. The handler takes the functors by value, but the copies
// still point at this fixture, so it must outlive the handler.
class CallbackEventHandlerTest : public EventOutputTest {
 protected:
  std::ostringstream out, err;
  int shutdowns = 0;
  std::function<void()> shutdown = [this] { ++shutdowns; };
  std::vector<std::string> failures;
  FailFn fail = [this](const application_error& e) { failures.push_back(e.what()); };
};

TEST_F(CallbackEventHandlerTest, NumbersEventsAndWritesThemToStandardOutput) {
  // The empty file name selects the standard output stream. No scheduler is set, so each record is
  // made within the event call and can be read straight after it.
  CallbackEventHandler handler(shutdown, fail, "", DataFormat::Ini, out, err);
  EXPECT_EQ(err.str(), "Waiting for events from EventManager.\n");
  // The first and third arguments are ignored by the adaptor, which takes the event's type from
  // its table. The task id is 2^32 + 2, so the record shows TaskID=2.
  handler.EventNothingToUpdateEvent(2054, 4294967298ull, 0,
                                    Loom::Events::Settings::NothingToUpdateEventData());
  handler.EventAVBasesAppliedEvent(2065, 1, 0, Loom::Events::Settings::AVBasesAppliedEventData());
  const std::string text = out.str();
  EXPECT_NE(text.find("EventId=0\n"), std::string::npos);
  EXPECT_NE(text.find("TaskID=2\n"), std::string::npos) << "the low 32 bits";
  EXPECT_NE(text.find("EventType=AVBasesApplied\nEventId=1\n"), std::string::npos);

  bool answered = false;
  // The responder would set the flag if it were called. The adaptor's command methods are empty,
  // so a command neither answers nor ends the wait.
  handler.CommandStop([&] { answered = true; });
  handler.CommandPause([&] { answered = true; });
  handler.CommandResume([&] { answered = true; });
  EXPECT_FALSE(answered);
  EXPECT_EQ(out.str(), text) << "commands write nothing";

  // The handler does not look at the error's code: whatever it is, it calls the shutdown functor
  // once and makes no record.
  handler.OnError(Loom::protocol::Error(Loom::protocol::Error::BadMessage, "x"));
  EXPECT_EQ(shutdowns, 1);
  EXPECT_EQ(handler.EventsHandled(), 2u);
}

TEST_F(CallbackEventHandlerTest, WritesToATruncatedFileWithTheDeclarationFirst) {
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "events.xml";
  std::ofstream(path) << "old content\n";
  {
    // The block ends the handler, and with it the output file, before the file is read back.
    CallbackEventHandler handler(shutdown, fail, path, DataFormat::Xml, out, err);
    handler.EventNothingToUpdateEvent(2054, 7, 0, Loom::Events::Settings::NothingToUpdateEventData());
  }
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_EQ(text.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Event>", 0), 0u) << text;
  EXPECT_EQ(text.find("old content"), std::string::npos);
  EXPECT_EQ(out.str(), "");
  EXPECT_EQ(err.str(), "Waiting for events from EventManager; the events will be saved to " +
                           path + ".\n");

  // A stream of its own, because err already holds the first handler's message and could not show
  // that the failing one wrote nothing.
  std::ostringstream err2;
  try {
    CallbackEventHandler failing(shutdown, fail, folder / "missing/events.xml", DataFormat::Xml,
                                 out, err2);
    ADD_FAILURE();
  } catch (const application_error& e) {
    EXPECT_EQ(std::string(e.what()),
              "Couldn't open for output the file " + (folder / "missing/events.xml") + ".");
  }
  EXPECT_EQ(err2.str(), "") << "nothing before the error";
  // An output that cannot be opened is reported by the constructor's exception alone; the fail
  // functor is for events that arrive later.
  EXPECT_TRUE(failures.empty());
}

// With the loop's scheduler an event is acknowledged before its record is
// made: it is kept, and the records of the events kept meanwhile are made
// and flushed in the loop's next idle pass, or by Flush or the handler's end
// when the loop ended first; never twice.
TEST_F(CallbackEventHandlerTest, WithALoopRecordsAreMadeWhenItIsIdle) {
  std::vector<std::function<void()>> idle;
  // One idle pass. The queue is swapped out first, so anything scheduled while the pass runs stays
  // in idle for a later one, where the test can see it.
  auto run_idle = [&idle] {
    std::vector<std::function<void()>> work;
    work.swap(idle);
    for (auto& w : work) w();
  };
  const auto nothing = Loom::Events::Settings::NothingToUpdateEventData();
  CommonFiles::testing::TempFolder folder;
  const std::string path = folder / "events.txt";
  {
    CallbackEventHandler handler(shutdown, fail, "", DataFormat::Ini, out, err);
    handler.FlushWhenIdle([&idle](std::function<void()> work) { idle.push_back(std::move(work)); });
    handler.EventNothingToUpdateEvent(2054, 1, 0, nothing);
    handler.EventAVBasesAppliedEvent(2065, 1, 0, Loom::Events::Settings::AVBasesAppliedEventData());
    EXPECT_EQ(out.str(), "") << "no record before the loop is idle";
    EXPECT_EQ(handler.EventsHandled(), 0u);
    // The first event schedules a pass and sets write_scheduled_; the second finds it set and is
    // only kept.
    EXPECT_EQ(idle.size(), 1u) << "one idle pass for the events kept meanwhile";
    run_idle();
    const std::string two = out.str();
    EXPECT_NE(two.find("EventId=0\n"), std::string::npos) << two;
    EXPECT_NE(two.find("EventType=AVBasesApplied\nEventId=1\n"), std::string::npos) << two;
    EXPECT_EQ(handler.EventsHandled(), 2u);
    // The output asks for its flush while the records are being made, and WriteKept runs that
    // request itself at the end instead of passing it to the loop.
    EXPECT_TRUE(idle.empty()) << "the flush ran in the same pass";

    handler.EventNothingToUpdateEvent(2054, 1, 0, nothing);
    ASSERT_EQ(idle.size(), 1u);
    // Flush writes the kept event but does not withdraw the pass already queued. When that pass
    // runs below, it finds nothing kept and must add no text.
    handler.Flush();  // the loop ended before its idle pass
    const std::string three = out.str();
    EXPECT_NE(three.find("EventId=2\n"), std::string::npos) << three;
    run_idle();
    EXPECT_EQ(out.str(), three) << "written once";

    // A loop that is never idle: the events kept are written once there are
    // kMostKeptEvents of them.
    idle.clear();
    // Starts at 1, so 1023 events are kept and the output stays as it was. The next event makes
    // 1024 and has them all written without any idle pass.
    for (std::size_t i = 1; i < CallbackEventHandler::kMostKeptEvents; ++i)
      handler.EventNothingToUpdateEvent(2054, 1, 0, nothing);
    EXPECT_EQ(out.str(), three);
    handler.EventNothingToUpdateEvent(2054, 1, 0, nothing);
    // Three events came before and 1024 now, 1027 in all; numbering starts at 0, so the last one
    // is EventId=1026.
    EXPECT_EQ(handler.EventsHandled(), 3 + CallbackEventHandler::kMostKeptEvents);
    EXPECT_NE(out.str().find("EventId=1026\n"), std::string::npos) << "and flushed";

    CallbackEventHandler to_file(shutdown, fail, path, DataFormat::Ini, out, err);
    to_file.FlushWhenIdle([&idle](std::function<void()> work) { idle.push_back(std::move(work)); });
    to_file.EventNothingToUpdateEvent(2054, 1, 0, nothing);
    // Drops the scheduled work unrun. It holds a plain pointer to the handler, so it must not run
    // after the block ends; the destructor is what writes the kept event.
    idle.clear();  // the loop ended without an idle pass; the handler goes
  }
  std::ifstream in(path);
  const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("EventId=0\n"), std::string::npos) << "made by the handler's end: " << text;
  EXPECT_TRUE(failures.empty());
}

// Output that the system does not take (a full disk: /dev/full) fails the
// command instead of being lost silently.
TEST_F(CallbackEventHandlerTest, AnEventTheOutputDoesNotTakeFailsTheCommand) {
  try {
    // For XML the declaration is written on construction, so a full device shows at once as an
    // exception and not at the first event.
    CallbackEventHandler xml(shutdown, fail, "/dev/full", DataFormat::Xml, out, err);
    ADD_FAILURE() << "the declaration went nowhere";
  } catch (const application_error& e) {
    EXPECT_EQ(std::string(e.what()), "Couldn't write to the file /dev/full.");
  }
  std::ofstream full("/dev/full");
  // Shares the buffer of full but has error flags of its own. The buffer belongs to full, which is
  // declared first and so outlives the streams and handlers that use it.
  std::ostream standard_output(full.rdbuf());
  CallbackEventHandler text(shutdown, fail, "", DataFormat::Ini, standard_output, err);
  // With no scheduler the write fails inside the event call; the handler catches the error and
  // hands it to the fail functor, so nothing is thrown here.
  text.EventNothingToUpdateEvent(2054, 7, 0, Loom::Events::Settings::NothingToUpdateEventData());
  ASSERT_EQ(failures.size(), 1u);
  EXPECT_EQ(failures[0], "Couldn't write to the standard output.");

  // With the loop's scheduler the failed write leaves the idle pass, which
  // ends the loop.
  std::vector<std::function<void()>> idle;
  // A second stream over the same buffer starts with clear error flags, so the failure seen below
  // comes from this handler's own flush.
  std::ostream looped_output(full.rdbuf());
  CallbackEventHandler looped(shutdown, fail, "", DataFormat::Ini, looped_output, err);
  looped.FlushWhenIdle([&idle](std::function<void()> work) { idle.push_back(std::move(work)); });
  looped.EventNothingToUpdateEvent(2054, 7, 0, Loom::Events::Settings::NothingToUpdateEventData());
  ASSERT_EQ(idle.size(), 1u);
  try {
    idle[0]();
    ADD_FAILURE() << "the record went nowhere";
  } catch (const application_error& e) {
    EXPECT_EQ(std::string(e.what()), "Couldn't write to the standard output.");
  }
  // Still the one failure of the handler without a scheduler: here the error left the idle pass as
  // an exception and did not go through the fail functor.
  EXPECT_EQ(failures.size(), 1u);
}


// Reads a whole file. One that cannot be opened gives an empty string, so a lost target also fails
// the comparisons with its expected text.
std::string Contents(const std::string& path) {
  std::ifstream in(path);
  return std::string{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A FIFO with a reader, or a link of this user's own to it as /dev/stdout is
// root's, is a reader following the events: written in place, never
// replaced.
TEST_F(CallbackEventHandlerTest, AFifoWithAReaderFollowsTheEvents) {
  CommonFiles::testing::TempFolder folder;
  const std::string fifo = folder / "events";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0640), 0);
  // The link's text is relative and is resolved from the folder that holds the link, so it leads
  // to the FIFO beside it.
  ASSERT_EQ(::symlink("events", (folder / "stdout").c_str()), 0);
  for (const std::string& name : {fifo, folder / "stdout"}) {
    // Reader and writer share one thread. A blocking open would wait for a writer that is created
    // only after it, so the reader is opened without blocking, and before the writer, which needs
    // someone reading.
    const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    std::ostringstream err_here;
    {
      EventRecordWriter writer(name, DataFormat::Xml, out, err_here);
      writer.Flush();
    }
    char got[64] = {};
    // One byte less than the buffer is read, so the last one stays zero and the text is
    // terminated.
    ASSERT_GT(::read(reader, got, sizeof got - 1), 0) << name;
    EXPECT_EQ(std::string(got).rfind("<?xml", 0), 0u) << name;
    ::close(reader);
    struct stat info {};
    // lstat does not follow links, so this looks at what stands under the name itself: still a
    // FIFO, with the permissions it was made with.
    ASSERT_EQ(::lstat(fifo.c_str(), &info), 0);
    EXPECT_TRUE(S_ISFIFO(info.st_mode)) << name;
    EXPECT_EQ(info.st_mode & 07777, 0640u) << name;
  }
}

// Root writes the records of a wait into the named file while it waits: a
// link, a second name of someone else's file or another user's reader under
// that name must not make it write elsewhere. Each is refused and what it
// points to stays as it was.
TEST_F(CallbackEventHandlerTest, TheFileIsNeverWrittenThroughALinkOrASecondName) {
  CommonFiles::testing::TempFolder folder;
  const std::string target = folder / "precious";
  const std::string name = folder / "events.xml";
  // One thing planted under the output name: its label for failure messages, the functor that
  // makes it and the exact refusal expected.
  struct Case {
    const char* what;
    std::function<void()> plant;
    std::string refusal;
  };
  const std::string link_refused = name + " is a symbolic link: name the file itself";
  const std::vector<Case> cases = {
      {"a symbolic link", [&] { ASSERT_EQ(::symlink(target.c_str(), name.c_str()), 0); },
       link_refused},
      {"a dangling symbolic link",
       [&] { ASSERT_EQ(::symlink((folder / "none").c_str(), name.c_str()), 0); }, link_refused},
      {"a hard link", [&] { ASSERT_EQ(::link(target.c_str(), name.c_str()), 0); },
       name + " has another name: name a file of its own"},
      {"a FIFO nobody reads", [&] { ASSERT_EQ(::mkfifo(name.c_str(), 0666), 0); },
       name + " is a FIFO that nobody reads"},
      {"a folder", [&] { ASSERT_EQ(::mkdir(name.c_str(), 0700), 0); },
       name + " is a folder: name a file in it"},
  };
  for (const auto& c : cases) {
    // Written afresh before each plant: the hard link needs an existing target, and the comparison
    // below needs known content.
    std::ofstream(target) << "keep me\n";
    c.plant();
    std::ostringstream err_here;
    try {
      EventRecordWriter writer(name, DataFormat::Xml, out, err_here);
      ADD_FAILURE() << c.what << " was written through";
    } catch (const application_error& e) {
      EXPECT_EQ(std::string(e.what()), c.refusal) << c.what;
    }
    EXPECT_EQ(Contents(target), "keep me\n") << c.what;
    // Opening a dangling link for output could create the file it points to; the refusal must come
    // before that.
    EXPECT_FALSE(std::filesystem::exists(folder / "none")) << c.what;
    EXPECT_EQ(err_here.str(), "") << c.what;
    // Removes the link, FIFO or empty folder itself and not what a link points to. The name has to
    // be free, or the next plant would fail.
    std::filesystem::remove(name);
  }

  // A link swapped in and out of the name while the file is opened: either
  // the link is refused or a file of our own is written, never the target.
  std::ofstream(target) << "keep me\n";
  std::atomic<bool> done{false};
  std::thread swapper([&] {
    const std::string link = folder / "link", file = folder / "file";
    // Each round puts a link to the target under the name and then an ordinary file. rename
    // replaces the name in one step, so after the first round there is always one or the other for
    // the opening writer to meet.
    while (!done) {
      ::symlink(target.c_str(), link.c_str());
      ::rename(link.c_str(), name.c_str());
      std::ofstream(file) << "a file\n";
      ::rename(file.c_str(), name.c_str());
    }
  });
  int written = 0, refusals = 0;
  for (int i = 0; i < 300; ++i) {
    std::ostringstream err_here;
    try {
      EventRecordWriter writer(name, DataFormat::Xml, out, err_here);
      ++written;
    } catch (const application_error& e) {
      const std::string what = e.what();
      // A link may be seen as such, or the name may change between the writer's look and its open;
      // any other error fails the test.
      EXPECT_TRUE(what == name + " is a symbolic link: name the file itself" ||
                  what == name + " changed while it was opened: nothing written")
          << what;
      ++refusals;
    }
    // Checked after every try, so that a single write through the link is caught with the number
    // of the try that made it.
    ASSERT_EQ(Contents(target), "keep me\n") << "after " << i << " tries";
  }
  done = true;
  swapper.join();
  // Timing decides how many tries succeed and how many are refused, so only the sum can be
  // asserted.
  EXPECT_EQ(written + refusals, 300);
}

}  // namespace
}  // namespace event_output_test
