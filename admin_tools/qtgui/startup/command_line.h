// halvgard-gui's command line, once the toolkit has taken its own options
// (-platform, -style, ...) out:
//
//   halvgard-gui                        the tray icon and the main window
//   halvgard-gui --scan-file FILE...    scans the files, shows the results
//   halvgard-gui --help                 writes the usage (kUsage), ends with 0
//
// Every word after "--scan-file" is a file name taken as it is: none at all,
// empty ones, ones that begin with "-" or repeat "--scan-file". Which of them
// name files is for the scan to find out (it leaves out and reports those
// that do not). Any other first word is refused: the client writes
// "Unrecognized command line options" and ends with exit status 1.
#pragma once

#include <string>
#include <vector>

namespace startup {

struct CommandLine {
  enum Form {
    kInteractive,   // no words
    kScanFiles,     // "--scan-file" and the files
    kHelp,          // "--help" alone
    kUnrecognized,  // anything else
  };
  Form form = kInteractive;
  // kScanFiles: the file names, in the order given.
  std::vector<std::string> files;
};

// The usage text "--help" writes to the standard output.
extern const char* const kUsage;

// `words`: the arguments without the program's name. Never throws for any
// words.
CommandLine parseCommandLine(const std::vector<std::string>& words);

}  // namespace startup
