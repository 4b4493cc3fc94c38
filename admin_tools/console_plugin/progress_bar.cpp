/*
 * Walks a percentage one point at a time toward each requested value and reports it on standard
 * output. The constructor settles the output form once, and InitBar, Redraw and Finish branch on
 * it. InitBar saves the cursor position that later frames return to, so it must come first.
 */
#include "admin_tools/console_plugin/progress_bar.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "admin_tools/console_plugin/app_error.h"
#include "admin_tools/console_plugin/console_seams.h"

namespace {
// Makes a large change an animation rather than a jump.
constexpr std::chrono::milliseconds kFramePause(25);
// A plain line at every this many per cent.
constexpr unsigned int kPlainStep = 10;
}  // namespace

namespace console_detail {
// Read only when a bar is constructed with Detect; replacing it later leaves existing bars
// unchanged.
IsattyFunction g_isatty = &::isatty;
}  // namespace console_detail

ProgressBar::ProgressBar(unsigned int column, unsigned int width, bool backwards, Form form)
    : column_(column),
      width_(width),
      backwards_(backwards),
      plain_(form == Form::Plain ||
             (form == Form::Detect && console_detail::g_isatty(STDOUT_FILENO) != 1)) {}

void ProgressBar::InitBar(const std::string& title) {
  initialized_ = true;
  title_ = title;
  if (plain_) return PlainLine();
  std::fputs(title.c_str(), stdout);
  std::printf("\x1b[%dG\x1b[K\x1b[s", static_cast<int>(column_));
  DrawImpl();
}

unsigned int ProgressBar::Redraw(unsigned int percent) {
  if (!initialized_)
    throw application_error("Progress bar is not initialized", APP_ERROR_CONTEXT());
  if (percent > 100) throw application_error("Invalid progress value", APP_ERROR_CONTEXT());
  // The equal case must leave here, because the loop below steps before it compares.
  if (percent == percent_ || (percent < percent_ && !backwards_)) return percent_;
  const int step = percent > percent_ ? 1 : -1;
  do {
    percent_ += step;
    if (plain_) {
      // Turning back from 12 to 10 reaches 10 twice; last_line_ keeps the second from printing
      // again.
      if (percent_ % kPlainStep == 0 && static_cast<int>(percent_) != last_line_) PlainLine();
      // In a do-while, continue still evaluates the condition, so the loop ends at the target.
      continue;
    }
    DrawImpl();
    std::this_thread::sleep_for(kFramePause);
  } while (percent_ != percent);
  return percent_;
}

void ProgressBar::Finish() {
  if (plain_ && initialized_ && last_line_ != static_cast<int>(percent_)) PlainLine();
  std::fputc('\n', stdout);
  std::fflush(stdout);
}

void ProgressBar::DrawImpl() {
  std::fputs("\x1b[u", stdout);
  // With width 43, 99% gives 4257 / 100 = 42, so the last cell fills only at 100%.
  const unsigned int filled = width_ * percent_ / 100;
  for (unsigned int i = 0; i < width_; ++i) std::fputc(i < filled ? '#' : '-', stdout);
  std::printf(" [%3d%%]", static_cast<int>(percent_));
  std::fflush(stdout);
}

void ProgressBar::PlainLine() {
  if (last_line_ >= 0) std::fputc('\n', stdout);
  std::printf("%s %u%%", title_.c_str(), percent_);
  std::fflush(stdout);
  last_line_ = static_cast<int>(percent_);
}
