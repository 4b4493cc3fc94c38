// The supervisor's command line: words split at NUL bytes, the first being
// the program's name. Any words must start, ask for help or be refused,
// and help and refusals print the usage.
#include <sstream>
#include <string>
#include <vector>

#include "fuzz/fuzz_target.h"
#include "supervisor/src/supervisor/main/supervisor_entry.h"

namespace fuzz::sv_command_line {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  std::vector<std::string> words = {"halvgard-supervisor"};
  std::string word;
  for (std::size_t i = 0; i < size && words.size() < 64; ++i) {
    if (data[i] == 0) {
      words.push_back(word);
      word.clear();
    } else {
      word.push_back(static_cast<char>(data[i]));
    }
  }
  if (!word.empty()) words.push_back(word);
  std::vector<char*> argv;
  for (auto& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);
  std::ostringstream out;
  const auto line = Loom::Supervisor::ParseCommandLine(static_cast<int>(words.size()), argv.data(),
                                                       "/default", out, true);
  Check(line.action == Loom::Supervisor::CommandLine::kStart || !out.str().empty(),
        "help and refusals print the usage");
  return 0;
}

}  // namespace fuzz::sv_command_line
