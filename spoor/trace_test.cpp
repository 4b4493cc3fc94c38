/*
 * Exercises the SPOOR_TRACE statement together with TraceManager: the on/off switch, thresholds,
 * the caching of sinks, reconfiguration, forking, failures and threads. The manager is one object
 * for the whole process, so state carries over from test to test; the fixture therefore installs a
 * fresh configurator and resets the evaluation counter before each of its tests. The checks that
 * need an untouched manager run as death tests in a child process. Results are read from a
 * RecordLog that outlives the configurators and sinks writing to it.
 */
#include "spoor/trace.h"

#include <pthread.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "spoor/platform.h"
#include "spoor/testing/recording_sink.h"

namespace spoor {
namespace {

using testing::RecordingConfigurator;
using testing::RecordingSink;
using testing::RecordLog;

// Category takes its name from the static name() of its tag type; these two give the tests two
// independent categories.
struct alpha_logger {
  static const char* name() { return "alpha"; }
};
struct beta_logger {
  static const char* name() { return "beta"; }
};
using Alpha = Category<alpha_logger>;
using Beta = Category<beta_logger>;

// Counts how often a trace statement evaluated its values.
int g_evaluated = 0;
const char* Evaluated(const char* text) {
  ++g_evaluated;
  return text;
}

// The switch cannot be turned off again, so the off state is checked in a
// fresh process.
TEST(TraceSwitchDeathTest, OffSwitchFetchesAndFormatsNothing) {
  // The "threadsafe" style starts the test program again for the child instead of only forking, so
  // the manager there has been neither enabled nor initialised by another test.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        auto log = std::make_shared<RecordLog>();
        auto configurator =
            std::make_shared<RecordingConfigurator>(log, "c", TraceLevel::Debug);
        TraceManager::GetInstance().Init(configurator);
        SPOOR_TRACE(Alpha, TraceLevel::Fatal) << Evaluated("x");
        const bool quiet = !TraceManager::Enabled() && g_evaluated == 0 &&
                           configurator->AskedTotal() == 0 && log->Records().empty();
        std::exit(quiet ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST(TraceManagerDeathTest, FetchingBeforeInitIsAProgrammingError) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // In a build with NDEBUG this macro just runs the statement and expects no death, so the check
  // bites in debug builds.
  EXPECT_DEBUG_DEATH(TraceManager::GetInstance().GetSubsystemTraceSink("alpha"),
                     "call Init first");
}

class TraceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_evaluated = 0;
    // Init comes before Enable, so that no enabled statement can ask the manager for a sink before
    // it has a configurator.
    configurator_ = Install("c", TraceLevel::Warning);
    TraceManager::Enable();
  }

  // The manager alone owns the configurator and its sinks, as in a program.
  std::shared_ptr<RecordingConfigurator> Install(const std::string& label,
                                                 TraceLevel::Enum threshold,
                                                 bool shared = false) {
    // All configurators of a test write to the same log_. Without `shared` each category's sink
    // has its own label, as in "c/alpha"; with it the categories use one sink labelled just "c".
    auto configurator = std::make_shared<RecordingConfigurator>(log_, label, threshold, shared);
    TraceManager::GetInstance().Init(configurator);
    return configurator;
  }

