/*
 * Drives the sinks with fixed records and checks which lines come out, and in what order. Text
 * sinks are tested through a subclass that collects its lines, composites through recording sinks
 * that share one log, and the system-log sink through replaced C library calls. The cases cover
 * filters that refuse or change the filter list, a sink that throws, and syslog sinks destroyed in
 * different orders.
 */
#include "spoor/trace_sinks.h"

#include <syslog.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "spoor/testing/recording_sink.h"
#include "spoor/trace_record.h"

namespace spoor {
namespace {

using testing::RecordingSink;
using testing::RecordLog;

// Everything but the text and level is fixed: process 7, thread 0x1f, and 3661 s with 5 ms, which
// formats as 01:01:01.005. That makes the whole formatted line predictable.
TraceRecord Record(const std::string& text, TraceLevel::Enum level = TraceLevel::Info) {
  return TraceRecord("cat", text, level, 0, 7, 0x1f, 3661, 5, 0);
}

// Keeps its lines instead of writing them anywhere.
class LineSink : public TextTraceSink {
 public:
  using TextTraceSink::TextTraceSink;
  void WriteLine(const std::string& line) override { lines.push_back(line); }
  std::vector<std::string> lines;
};

// Counts how often a record is really formatted, which the lines alone could not show for a
// refused record.
class CountingFormatter : public TabSeparatedTextTraceFormatter {
 public:
  std::string FormatRecord(const TraceRecord& record) const override {
    ++formatted;
    return TabSeparatedTextTraceFormatter::FormatRecord(record);
  }
  // Mutable because FormatRecord is const and sinks hold their formatter as a pointer to const.
  mutable int formatted = 0;
};

// Refuses a record only when its message equals the text exactly; a message that merely contains
// it passes.
class RefuseText : public ITraceRecordFilter {
 public:
  explicit RefuseText(std::string text) : text_(std::move(text)) {}
  bool Accept(const TraceRecord& record) const override { return record.Message() != text_; }

 private:
  std::string text_;
};

TEST(TextTraceSinkTest, WithoutFormatterWritesTabSeparatedLines) {
  LineSink sink(nullptr, TraceLevel::Warning);
  EXPECT_EQ(sink.GetTraceLevel(), TraceLevel::Warning);
  // The record is Info and the sink's threshold is Warning, yet the line is written: Write asks
  // the filters but does not compare levels.
  sink.Write(Record("hello"));
  EXPECT_EQ(sink.lines, std::vector<std::string>{"01:01:01.005\t7\t0x1f\tInfo\t[cat]\thello\n"});
  EXPECT_NE(sink.GetHeader().find("start at '"), std::string::npos);
  EXPECT_NE(sink.GetFooter().find("end at '"), std::string::npos);
}

TEST(TextTraceSinkTest, ARefusedRecordIsNeitherFormattedNorWritten) {
  // Both sinks share this formatter, so its count covers the two together: a refused record that
  // was formatted anyway would make it 2 instead of 1.
  auto formatter = std::make_shared<CountingFormatter>();
  auto refusing = std::make_shared<LineSink>(formatter, TraceLevel::Debug);
  auto other = std::make_shared<LineSink>(formatter, TraceLevel::Debug);
  refusing->AddFilter(std::make_shared<RefuseText>("secret"));
  CompositeTraceSink composite;
  composite.AddSink(refusing);
  composite.AddSink(other);

  composite.Write(Record("secret"));
  EXPECT_EQ(formatter->formatted, 1);  // for the other sink only
  EXPECT_TRUE(refusing->lines.empty());
  EXPECT_EQ(other->lines.size(), 1u);

  // Removing the filters takes effect from the next record on; the one refused before is not
  // written later, so the sink ends with a single line.
  refusing->RemoveAllFilters();
  composite.Write(Record("secret"));
  EXPECT_EQ(refusing->lines.size(), 1u);
}

// A filter may change the filters of the sink that asks it (a filter that
// ends itself after the first record it refuses): the sink asks its filters
// without holding their lock.
class RefuseOnce : public ITraceRecordFilter {
 public:
  explicit RefuseOnce(TraceSinkBase& sink) : sink_(sink) {}
  bool Accept(const TraceRecord&) const override {
    // This takes the write lock of the filter list, so the sink must not hold its read lock while
    // asking. It also drops the sink's reference to this filter; the list that IsAllowed took
    // beforehand keeps the filter alive until the loop ends.
    sink_.RemoveAllFilters();
    return false;
  }

