// The control tool's command-line parser.
//
// A line is accepted only when exactly one command shape of the module list
// (command_modules.cpp) fits it. Help requests are answered first
// (helper.h). The parser prints its own diagnostics: usage lines on standard
// output, everything else on standard error.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include <boost/program_options/variables_map.hpp>

class CommandDesc;

class ArgParser {
 public:
  // The component of a command shape.
  enum Selector {
    NoModule,          // no single command recognised; no prefix given (help)
    TaskAndSettings,   // prefix --task-and-settings, -T
    QuarantineBackup,  // prefix --quarantine-backup, -Q
    Statistics,        // prefix --statistics, -S
    EventLog,          // prefix --event-log, -E
    General,           // no prefix accepted
  };

  // Values of ParseResult().
  enum Result {
    NotParsed = 0,
    HelpHandled = 1,  // help printed, or the empty command line reported
    Recognised = 2,   // exactly one command shape fits
    Rejected = 3,     // diagnostics printed
  };

  // Free arguments that the parser leaves in Args(): "get-var" holds the
  // names ("section.name"), "set-var" the assignments ("section.name=value"
  // split at the first "=" and trimmed), each in command-line order.
  using GetVarList = std::vector<std::string>;
  using SetVarList = std::vector<std::pair<std::string, std::string>>;
  static constexpr const char* kGetVar = "get-var";
  static constexpr const char* kSetVar = "set-var";

  // Builds the module list.
  ArgParser();

  // Parses once; a second call throws std::runtime_error "Repited parsing".
  // Errors of the option library other than a syntax error of a line that a
  // shape cannot take leave at once (an option given twice, an abbreviation
  // that fits several options, ...), as does the application_error of a help
  // line with several component prefixes.
  void ParseCommandLine(int argc, const char* const argv[]);

  int ParseResult() const;
  // The selector of the matched shape when exactly one shape matched, else NoModule.
  Selector ModuleSelector() const;
  // The values of the first shape that fitted, with "get-var" and "set-var".
  const boost::program_options::variables_map& Args() const;

  // The module list, in test order.
  const std::vector<CommandDesc>& Modules() const;

  struct Impl;

 private:
  std::shared_ptr<Impl> impl_;
};
