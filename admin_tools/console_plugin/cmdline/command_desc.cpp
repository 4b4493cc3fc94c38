#include "admin_tools/console_plugin/cmdline/command_desc.h"

#include <stdexcept>

namespace po = boost::program_options;

namespace {
// Width of the options descriptions' help text.
constexpr unsigned kLineLength = 80;
}  // namespace

CommandDesc::CommandDesc(ArgParser::Selector selector)
    : selector_(selector), options_(std::make_shared<po::options_description>(kLineLength)) {}

CommandDesc& CommandDesc::Add(const boost::shared_ptr<po::option_description>& option,
                              const Props& props) {
  options_->add(option);
  props_[option->long_name()] = props;
  return *this;
}

CommandDesc& CommandDesc::SetType(Type type) {
  type_ = type;
  return *this;
}

CommandDesc& CommandDesc::SetHungry(const std::string& long_name) {
  hungry_ = long_name;
  return *this;
}

std::string CommandDesc::Name() const { return options_->options().front()->long_name(); }

void CommandDesc::Print(std::ostream& out) const {
  out << "halvgard-control";
  if (const char* letter = selector_letter(selector_)) out << " [-" << letter << "]";
  for (const auto& option : options_->options()) {
    auto props = props_.find(option->long_name());
    const bool optional = props == props_.end() || !props->second.Mandatory();
    out << ' ' << (optional ? "[" : "") << "--" << option->long_name();
    const std::string value_name = option->semantic()->name();
    if (!value_name.empty()) out << ' ' << value_name;
    if (optional) out << ']';
  }
}

std::ostream& operator<<(std::ostream& out, const CommandDesc& desc) {
  desc.Print(out);
  return out;
}

const char* selector_letter(ArgParser::Selector selector) {
  switch (selector) {
    case ArgParser::TaskAndSettings:
      return "T";
    case ArgParser::QuarantineBackup:
      return "Q";
    case ArgParser::Statistics:
      return "S";
    case ArgParser::EventLog:
      return "E";
    case ArgParser::General:
      return nullptr;
    case ArgParser::NoModule:
      break;
  }
  throw std::runtime_error("Unknown selector");
}

CmdlineOptions::Entry selector_prefix(ArgParser::Selector selector) {
  const CmdlineOptions& table = CmdlineOptions::Instance();
  switch (selector) {
    case ArgParser::TaskAndSettings:
      return table[Opt::TaskAndSettings];
    case ArgParser::QuarantineBackup:
      return table[Opt::QuarantineBackup];
    case ArgParser::Statistics:
      return table[Opt::Statistics];
    case ArgParser::EventLog:
      return table[Opt::EventLog];
    case ArgParser::General:
      return CmdlineOptions::Entry();
    case ArgParser::NoModule:
      break;
  }
  throw std::runtime_error("Unknown module selector");
}