 private:
  TraceSinkBase& sink_;
};

TEST(TextTraceSinkTest, AFilterMayChangeTheFiltersOfItsSink) {
  LineSink sink(nullptr, TraceLevel::Debug);
  // The sink becomes the only lasting owner of the filter, and the filter refers back to it by
  // plain reference, so no ownership cycle arises.
  sink.AddFilter(std::make_shared<RefuseOnce>(sink));
  sink.Write(Record("first"));
  sink.Write(Record("second"));
  // The first record was refused by the filter that removed itself, and the second met no filter,
  // so one line remains.
  ASSERT_EQ(sink.lines.size(), 1u);
  EXPECT_NE(sink.lines[0].find("second"), std::string::npos);
}

TEST(CompositeTraceSinkTest, LevelIsTheHighestOfItsSinks) {
  auto log = std::make_shared<RecordLog>();
  CompositeTraceSink composite;
  // An empty composite reports level 0, which is Unknown. Writing to it loops over nothing and
  // raises no error.
  EXPECT_EQ(composite.GetTraceLevel(), TraceLevel::Unknown);
  composite.Write(Record("dropped"));

  auto debug = std::make_shared<RecordingSink>(log, "debug", TraceLevel::Debug);
  composite.AddSink(debug);
  composite.AddSink(std::make_shared<RecordingSink>(log, "error", TraceLevel::Error));
  // Adding a Debug sink after the Error one also shows that a lower level leaves the stored
  // highest level alone.
  composite.AddSink(debug);  // twice: it gets every record twice
  EXPECT_EQ(composite.GetTraceLevel(), TraceLevel::Error);

  composite.Write(Record("x"));
  // Each entry reads sink name, category, level number and text. The Info record reaches the Error
  // sink as well, because the composite forwards without comparing levels.
  EXPECT_EQ(log->Lines(), (std::vector<std::string>{"debug:cat:2:x", "error:cat:2:x",
                                                    "debug:cat:2:x"}));
  // Emptying must also reset the stored level, which otherwise only rises as sinks are added.
  composite.RemoveAllSinks();
  EXPECT_EQ(composite.GetTraceLevel(), TraceLevel::Unknown);
  composite.Write(Record("y"));
  // The three records are those of "x"; "y" added none.
  EXPECT_EQ(log->Records().size(), 3u);
}

TEST(CompositeTraceSinkTest, AFailingSinkEndsTheForwarding) {
  auto log = std::make_shared<RecordLog>();
  auto failing = std::make_shared<RecordingSink>(log, "failing", TraceLevel::Debug);
  failing->fail_writes = true;
  CompositeTraceSink composite;
  // The failing sink goes in first, so its exception leaves Write before the second sink is
  // reached and the shared log stays empty.
  composite.AddSink(failing);
  composite.AddSink(std::make_shared<RecordingSink>(log, "after", TraceLevel::Debug));
  EXPECT_THROW(composite.Write(Record("x")), std::runtime_error);
  EXPECT_TRUE(log->Records().empty());
  // The lock was released: the composite still takes sinks.
  composite.RemoveAllSinks();
}

// The system log as the sinks use it, one text per call.
std::vector<std::string> g_syslog;

// Swaps the system-log calls for ones that append to g_syslog, and puts the real ones back after
// each test. Sinks must be created and destroyed inside the test body, or their open and close
// would go to different sets of calls.
class SyslogTraceSinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    saved_ = detail::g_syslog_calls;
    g_syslog.clear();
    identity_ = nullptr;
    detail::g_syslog_calls.open = [](const char* identity, int options, int facility) {
      // Keeps the pointer and not a copy of the text, as the system log does, so each logged line
      // shows the identity behind the pointer at that moment.
      identity_ = identity;
      g_syslog.push_back("open " + std::string(identity) + " " + std::to_string(options) + " " +
                         std::to_string(facility));
    };
    detail::g_syslog_calls.log = [](int, const char* format, const char* text) {
      g_syslog.push_back("log " + std::string(identity_) + " " + format + " " + text);
    };
    detail::g_syslog_calls.close = [] {
      identity_ = nullptr;
      g_syslog.push_back("close");
    };
  }
  void TearDown() override { detail::g_syslog_calls = saved_; }