  std::shared_ptr<RecordLog> log_ = std::make_shared<RecordLog>();
  std::shared_ptr<RecordingConfigurator> configurator_;
};

TEST_F(TraceTest, ThresholdDecidesBeforeAnythingIsFormatted) {
  const TraceLevel::Enum levels[] = {TraceLevel::Debug, TraceLevel::Info, TraceLevel::Warning,
                                     TraceLevel::Error, TraceLevel::Fatal};
  // With the threshold at Warning, the Debug and Info statements must skip the whole right-hand
  // side, so Evaluated runs for three of the five levels.
  for (TraceLevel::Enum level : levels) SPOOR_TRACE(Alpha, level) << Evaluated("line ") << level;
  EXPECT_EQ(log_->Lines(), (std::vector<std::string>{
                               "c/alpha:alpha:3:line 3",
                               "c/alpha:alpha:4:line 4",
                               "c/alpha:alpha:5:line 5",
                           }));
  EXPECT_EQ(g_evaluated, 3);
  EXPECT_TRUE(TraceManager::Enabled());
}

TEST_F(TraceTest, StatementFillsTheRecord) {
  long before = 0;
  unsigned short ms = 0;
  short zone = 0;
  // Taken before the statement, this gives a lower bound for the record's timestamp.
  GetSystemTime(before, ms, zone);
  SPOOR_TRACE(Beta, TraceLevel::Error) << "count=" << 3L;
  ASSERT_EQ(log_->Records().size(), 1u);
  const auto records = log_->Records();
  const TraceRecord& r = records[0].record;
  EXPECT_EQ(r.Subsystem(), "beta");
  EXPECT_EQ(r.Message(), "count=3");
  EXPECT_EQ(r.Level(), TraceLevel::Error);
  EXPECT_EQ(r.ProcessId(), static_cast<unsigned long>(::getpid()));
  EXPECT_EQ(r.ThreadId(), static_cast<unsigned long>(::pthread_self()));
  EXPECT_GE(r.Timestamp(), before);
}

// The process id is cached; a forked child records its own.
TEST_F(TraceTest, AForkedChildRecordsItsOwnProcessId) {
  // Traced before the fork so that the parent's process id is already cached when the child
  // inherits the memory.
  SPOOR_TRACE(Beta, TraceLevel::Error) << "parent";
  const pid_t child = ::fork();
  if (child == 0) {
    SPOOR_TRACE(Beta, TraceLevel::Error) << "child";
    // The child works on its own copy of the log: entry 0 is the inherited "parent" line and entry
    // 1 its own. It reports through its exit status, since a failed expectation here would not
    // reach the parent, and leaves by _Exit so that the parent's exit handlers do not run a second
    // time.
    const auto records = log_->Records();
    std::_Exit(records.size() == 2 &&
                       records[1].record.ProcessId() == static_cast<unsigned long>(::getpid())
                   ? 0
                   : 1);
  }
  ASSERT_GT(child, 0);
  int status = -1;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(log_->Records()[0].record.ProcessId(), static_cast<unsigned long>(::getpid()));
}

TEST_F(TraceTest, StatementIsOneStatement) {
  bool other_branch = false;
  // The else must pair with this if. Were the macro to expand to a bare if, the else would attach
  // to that one and other_branch would stay false.
  if (false)
    SPOOR_TRACE(Alpha, TraceLevel::Fatal) << "never";
  else
    other_branch = true;
  EXPECT_TRUE(other_branch);
  // A manipulator may come first.
  SPOOR_TRACE(Alpha, TraceLevel::Fatal) << std::hex << 255;
  EXPECT_EQ(log_->Lines(), std::vector<std::string>{"c/alpha:alpha:5:ff"});
}

TEST_F(TraceTest, LevelUnknownWritesNothingEvenToAnOpenSink) {
  Install("all", TraceLevel::Unknown);
  SPOOR_TRACE(Alpha, TraceLevel::Unknown) << "text";
  EXPECT_TRUE(log_->Records().empty());
}

TEST_F(TraceTest, ManagerAsksOncePerNameAndCachesEmptyAnswers) {
  auto configurator = std::make_shared<RecordingConfigurator>(log_, "n", TraceLevel::Debug);
  configurator->silent.insert("beta");
  TraceManager& manager = TraceManager::GetInstance();
  manager.Init(configurator);
  // This fetch is the one time "alpha" is asked for; the second fetch and the three statements
  // below must be served from what was cached. For "beta" the cached answer is null, which must
  // count as an answer too, or each statement would ask again.
  auto first = manager.GetSubsystemTraceSink("alpha");
  EXPECT_EQ(manager.GetSubsystemTraceSink("alpha"), first);
  EXPECT_EQ(manager.GetSubsystemTraceSink("beta"), nullptr);
  EXPECT_EQ(manager.GetSubsystemTraceSink("beta"), nullptr);
  for (int i = 0; i < 3; ++i) {
    SPOOR_TRACE(Alpha, TraceLevel::Info) << "a";
    SPOOR_TRACE(Beta, TraceLevel::Fatal) << Evaluated("silenced");
  }
  EXPECT_EQ(configurator->Asked("alpha"), 1);
  EXPECT_EQ(configurator->Asked("beta"), 1);
  EXPECT_EQ(g_evaluated, 0);
  // Only the three Alpha lines are logged; Beta has no sink, so its values were not even
  // evaluated.
  EXPECT_EQ(log_->Lines().size(), 3u);
}

// One sink shared by every category (as a configuration with a single root
// sink gives): a new configurator must replace it in all of them, although
// each category's old sink is still shared with the others.
TEST_F(TraceTest, InitReplacesSinksInEveryCategory) {
  for (bool shared : {false, true}) {
    SCOPED_TRACE(shared);
    auto old_configurator = Install("old", TraceLevel::Debug, shared);
    SPOOR_TRACE(Alpha, TraceLevel::Info) << "1";
    SPOOR_TRACE(Beta, TraceLevel::Info) << "2";
    auto new_configurator = Install("new", TraceLevel::Debug, shared);
    SPOOR_TRACE(Alpha, TraceLevel::Info) << "3";
    SPOOR_TRACE(Beta, TraceLevel::Info) << "4";
    std::vector<std::string> expected;
    if (shared)
      expected = {"old:alpha:2:1", "old:beta:2:2", "new:alpha:2:3", "new:beta:2:4"};
    else
      expected = {"old/alpha:alpha:2:1", "old/beta:beta:2:2", "new/alpha:alpha:2:3",
                  "new/beta:beta:2:4"};
    // The log keeps growing over both rounds and holds eight lines after the second, so only the
    // last four are compared.
    auto lines = log_->Lines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(lines.end() - 4, lines.end()), expected);
    EXPECT_EQ(new_configurator->Asked("alpha"), 1);
    EXPECT_EQ(new_configurator->Asked("beta"), 1);
  }
}

