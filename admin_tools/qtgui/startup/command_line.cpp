#include "admin_tools/qtgui/startup/command_line.h"

namespace startup {

CommandLine parseCommandLine(const std::vector<std::string>& words) {
  CommandLine line;
  if (words.empty()) return line;
  if (words.front() != "--scan-file") {
    line.form = CommandLine::kUnrecognized;
    return line;
  }
  line.form = CommandLine::kScanFiles;
  line.files.assign(words.begin() + 1, words.end());
  return line;
}

}  // namespace startup
