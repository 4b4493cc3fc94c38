/*
 * Checks the progress bar by the exact bytes it writes: the tests point descriptor 1 at a
 * temporary file, drive the bar and compare what arrived there with an expected string. For the
 * terminal form that string is put together by Frame and Frames, apart from the bar's own code;
 * the plain form is held against literal lines. Reading the capture also ends it, so a test that
 * wants to look at a later stretch of output starts a second capture.
 */
#include "admin_tools/console_plugin/progress_bar.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "admin_tools/console_plugin/app_error.h"

namespace progress_bar_test {
namespace {

// What is written to the C library's standard output while it lives.
class CaptureStdout {
 public:
  CaptureStdout() {
    // mkstemp writes the final name into this array, so it must be writable, and path_ can be
    // copied from it only after the call.
    char name[] = "/tmp/progress_bar_test.XXXXXX";
    const int fd = ::mkstemp(name);
    path_ = name;
    // Text buffered before the switch would otherwise be flushed into the file and counted as the
    // bar's output.
    std::fflush(stdout);
    saved_ = ::dup(1);
    ::dup2(fd, 1);
    ::close(fd);
  }
  ~CaptureStdout() {
    Restore();
    ::unlink(path_.c_str());
  }
  std::string Take() {
    Restore();
    std::ifstream in(path_);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

 private:
  // Runs from both Take and the destructor; saved_ at -1 makes the second call do nothing, so
  // descriptor 1 is put back once.
  void Restore() {
    if (saved_ < 0) return;
    // Must come before dup2: the buffered tail belongs in the file, and Take reads the file right
    // after this.
    std::fflush(stdout);
    ::dup2(saved_, 1);
    ::close(saved_);
    saved_ = -1;
  }
  std::string path_;
  int saved_ = -1;
};

std::string Frame(unsigned filled, unsigned empty, const char* counter) {
  return "\x1b[u" + std::string(filled, '#') + std::string(empty, '-') + " [" + counter + "%]";
}

// Leaves out the frame of `from` and includes that of `to`, so equal ends give an empty string and
// Frames(4, 100, 98) holds the frames of 99 and 98.
std::string Frames(unsigned width, unsigned from, unsigned to) {
  std::string all;
  const int step = to > from ? 1 : -1;
  for (unsigned p = from; p != to;) {
    // For a step of -1 the unsigned sum wraps round to p - 1.
    p += step;
    char counter[8];
    std::snprintf(counter, sizeof counter, "%3u", p);
    // The division rounds down and the empty part is the remainder, so the width is kept: 43 * 50
    // / 100 gives 21 filled and 22 empty.
    all += Frame(width * p / 100, width - width * p / 100, counter);
  }
  return all;
}

TEST(ProgressBarTest, InitDrawsTitleEscapesAndEmptyBar) {
  CaptureStdout out;
  ProgressBar bar(29, 43, true, ProgressBar::Form::Terminal);
  bar.InitBar("100% Task progress...");
  EXPECT_EQ(out.Take(), "100% Task progress...\x1b[29G\x1b[K\x1b[s" + Frame(0, 43, "  0"));
}

TEST(ProgressBarTest, StepsOnePercentPerFrame) {
  CaptureStdout out;
  ProgressBar bar(29, 43, true, ProgressBar::Form::Terminal);
  bar.InitBar("");
  EXPECT_EQ(bar.Redraw(50), 50u);
  EXPECT_EQ(bar.Redraw(50), 50u);  // no frame
  const std::string text = out.Take();
  EXPECT_EQ(text, "\x1b[29G\x1b[K\x1b[s" + Frame(0, 43, "  0") + Frames(43, 0, 50));
  EXPECT_NE(text.find(Frame(21, 22, " 50")), std::string::npos);
}

TEST(ProgressBarTest, FullAndBackwards) {
  CaptureStdout out;
  ProgressBar bar(1, 4, true, ProgressBar::Form::Terminal);
  bar.InitBar("");
  bar.Redraw(100);
  EXPECT_EQ(bar.Redraw(98), 98u);
  EXPECT_EQ(out.Take(), "\x1b[1G\x1b[K\x1b[s" + Frame(0, 4, "  0") + Frames(4, 0, 100) +
                            Frames(4, 100, 98));
  EXPECT_NE(Frames(4, 0, 100).find(Frame(4, 0, "100")), std::string::npos);
}

TEST(ProgressBarTest, ForwardOnlyBarIgnoresLowerValues) {
  CaptureStdout out;
  ProgressBar bar(1, 10, false, ProgressBar::Form::Terminal);
  bar.InitBar("");
  bar.Redraw(3);
  const std::string before = out.Take();
  // Take has already put the real output back, so this capture sees only what the refused step
  // back writes, which must be nothing.
  CaptureStdout again;
  EXPECT_EQ(bar.Redraw(1), 3u);
  EXPECT_EQ(again.Take(), "");
  EXPECT_EQ(before, "\x1b[1G\x1b[K\x1b[s" + Frame(0, 10, "  0") + Frames(10, 0, 3));
}

TEST(ProgressBarTest, Refusals) {
  // One bar serves both cases, so their order matters: the first needs it before InitBar, the
  // second after.
  ProgressBar bar(29, 43, true, ProgressBar::Form::Terminal);
  struct Case {
    bool init;
    unsigned value;
    const char* message;
  };
  for (const Case& c : {Case{false, 10, "Progress bar is not initialized"},
                        Case{true, 101, "Invalid progress value"}}) {
    CaptureStdout out;
    if (c.init) bar.InitBar("");
    try {
      bar.Redraw(c.value);
      ADD_FAILURE() << c.message;
    } catch (const application_error& e) {
      EXPECT_STREQ(e.what(), c.message);
      EXPECT_NE(e.details().file.find("progress_bar.cpp"), std::string::npos);
    }
  }
  CaptureStdout out;
  // The refused 101 has left the bar at 0, so asking for 0 returns it without a frame.
  EXPECT_EQ(bar.Redraw(0), 0u);
  EXPECT_EQ(out.Take(), "");
}

// Into a file or a pipe: a line at 0, at every ten per cent reached and at
// the end, no escapes; the caller's line end (Finish) ends the last one.
TEST(ProgressBarTest, PlainLinesWhereNoTerminalIs) {
  struct Case {
    const char* name;
    std::vector<unsigned> moves;
    std::string out;
  };
  // Finish adds a line only when the last value has none yet: 23 gets one after 20, 100 does not
  // get a second. In 31 to 18, the 31 is never printed because the bar moves on before Finish.
  const Case cases[] = {
      {"to 100", {37, 100}, "T 0%\nT 10%\nT 20%\nT 30%\nT 40%\nT 50%\nT 60%\nT 70%\nT 80%\nT 90%\nT 100%\n"},
      {"stops short of a ten", {23}, "T 0%\nT 10%\nT 20%\nT 23%\n"},
      {"back over a ten", {31, 18}, "T 0%\nT 10%\nT 20%\nT 30%\nT 20%\nT 18%\n"},
      {"never moved", {}, "T 0%\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CaptureStdout out;
    ProgressBar bar(29, 43, true, ProgressBar::Form::Plain);
    bar.InitBar("T");
    for (unsigned percent : c.moves) bar.Redraw(percent);
    bar.Finish();
    EXPECT_EQ(out.Take(), c.out);
  }
  // Standard output is a file here: the bar finds that out by itself.
  CaptureStdout out;
  ProgressBar bar(29, 43, true);
  bar.InitBar("T");
  bar.Redraw(10);
  bar.Finish();
  EXPECT_EQ(out.Take(), "T 0%\nT 10%\n");
}

}  // namespace
}  // namespace progress_bar_test
