#include "admin_tools/console_plugin/cmdline/detail/shape_fit.h"

#include <iostream>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <boost/algorithm/string/trim.hpp>
#include <boost/format.hpp>
#include <boost/program_options/parsers.hpp>

#include "admin_tools/console_plugin/cmdline/cmdline_options.h"
#include "admin_tools/console_plugin/cmdline/detail/arg_parser_impl.h"

namespace po = boost::program_options;

namespace {

// Carries the free arguments of SetVar and GetVar shapes while a line is parsed.
constexpr const char* kFreeArguments = "fake_positional_option_name";
// Its names, which an abbreviation of the line may match like any option's.
constexpr OptionNames kFreeArgumentNames(kFreeArguments);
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

}  // namespace

namespace cmdline_detail {

ShapeFit::ShapeFit(const CommandDesc& desc)
    : desc_(desc),
      prefix_(selector_prefix_entry(desc.Module())),
      free_arguments_(desc.GetType() != CommandDesc::Plain) {}

// The options the library looks up are the prefix, the debug switch, the
// shape's own and the free arguments' carrier (Parsers).
bool ShapeFit::Concerns(std::string_view name, bool approximate) const {
  constexpr auto no_match = po::option_description::no_match;
  if (desc_.Options().front().Match(name, approximate) != no_match) return true;
  int matches = 0;
  auto several = [&](po::option_description::match_result match) {
    return match != no_match && ++matches > 1;
  };
  if (prefix_ && several(CmdlineOptions::Names(*prefix_).Match(name, approximate))) return true;
  if (several(CmdlineOptions::Names(Opt::Debug).Match(name, approximate))) return true;
  for (const CommandDesc::Option& option : desc_.Options()) {
    if (several(option.Match(name, approximate))) return true;
  }
  return free_arguments_ && several(kFreeArgumentNames.Match(name, approximate));
}

const ShapeFit::Parsing& ShapeFit::Parsers() const {
  {
    CommonFiles::MutexLock lock(mutex_);
    if (parsing_) return *parsing_;
  }
  // Built unlocked (the table takes a lock of its own); a fit built
  // meanwhile by another thread wins.
  std::unique_ptr<Parsing> built(
      new Parsing{po::options_description("Options", kLineLength), {}});
  const CmdlineOptions& table = CmdlineOptions::Instance();
  if (prefix_) built->options.add(table[*prefix_]);
  built->options.add(table[Opt::Debug]);
  for (const CommandDesc::Option& option : desc_.Options()) {
    built->options.add(option.Description());
  }
  if (free_arguments_) {
    built->options.add_options()(kFreeArguments, po::value<std::vector<std::string>>(),
                                 "positional option");
    built->positional.add(kFreeArguments, -1);
  }
  CommonFiles::MutexLock lock(mutex_);
  if (!parsing_) parsing_ = std::move(built);
  return *parsing_;
}

bool ShapeFit::MayFit(int argc, const char* const argv[]) const {
  // The library's default style: "--name" and "--name=value" with names
  // guessed from their beginning, "-x" with letters that may stick together
  // ("-xy", "-xvalue"). Only those look-ups can name the main option (the
  // hungry option's later tokens follow its own "--name") or raise an error
  // before the line's values are stored.
  for (int i = 1; i < argc; ++i) {
    const std::string_view token = argv[i];
    if (token.size() >= 3 && token[0] == '-' && token[1] == '-') {
      const std::string_view::size_type equals = token.find('=');
      const std::string_view name =
          token.substr(2, equals == std::string_view::npos ? std::string_view::npos : equals - 2);
      if (Concerns(name, true)) return true;
    } else if (token.size() >= 2 && token[0] == '-' && token[1] != '-') {
      for (std::size_t at = 1; at < token.size(); ++at) {
        const char letter[] = {'-', token[at]};
        if (Concerns(std::string_view(letter, 2), false)) return true;
      }
    }
  }
  return false;
}

bool ShapeFit::Fit(int argc, const char* const argv[], po::variables_map* values) const {
  const Parsing& parsing = Parsers();
  po::command_line_parser parser(argc, argv);
  parser.options(parsing.options).allow_unregistered();
  if (free_arguments_) parser.positional(parsing.positional);
  if (!desc_.Hungry().empty()) parser.extra_parser(HungryParser(desc_.Hungry()));

  std::optional<po::parsed_options> parsed;
  try {
    parsed.emplace(parser.run());
  } catch (const po::invalid_command_line_syntax&) {
    return false;
  }
  for (po::option& option : parsed->options) {
    if (desc_.Hungry().empty() || option.string_key != desc_.Hungry()) continue;
    for (std::string& value : option.value)
      if (value == kEmptyValue) value.clear();
    for (std::string& token : option.original_tokens)
      if (token == kEmptyValue) token.clear();
  }

  const auto unrecognised = po::collect_unrecognized(
      parsed->options, free_arguments_ ? po::exclude_positional : po::include_positional);
  if (!unrecognised.empty()) return false;

  const std::string main_option = desc_.Name();
  bool named = false;
  for (const po::option& option : parsed->options) {
    if (!option.unregistered && option.string_key == main_option) named = true;
  }
  if (!named) return false;

  if (values != nullptr) {
    // The parsed options refer to the shape's descriptions, which live as
    // long as the process.
    po::store(*parsed, *values);
    po::notify(*values);
    parse_var_option(*values);
  }
  return true;
}

const std::deque<ShapeFit>& ShapeFits() {
  static const std::deque<ShapeFit> fits = [] {
    std::deque<ShapeFit> built;
    for (const CommandDesc& desc : ArgParser::Impl::Modules()) built.emplace_back(desc);
    return built;
  }();
  return fits;
}

}  // namespace cmdline_detail
