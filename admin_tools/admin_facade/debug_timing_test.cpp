/*
 * Checks the scope timer's Debug record against a clock set by hand. The fixture puts FakeClock in
 * place around each test, Install directs trace records into log_ at a chosen threshold, and the
 * assertions read what a timer wrote. Install has to run before the timer's scope ends, because
 * the destructor writes the record.
 */
#include "admin_tools/admin_facade/debug_timing.h"

#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/admin_facade/testing/debug_clock.h"
#include "spoor/testing/recording_sink.h"
#include "spoor/trace_manager.h"

namespace Vigil {
namespace {

double g_now = 0;
double FakeClock() { return g_now; }

class DebugTimingTest : public ::testing::Test {
 protected:
  void Install(spoor::TraceLevel::Enum threshold) {
    spoor::testing::RecordTraceInto(log_, threshold);
  }
  void SetUp() override { admin_facade_testing::SetDebugTimingClock(&FakeClock); }
  void TearDown() override { admin_facade_testing::SetDebugTimingClock(nullptr); }

  std::shared_ptr<spoor::testing::RecordLog> log_ = std::make_shared<spoor::testing::RecordLog>();
};

TEST_F(DebugTimingTest, WritesTheElapsedSecondsAfterThePositionWhenDebugIsOn) {
  Install(spoor::TraceLevel::Debug);
  g_now = 1000.0;
  { DebugTiming timer("getTask"); g_now = 1000.0123; }
  const auto records = log_->Records();
  // Stops the test here when the count is wrong, before records[0] is indexed.
  ASSERT_EQ(records.size(), 1u);
  EXPECT_EQ(records[0].record.Subsystem(), "admin");
  EXPECT_EQ(records[0].record.Level(), spoor::TraceLevel::Debug);
  const std::string& text = records[0].record.Message();
  EXPECT_EQ(text.rfind("[debug_timing.cpp:", 0), 0u) << text;
  // The match ends at 0.0123 and the unit is checked apart, since the difference of two doubles
  // near 1000 need not be exactly 0.0123.
  EXPECT_NE(text.find("] Timing: getTask 0.0123"), std::string::npos) << text;
  EXPECT_EQ(text.substr(text.size() - 4), " sec") << text;
}

TEST_F(DebugTimingTest, WritesNothingWhenDebugIsOff) {
  Install(spoor::TraceLevel::Info);
  { DebugTiming timer(std::wstring(L"createTask x")); }
  EXPECT_TRUE(log_->Records().empty());
}

TEST_F(DebugTimingTest, WritesWhenTheScopeIsLeftByAnException) {
  Install(spoor::TraceLevel::Debug);
  try {
    DebugTiming timer(std::wstring(L"createTask x"));
    throw 1;
  } catch (int) {
  }
  ASSERT_EQ(log_->Records().size(), 1u);
  EXPECT_NE(log_->Records()[0].record.Message().find("Timing: createTask x "), std::string::npos);
}

}  // namespace
}  // namespace Vigil
