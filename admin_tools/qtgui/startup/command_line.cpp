/*
 * Chooses the form by the first word alone, except that help must also be the only word; the
 * remaining words are copied without a look at them.
 */
#include "admin_tools/qtgui/startup/command_line.h"

namespace startup {

const char* const kUsage =
    "Usage: halvgard-gui                     the tray icon and the main window\n"
    "       halvgard-gui --scan-file FILE... scan the files, show the results\n"
    "       halvgard-gui --help              this text\n";

CommandLine parseCommandLine(const std::vector<std::string>& words) {
  CommandLine line;
  if (words.empty()) return line;
  if (words.size() == 1 && words.front() == "--help") {
    line.form = CommandLine::kHelp;
    return line;
  }
  if (words.front() != "--scan-file") {
    line.form = CommandLine::kUnrecognized;
    return line;
  }
  line.form = CommandLine::kScanFiles;
  // With "--scan-file" alone the range is empty, and the form is still kScanFiles.
  line.files.assign(words.begin() + 1, words.end());
  return line;
}

}  // namespace startup
