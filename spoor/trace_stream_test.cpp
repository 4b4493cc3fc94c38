/*
 * Checks how a TraceStream formats values and when its line reaches the sink. The fixture's sink
 * writes into a RecordLog that the test keeps, so the results can be read after the stream is
 * gone. Because a line is written when its stream ends, the tests put streams in an inner block
 * and look at the log after the closing brace.
 */
#include "spoor/trace_stream.h"

#include <iomanip>
#include <string>

#include <gtest/gtest.h>

#include "common_files/testing/locale.h"
#include "spoor/testing/recording_sink.h"

namespace spoor {
namespace {

using testing::RecordingSink;
using testing::RecordLog;

class TraceStreamTest : public ::testing::Test {
 protected:
  TraceStream Make(TraceLevel::Enum level = TraceLevel::Info) {
    return TraceStream("cat", sink_, level, 11, 22);
  }

  std::shared_ptr<RecordLog> log_ = std::make_shared<RecordLog>();
  // A logged line reads label, category, level number and message, so "s:cat:2:..." is this sink's
  // label, the category from Make and TraceLevel::Info.
  std::shared_ptr<RecordingSink> sink_ =
      std::make_shared<RecordingSink>(log_, "s", TraceLevel::Debug);
};

enum class Color : char { Red = 'A' };
enum Plain { First = 7 };

TEST_F(TraceStreamTest, ValuesAreWrittenAsTheStreamWritesThem) {
  const char unterminated[3] = {'x', 'y', 'z'};
  const char* null_text = nullptr;
  char buffer[8] = "buf";
  {
    TraceStream s = Make();
    // The manipulators act on the values after them: 255 under std::hex gives "ff", std::dec
    // restores decimal, and std::setw(4) pads the 7 to "   7". The null pointer adds nothing, so
    // "xyz" follows the bar directly. Color::Red has a char as its underlying type and still comes
    // out as 65, because the unary plus in StreamWriter promotes it to int.
    s << "lit|" << std::string("str|") << 42L << "|" << 18446744073709551615ull << "|"
      << std::hex << 255 << std::dec << "|" << std::setw(4) << 7 << "|" << null_text
      << unterminated << "|" << buffer << static_cast<char*>(buffer) << "|" << 'c' << true
      << "|" << Color::Red << "|" << First << std::endl;
  }
  // Unterminated arrays stop at their end; enumerations are numbers.
  EXPECT_EQ(log_->Lines(), std::vector<std::string>{
                               "s:cat:2:lit|str|42|18446744073709551615|ff|   7|xyz|bufbuf|c1|65|7\n"});
  const auto records = log_->Records();
  const TraceRecord& r = records[0].record;
  EXPECT_EQ(r.ProcessId(), 11u);
  EXPECT_EQ(r.ThreadId(), 22u);
}

TEST_F(TraceStreamTest, WideTextAndTruthValues) {
  for (const char* locale : {"C.UTF-8", "C"}) {
    CommonFiles::testing::ScopedLocale scoped(locale, LC_CTYPE);
    ASSERT_TRUE(scoped.ok());
    TraceStream s = Make();
    s << std::wstring(L"caf\u00e9 ") << std::boolalpha << true << false;
  }
  // The C locale has no "\u00e9": it becomes "?" instead of failing the line.
  EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"s:cat:2:caf\xC3\xA9 10", "s:cat:2:caf? 10"}));
}

TEST_F(TraceStreamTest, NothingWrittenMeansNoRecord) {
  { TraceStream s = Make(); }
  {
    TraceStream s = Make();
    s << "";
  }
  EXPECT_TRUE(log_->Records().empty());
}

TEST_F(TraceStreamTest, LevelUnknownCollectsNoTextButTakesFormatting) {
  {
    TraceStream s = Make(TraceLevel::Unknown);
    // std::hex takes the ios_base overload, which ignores the level, while std::endl takes the
    // ostream overload, which checks it.
    s << "text" << 5 << std::hex << std::endl;
    EXPECT_TRUE(s.Stream().flags() & std::ios_base::hex);
    EXPECT_TRUE(s.Stream().str().empty());
  }
  EXPECT_TRUE(log_->Records().empty());
}

TEST_F(TraceStreamTest, CopiesShareOneLine) {
  {
    TraceStream first = Make();
    first << "one";
    // Locals are destroyed in reverse order, so this copy writes "one two" and empties the shared
    // text; first then has nothing left to write.
    TraceStream second(first);
    second << " two";
    EXPECT_EQ(first.Stream().str(), "one two");
  }
  EXPECT_EQ(log_->Lines(), std::vector<std::string>{"s:cat:2:one two"});
}

TEST_F(TraceStreamTest, AssignmentEndsTheOldLineFirst) {
  {
    TraceStream target = Make(TraceLevel::Error);
    target << "old";
    TraceStream source = Make(TraceLevel::Warning);
    source << "new";
    // "old" goes out at once with target's former level, 4. From here both streams share "new",
    // which is written once when the block ends.
    target = source;
    EXPECT_EQ(log_->Lines(), std::vector<std::string>{"s:cat:4:old"});
    EXPECT_EQ(target.Level(), TraceLevel::Warning);
  }
  EXPECT_EQ(log_->Lines(), (std::vector<std::string>{"s:cat:4:old", "s:cat:3:new"}));
}

TEST_F(TraceStreamTest, FailingOrMissingSinkStaysInside) {
  sink_->fail_writes = true;
  EXPECT_NO_THROW({
    TraceStream s = Make();
    s << "lost";
  });
  EXPECT_NO_THROW({
    TraceStream s("cat", nullptr, TraceLevel::Fatal, 1, 2);
    s << "nowhere";
  });
  EXPECT_TRUE(log_->Records().empty());
}

}  // namespace
}  // namespace spoor
