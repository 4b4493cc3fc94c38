/*
 * Decides which single command shape a command line means. Help is tried first, then every shape
 * is tested, and the number that fit settles the outcome: none prints usage hints, several print
 * the candidates, and one goes on to a check for leftover free arguments. The state lives in Impl,
 * which the accessors read after ParseCommandLine has set the result.
 */
#include "admin_tools/console_plugin/cmdline/arg_parser.h"

#include <iostream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "admin_tools/console_plugin/cmdline/detail/arg_parser_impl.h"
#include "admin_tools/console_plugin/cmdline/detail/shape_fit.h"
#include "admin_tools/console_plugin/cmdline/helper.h"

namespace po = boost::program_options;

ArgParser::ArgParser() : impl_(std::make_shared<Impl>()) {}

void ArgParser::ParseCommandLine(int argc, const char* const argv[]) {
  Impl& impl = *impl_;
  if (impl.result != NotParsed) throw std::runtime_error("Repited parsing");

  static const HelpHandler help(impl.modules);
  if (help.Handle(argc, argv)) {
    impl.result = HelpHandled;
    return;
  }

  for (const cmdline_detail::ShapeFit& shape : cmdline_detail::ShapeFits()) {
    if (!shape.MayFit(argc, argv)) continue;
    // The loop goes on after a fit, since a second one makes the line ambiguous. Only until the
    // first fit is the args map passed, so later shapes are tested without touching the values
    // already stored.
    if (shape.Fit(argc, argv, impl.matched.empty() ? &impl.args : nullptr)) {
      impl.matched.push_back(&shape.Desc());
    }
  }

  if (impl.matched.empty()) {
    // Show the usage of every shape whose main option an option of the line
    // begins to name.
    bool printed = false;
    for (const CommandDesc& desc : impl.modules) {
      const std::string name = desc.Name();
      for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument.empty() || argument[0] != '-') continue;
        // Strips one dash or two, then asks whether the shape's name starts with what is left. A
        // bare "-" or "--" leaves an empty text, which every name starts with, so all usages are
        // printed.
        argument.erase(0, argument.size() > 1 && argument[1] == '-' ? 2 : 1);
        if (name.compare(0, argument.size(), argument) != 0) continue;
        if (!printed) std::cout << "Invalid command line options. Usage:\n";
        std::cout << "  " << desc << '\n';
        printed = true;
        break;
      }
    }
    std::cout.flush();
    if (!printed) {
      std::cerr << "The specified command is not a correct application command. Run --help to "
                   "view the command list."
                << std::endl;
    }
    impl.result = Rejected;
    return;
  }

  if (impl.matched.size() > 1) {
    std::cerr << "Ambiguous command options. Could be interpreted as:" << std::endl;
    for (const CommandDesc* desc : impl.matched) std::cout << "  " << *desc << '\n';
    // Pushes the candidates out of the standard output buffer before the caller goes on.
    std::cout.flush();
    impl.result = Rejected;
    return;
  }

  // Free arguments that the one matching shape does not take.
  const CommandDesc::Type type = impl.matched.front()->GetType();
  std::vector<std::string> unexpected;
  // Names are legitimate only for a GetVar shape and assignments only for a SetVar shape; for
  // other types both kinds count as unexpected.
  if (type != CommandDesc::GetVar) {
    if (auto names = impl.args.find(kGetVar); names != impl.args.end()) {
      for (const std::string& name : names->second.as<GetVarList>()) unexpected.push_back(name);
    }
  }
  if (type != CommandDesc::SetVar) {
    if (auto assignments = impl.args.find(kSetVar); assignments != impl.args.end()) {
      for (const auto& [name, value] : assignments->second.as<SetVarList>()) {
        // Joined again from the split pair, so blanks trimmed around the "=" do not reappear in
        // the message.
        unexpected.push_back(name + "=" + value);
      }
    }
  }
  if (unexpected.empty()) {
    impl.result = Recognised;
    return;
  }
  impl.result = Rejected;
  std::cerr << (unexpected.size() == 1 ? "Error: unexpected option - '"
                                       : "Error: unexpected options - '")
            << unexpected.front() << "'";
  for (std::size_t i = 1; i < unexpected.size(); ++i) std::cerr << ", '" << unexpected[i] << "'";
  std::cerr << std::endl;
}

int ArgParser::ParseResult() const { return impl_->result; }

ArgParser::Selector ArgParser::ModuleSelector() const {
  // Goes by the match count, not the result: a line rejected for unexpected arguments still
  // reports its shape's module.
  return impl_->matched.size() == 1 ? impl_->matched.front()->Module() : NoModule;
}

const po::variables_map& ArgParser::Args() const { return impl_->args; }

const std::vector<CommandDesc>& ArgParser::Modules() const { return impl_->modules; }
