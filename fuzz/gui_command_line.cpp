// The desktop client's command line: words split at NUL bytes, as the
// kernel hands them over, after the program's name. Any words give one of
// the three forms (a refusal is a form, not an error), and a scan's line
// written back from its files reads as the same files. A set-id run's
// refusal of the toolkit's options is read from the same words.
#include <string>
#include <vector>

#include "admin_tools/qtgui/startup/command_line.h"
#include "admin_tools/qtgui/startup/set_id_run.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::gui_command_line {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words;
  std::string word;
  for (std::size_t i = 0; i < size; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (size != 0) words.push_back(word);

  const startup::CommandLine line = startup::parseCommandLine(words);
  bool toolkit = false;
  for (const std::string& w : words) toolkit = toolkit || !startup::toolkitOption(w).empty();
  Check(startup::refuseToolkitOptions(words).empty() ==
            (!toolkit || line.form == startup::CommandLine::kScanFiles),
        "a set-id run refuses exactly the toolkit's options, and no file name of a scan");
  Check((line.form == startup::CommandLine::kInteractive) == words.empty(),
        "only no words at all open the main window");
  if (line.form != startup::CommandLine::kScanFiles) {
    Check(line.files.empty(), "only a scan has files");
    return 0;
  }
  Check(line.files.size() + 1 == words.size(), "every word after the option is a file");
  std::vector<std::string> again = {"--scan-file"};
  again.insert(again.end(), line.files.begin(), line.files.end());
  const startup::CommandLine reread = startup::parseCommandLine(again);
  Check(reread.form == startup::CommandLine::kScanFiles && reread.files == line.files,
        "a scan's line written back reads as the same files");
  return 0;
}

}  // namespace fuzz::gui_command_line
