#include "admin_tools/console_plugin/progress_bar.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "admin_tools/console_plugin/app_error.h"

namespace {
// Makes a large change an animation rather than a jump.
constexpr std::chrono::milliseconds kFramePause(25);
}  // namespace

ProgressBar::ProgressBar(unsigned int column, unsigned int width, bool backwards)
    : column_(column), width_(width), backwards_(backwards) {}

void ProgressBar::InitBar(const std::string& title) {
  initialized_ = true;
  std::fputs(title.c_str(), stdout);
  std::printf("\x1b[%dG\x1b[K\x1b[s", static_cast<int>(column_));
  DrawImpl();
}

unsigned int ProgressBar::Redraw(unsigned int percent) {
  if (!initialized_)
    throw application_error("Progress bar is not initialized", APP_ERROR_CONTEXT());
  if (percent > 100) throw application_error("Invalid progress value", APP_ERROR_CONTEXT());
  if (percent == percent_ || (percent < percent_ && !backwards_)) return percent_;
  const int step = percent > percent_ ? 1 : -1;
  do {
    percent_ += step;
    DrawImpl();
    std::this_thread::sleep_for(kFramePause);
  } while (percent_ != percent);
  return percent_;
}

void ProgressBar::DrawImpl() {
  std::fputs("\x1b[u", stdout);
  const unsigned int filled = width_ * percent_ / 100;
  for (unsigned int i = 0; i < width_; ++i) std::fputc(i < filled ? '#' : '-', stdout);
  std::printf(" [%3d%%]", static_cast<int>(percent_));
  std::fflush(stdout);
}
