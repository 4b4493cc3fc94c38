#include "admin_tools/console_plugin/cmdline/arg_parser.h"

#include <iostream>
#include <optional>
#include <stdexcept>
#include <utility>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>
#include <boost/program_options/parsers.hpp>
#include <boost/program_options/positional_options.hpp>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/detail/arg_parser_impl.h"
#include "admin_tools/console_plugin/cmdline/helper.h"

namespace po = boost::program_options;

namespace {

// Carries the free arguments of SetVar and GetVar shapes while a line is parsed.
constexpr const char* kFreeArguments = "fake_positional_option_name";
// Width of the options descriptions built per shape.
constexpr unsigned kLineLength = 80;

// Makes every token after the hungry option (written in its long form) one
// more value of that option, whatever it looks like.
//
// The library asks this parser about every token before parsing it, and once
// more about the token that it takes as the option's first value, to see
// whether that token looks like an option of its own (it then compares the
// raw token with the option names, abbreviations included, so that a file
// named "a" would pass for "--action"). That second question is answered
// "no", which leaves the first value to the library.
//
// The library turns an answer with an empty value into the option without a
// value, which then lacks its value: an empty token is answered as
// kEmptyValue instead, which Fit turns back into the empty text. No token can
// be kEmptyValue: a command-line argument never holds a NUL character.
const std::string kEmptyValue(1, '\0');

class HungryParser {
 public:
  explicit HungryParser(const std::string& long_name)
      : name_(long_name), option_("--" + long_name) {}

  std::pair<std::string, std::string> operator()(const std::string& token) {
    switch (state_) {
      case State::Waiting:
        // The option itself is parsed as usual.
        if (token == option_) state_ = State::FirstValue;
        return {};
      case State::FirstValue:
        state_ = State::Consumed;
        return {};
      case State::Consumed:
        break;
    }
    return {name_, token.empty() ? kEmptyValue : token};
  }

 private:
  enum class State { Waiting, FirstValue, Consumed };

  std::string name_;
  std::string option_;
  State state_ = State::Waiting;
};

// Splits the free arguments into names ("get-var") and assignments
// ("set-var"); a malformed assignment is reported and dropped.
void parse_var_option(po::variables_map& args) {
  auto free = args.find(kFreeArguments);
  if (free == args.end()) return;

  ArgParser::GetVarList names;
  ArgParser::SetVarList assignments;
  for (const std::string& argument : free->second.as<std::vector<std::string>>()) {
    if (argument.empty()) continue;
    const std::string::size_type equals = argument.find('=');
    if (equals == std::string::npos) {
      names.push_back(argument);
      continue;
    }
    std::string name = boost::algorithm::trim_copy(argument.substr(0, equals));
    std::string value = boost::algorithm::trim_copy(argument.substr(equals + 1));
    if (name.empty() || value.empty()) {
      std::cerr << boost::format("Warning: invalid command line option format '%1%'.") % argument
                << std::endl;
      continue;
    }
    assignments.emplace_back(std::move(name), std::move(value));
  }
  args.erase(free);

  if (!names.empty()) args.insert({ArgParser::kGetVar, po::variable_value(names, false)});
  if (!assignments.empty()) {
    args.insert({ArgParser::kSetVar, po::variable_value(assignments, false)});
  }
}

// Tries `desc` against the whole line; true when it fits. When it fits and
// `values` is given, stores the line's values into it.
bool Fit(const CommandDesc& desc, int argc, const char* const argv[], po::variables_map* values) {
  po::options_description options("Options", kLineLength);
  if (CmdlineOptions::Entry prefix = selector_prefix(desc.Module())) options.add(prefix);
  options.add(CmdlineOptions::Instance()[Opt::Debug]);
  options.add(desc.Options());

  const bool free_arguments = desc.GetType() != CommandDesc::Plain;
  po::positional_options_description positional;
  if (free_arguments) {
    options.add_options()(kFreeArguments, po::value<std::vector<std::string>>(),
                          "positional option");
    positional.add(kFreeArguments, -1);
  }

  po::command_line_parser parser(argc, argv);
  parser.options(options).allow_unregistered();
  if (free_arguments) parser.positional(positional);
  if (!desc.Hungry().empty()) parser.extra_parser(HungryParser(desc.Hungry()));

  std::optional<po::parsed_options> parsed;
  try {
    parsed.emplace(parser.run());
  } catch (const po::invalid_command_line_syntax&) {
    return false;
  }
  for (po::option& option : parsed->options) {
    if (desc.Hungry().empty() || option.string_key != desc.Hungry()) continue;
    for (std::string& value : option.value)
      if (value == kEmptyValue) value.clear();
    for (std::string& token : option.original_tokens)
      if (token == kEmptyValue) token.clear();
  }

  const auto unrecognised = po::collect_unrecognized(
      parsed->options, free_arguments ? po::exclude_positional : po::include_positional);
  if (!unrecognised.empty()) return false;

  const std::string main_option = desc.Name();
  bool named = false;
  for (const po::option& option : parsed->options) {
    if (!option.unregistered && option.string_key == main_option) named = true;
  }
  if (!named) return false;

  if (values != nullptr) {
    // The parsed options refer to `options`, which lives only here.
    po::store(*parsed, *values);
    po::notify(*values);
    parse_var_option(*values);
  }
  return true;
}

}  // namespace

ArgParser::ArgParser() : impl_(std::make_shared<Impl>()) {}

void ArgParser::ParseCommandLine(int argc, const char* const argv[]) {
  Impl& impl = *impl_;
  if (impl.result != NotParsed) throw std::runtime_error("Repited parsing");

  {
    HelpHandler help(impl.modules);
    if (help.Handle(argc, argv)) {
      impl.result = HelpHandled;
      return;
    }
  }

  for (const CommandDesc& desc : impl.modules) {
    if (Fit(desc, argc, argv, impl.matched.empty() ? &impl.args : nullptr)) {
      impl.matched.push_back(&desc);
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
    std::cout.flush();
    impl.result = Rejected;
    return;
  }

  // Free arguments that the one matching shape does not take.
  const CommandDesc::Type type = impl.matched.front()->GetType();
  std::vector<std::string> unexpected;
  if (type != CommandDesc::GetVar) {
    if (auto names = impl.args.find(kGetVar); names != impl.args.end()) {
      for (const std::string& name : names->second.as<GetVarList>()) unexpected.push_back(name);
    }
  }
  if (type != CommandDesc::SetVar) {
    if (auto assignments = impl.args.find(kSetVar); assignments != impl.args.end()) {
      for (const auto& [name, value] : assignments->second.as<SetVarList>()) {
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
  return impl_->matched.size() == 1 ? impl_->matched.front()->Module() : NoModule;
}

const po::variables_map& ArgParser::Args() const { return impl_->args; }

const std::vector<CommandDesc>& ArgParser::Modules() const { return impl_->modules; }
