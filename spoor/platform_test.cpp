/*
 * Tests the platform helpers: truncation at tight buffer sizes, unaltered output, a once-only call
 * raced by several threads, and the clock reading against gettimeofday.
 */
#include "spoor/platform.h"

#include <ctime>
#include <string>
#include <thread>
#include <vector>

#include <sys/time.h>

#include <gtest/gtest.h>

namespace spoor {
namespace {

TEST(PlatformTest, BoundedCopyAndAppend) {
  struct Case {
    const char* start;  // destination before (copy: ignored)
    unsigned size;
    const char* source;
    const char* copied;
    const char* appended;
  };
  const Case cases[] = {
      {"ab", 8, "cde", "cde", "abcde"},
      {"ab", 4, "cde", "cde", "abc"},  // three characters and the zero
      {"ab", 3, "cde", "cd", "ab"},
      {"ab", 1, "cde", "", ""},  // room for the zero only: a longer destination is cut
      {"ab", 8, nullptr, "", "ab"},
      {"", 8, "", "", ""},
  };
  for (const Case& c : cases) {
    // The filler puts no zero where the copy ends, so the comparison passes only if strcpy writes
    // the terminator itself.
    char copy[16] = "########";
    EXPECT_EQ(spoor::strcpy(copy, c.size, c.source), 0);
    EXPECT_STREQ(copy, c.copied) << c.size;

    char append[16] = {};
    // Filled through the full 16 bytes, not c.size, so that with size 1 strcat meets "ab" with no
    // zero inside its bound and has to cut it.
    std::snprintf(append, sizeof append, "%s", c.start);
    EXPECT_EQ(spoor::strcat(append, c.size, c.source), 0);
    EXPECT_STREQ(append, c.appended) << c.size;
  }
  // Nothing is written through a size of 0.
  char untouched[4] = "xyz";
  spoor::strcpy(untouched, 0, "a");
  spoor::strcat(untouched, 0, "a");
  EXPECT_EQ(spoor::sprintf(untouched, 0, "%d", 1), 0);
  EXPECT_STREQ(untouched, "xyz");
}

TEST(PlatformTest, BoundedFormatting) {
  char out[8];
  EXPECT_EQ(spoor::sprintf(out, sizeof out, "%d-%s", 12, "ab"), 5);
  EXPECT_STREQ(out, "12-ab");
  EXPECT_EQ(spoor::sprintf(out, sizeof out, "%s", "0123456789"), 7);
  EXPECT_STREQ(out, "0123456");
  EXPECT_EQ(spoor::sprintf(out, 1, "%s", "x"), 0);
  EXPECT_STREQ(out, "");
}

TEST(PlatformTest, OutputDebugStringWritesAsIs) {
  ::testing::internal::CaptureStdout();
  OutputDebugString("no line end");
  // An embedded zero must pass through; the two calls give 11 + 2 = 13 bytes with nothing between
  // them.
  OutputDebugString(std::string("\0x", 2));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), std::string("no line end\0x", 13));
}

int g_runs = 0;
int g_flag = 0;
void CountRun() { ++g_runs; }

TEST(PlatformTest, CallOnceRunsOnceAndCallersWaitForIt) {
  std::vector<std::thread> threads;
  std::vector<int> seen(8, -1);
  for (int i = 0; i < 8; ++i) {
    threads.emplace_back([i, &seen] {
      call_once(&CountRun, g_flag);
      // Each thread writes its own element, so no lock is needed. Reading g_runs is ordered after
      // CountRun because call_once returns once that run has finished; a caller let through early
      // could record 0.
      seen[i] = g_runs;
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_EQ(g_runs, 1);
  EXPECT_EQ(seen, std::vector<int>(8, 1));
}

// Bracketed by the same clock: time() may still show the previous second for
// a moment after gettimeofday has passed a second boundary.
TEST(PlatformTest, GetSystemTimeIsTheWallClock) {
  // Truncates to whole milliseconds as GetSystemTime does, so the three readings compare without
  // rounding differences.
  const auto now_ms = [] {
    timeval tv{};
    ::gettimeofday(&tv, nullptr);
    return static_cast<long long>(tv.tv_sec) * 1000 + tv.tv_usec / 1000;
  };
  const long long before = now_ms();
  long seconds = 0;
  // Starts out of range so that the check against 1000 fails if the call leaves it unwritten.
  unsigned short ms = 1000;
  short zone = 0;
  GetSystemTime(seconds, ms, zone);
  const long long after = now_ms();
  EXPECT_LT(ms, 1000);
  const long long read = static_cast<long long>(seconds) * 1000 + ms;
  EXPECT_GE(read, before);
  EXPECT_LE(read, after);
}

}  // namespace
}  // namespace spoor