TEST_F(TraceTest, FailuresOfConfiguratorOrSinkStayInsideTracing) {
  auto failing = std::make_shared<RecordingConfigurator>(log_, "f", TraceLevel::Debug);
  failing->fail = true;
  TraceManager::GetInstance().Init(failing);
  // The configurator fails while the sink is being fetched, before any value is evaluated, so the
  // counter stays at 0.
  EXPECT_NO_THROW(SPOOR_TRACE(Alpha, TraceLevel::Fatal) << Evaluated("x"));
  EXPECT_EQ(g_evaluated, 0);

  Install("w", TraceLevel::Debug);
  // Fetched through the category, so that the failure is set on the very sink the next statement
  // uses.
  auto sink = std::dynamic_pointer_cast<RecordingSink>(Alpha::GetTraceSink());
  ASSERT_TRUE(sink);
  sink->fail_writes = true;
  EXPECT_NO_THROW(SPOOR_TRACE(Alpha, TraceLevel::Fatal) << "lost");
  EXPECT_TRUE(log_->Records().empty());
}

// Several threads trace one category while the configuration changes under
// them: every line arrives once, whole, in one sink or another.
TEST_F(TraceTest, ThreadsShareACategoryAcrossReconfiguration) {
  constexpr int kThreads = 4;
  constexpr int kLines = 300;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // t is captured by value because the loop variable changes while the threads run.
    threads.emplace_back([t] {
      for (int i = 0; i < kLines; ++i)
        SPOOR_TRACE(Alpha, TraceLevel::Error) << "t" << t << "-" << i;
    });
  }
  // Even rounds install one shared sink, odd rounds a sink for each category. All of them end in
  // the same log_, which is why the lines can be counted and their order checked whichever sink
  // took them.
  for (int round = 0; round < 20; ++round)
    Install(std::to_string(round), TraceLevel::Debug, round % 2 == 0);
  for (auto& t : threads) t.join();

  std::vector<int> next(kThreads, 0);
  const auto records = log_->Records();
  // 4 threads with 300 lines each make 1200 records; fewer means a line was lost in a switch, more
  // that one was written twice.
  ASSERT_EQ(records.size(), static_cast<size_t>(kThreads * kLines));
  for (const auto& r : records) {
    int t = -1, i = -1;
    ASSERT_EQ(std::sscanf(r.record.Message().c_str(), "t%d-%d", &t, &i), 2) << r.record.Message();
    ASSERT_TRUE(t >= 0 && t < kThreads);
    // next[t] is the number expected from thread t: if its last line was "t2-16", the next one
    // found for thread 2 must be "t2-17". Lines of different threads may interleave freely.
    EXPECT_EQ(i, next[t]++);  // each thread's lines in order, none twice
  }
}

}  // namespace
}  // namespace spoor