  // Static because the replacements are plain function pointers, so the lambdas can capture
  // neither the fixture nor its members.
  static inline const char* identity_ = nullptr;
  detail::SyslogCalls saved_{};
};

TEST_F(SyslogTraceSinkTest, PercentSignsReachTheLogUnchanged) {
  {
    // The inner block destroys the sink before the comparison, so that "close" is already
    // recorded.
    SyslogTraceSink sink(std::string("sv"), nullptr, TraceLevel::Debug);
    // Calling WriteLine directly skips filters and formatter, so the text arrives exactly as
    // written here. In the expected entry the first "%s" is the format and the rest is its
    // argument.
    sink.WriteLine("100% %s %n\n");
  }
  const std::string daemon = std::to_string(LOG_DAEMON);
  EXPECT_EQ(g_syslog, (std::vector<std::string>{"open sv 0 " + daemon, "log sv %s 100% %s %n\n",
                                                "close"}));
}

TEST_F(SyslogTraceSinkTest, AnOldSinkGoingDoesNotCloseTheLogUnderANewOne) {
  const std::string daemon = std::to_string(LOG_DAEMON);
  auto old_sink = std::make_unique<SyslogTraceSink>(std::wstring(L"old"), nullptr, TraceLevel::Info);
  auto new_sink = std::make_unique<SyslogTraceSink>(std::string("new"), nullptr, TraceLevel::Info);
  // The old sink is neither the last nor the newest, so its going makes no system-log call and the
  // log stays open under "new".
  old_sink.reset();
  new_sink->WriteLine("a");
  // The newest going hands the log back to the one before it.
  auto newest = std::make_unique<SyslogTraceSink>(std::string("newest"), nullptr, TraceLevel::Info);
  // Here the newest goes while another remains, so the log is reopened under "new" before the text
  // of "newest" is freed.
  newest.reset();
  new_sink->WriteLine("b");
  // Only this last sink closes the log, hence the single "close" at the end.
  new_sink.reset();
  EXPECT_EQ(g_syslog, (std::vector<std::string>{"open old 0 " + daemon, "open new 0 " + daemon,
                                                "log new %s a", "open newest 0 " + daemon,
                                                "open new 0 " + daemon, "log new %s b", "close"}));
}

TEST(DebugAndPipeTraceSinkTest, DebugWritesToStandardOutputPipeDropsLines) {
  DebugTraceSink debug(nullptr, TraceLevel::Info);
  PipeTraceSink pipe(std::wstring(L"p"), nullptr, TraceLevel::Info);
  ::testing::internal::CaptureStdout();
  // Both sinks write while standard output is captured, so finding the debug line alone also shows
  // that the pipe sink printed nothing.
  debug.Write(Record("to stdout"));
  pipe.Write(Record("nowhere"));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(),
            "01:01:01.005\t7\t0x1f\tInfo\t[cat]\tto stdout\n");
}

}  // namespace
}  // namespace spoor
