// A one-line text progress bar on standard output for terminals that know
// the ANSI sequences ESC[<n>G (cursor to column n), ESC[K (erase to the end
// of the line), ESC[s and ESC[u (save and restore the cursor position).
//
// One frame: ESC[u, then width characters ("#" for the filled part,
// width * percent / 100 cut, "-" for the rest), then " [%3d%]".
// The bar never writes a line end.
#pragma once

#include <string>

class ProgressBar {
 public:
  // The commands that show a task's progress use column 29, width 43 and
  // allow moving back.
  ProgressBar(unsigned int column, unsigned int width, bool backwards);

  // Prints `title` as plain text, moves to the bar's column, erases the rest
  // of the line, saves the cursor and draws the empty bar. Call once.
  void InitBar(const std::string& title);

  // Moves the bar one percent per frame, 25 ms apart, to `percent` and
  // returns the percentage drawn. Without backwards, a lower value is ignored.
  // Throws application_error "Progress bar is not initialized" before
  // InitBar and "Invalid progress value" above 100; the bar stays as it was.
  unsigned int Redraw(unsigned int percent);

 private:
  void DrawImpl();

  unsigned int column_;
  unsigned int width_;
  unsigned int percent_ = 0;
  bool initialized_ = false;
  bool backwards_;
};
