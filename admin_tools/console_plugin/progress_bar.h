// A one-line progress bar on standard output, in one of two forms.
//
// On a terminal that knows the ANSI sequences ESC[<n>G (cursor to column n),
// ESC[K (erase to the end of the line), ESC[s and ESC[u (save and restore
// the cursor position), the bar is redrawn in place. One frame: ESC[u, then
// width characters ("#" for the filled part, width * percent / 100 cut, "-"
// for the rest), then " [%3d%]"; frames are 25 ms apart.
//
// Into a file or a pipe it writes plain lines instead, no escapes and no
// pauses: "<title> <percent>%" at the start, at every multiple of ten the
// bar reaches, and for the percentage it ends at (Finish). Every line but
// the first begins with its line end, so the caller's last one ends it.
#pragma once

#include <string>

class ProgressBar {
 public:
  enum class Form { Detect, Terminal, Plain };

  // The commands that show a task's progress use column 29, width 43 and
  // allow moving back. Detect picks Terminal when standard output is a
  // terminal and Plain otherwise.
  ProgressBar(unsigned int column, unsigned int width, bool backwards, Form form = Form::Detect);

  // Prints `title` as plain text, moves to the bar's column, erases the rest
  // of the line, saves the cursor and draws the empty bar; in the plain form
  // writes the line of 0 %. Call once.
  void InitBar(const std::string& title);

  // Moves the bar one percent per frame to `percent` and returns the
  // percentage drawn. Without backwards, a lower value is ignored. Throws
  // application_error "Progress bar is not initialized" before InitBar and
  // "Invalid progress value" above 100; the bar stays as it was.
  unsigned int Redraw(unsigned int percent);

  // Ends the bar's line: in the plain form the percentage reached gets its
  // line first when it has none yet; then one line end, flushed. Writes only
  // the line end when the bar was never initialized.
  void Finish();

 private:
  void DrawImpl();
  void PlainLine();

  unsigned int column_;
  unsigned int width_;
  unsigned int percent_ = 0;
  bool initialized_ = false;
  bool backwards_;
  bool plain_;
  std::string title_;
  int last_line_ = -1;  // the percentage of the last plain line
};
