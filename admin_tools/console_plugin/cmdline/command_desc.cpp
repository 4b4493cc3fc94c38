/*
 * Assembles command shapes, prints their usage lines and maps components to their letters and
 * prefix options. Add collects options in a list that copies of a shape share, and records the
 * mandatory flags in a list each copy owns, keyed by long name. Print joins the two again by that
 * name. Name lookups leave table entries unbuilt; Description and thus Print build them.
 */
#include "admin_tools/console_plugin/cmdline/command_desc.h"

#include <stdexcept>
#include <utility>

namespace po = boost::program_options;

// Both branches are lvalues of one type, so a reference comes back without a temporary. It refers
// either to the lasting table or to this Option, and in the second case is valid only as long as
// the Option.
const CmdlineOptions::Entry& CommandDesc::Option::Description() const {
  return entry_ ? CmdlineOptions::Instance()[*entry_] : description_;
}

std::string CommandDesc::Option::LongName() const {
  return entry_ ? std::string(CmdlineOptions::Names(*entry_).LongName())
                : description_->long_name();
}

po::option_description::match_result CommandDesc::Option::Match(std::string_view name,
                                                                bool approximate) const {
  if (entry_) return CmdlineOptions::Names(*entry_).Match(name, approximate);
  // The two false arguments keep the comparison of long and short names case-sensitive.
  return description_->match(std::string(name), approximate, false, false);
}

CommandDesc::CommandDesc(ArgParser::Selector selector)
    : selector_(selector), options_(std::make_shared<std::vector<Option>>()) {}

CommandDesc& CommandDesc::Add(const boost::shared_ptr<po::option_description>& option,
                              const Props& props) {
  return Add(Option(option), props);
}

CommandDesc& CommandDesc::Add(Opt entry, const Props& props) { return Add(Option(entry), props); }

CommandDesc& CommandDesc::Add(Option option, const Props& props) {
  // Taken before the option is moved into the list below, which may leave it empty.
  std::string name = option.LongName();
  // Flags belong to the long name, not to the single option: adding a name twice gives two options
  // but one record, and the last flag holds for both.
  if (Props* recorded = FindProps(name)) {
    *recorded = props;
  } else {
    props_.emplace_back(std::move(name), props);
  }
  options_->push_back(std::move(option));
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

const CommandDesc::Props* CommandDesc::FindProps(std::string_view long_name) const {
  // The pointer returned points into the vector, so it must not be kept across an Add that records
  // a new name.
  for (const auto& [name, props] : props_) {
    if (name == long_name) return &props;
  }
  return nullptr;
}

CommandDesc::Props* CommandDesc::FindProps(std::string_view long_name) {
  return const_cast<Props*>(std::as_const(*this).FindProps(long_name));
}

// Needs at least one added option; front() of an empty list is undefined.
std::string CommandDesc::Name() const { return options_->front().LongName(); }

void CommandDesc::Print(std::ostream& out) const {
  out << "halvgard-control";
  if (const char* letter = selector_letter(selector_)) out << " [-" << letter << "]";
  for (const Option& added : *options_) {
    const po::option_description& option = *added.Description();
    const Props* props = FindProps(option.long_name());
    // No record is found when the option was added through another copy of the shape.
    const bool optional = props == nullptr || !props->Mandatory();
    out << ' ' << (optional ? "[" : "") << "--" << option.long_name();
    const std::string value_name = option.semantic()->name();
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
  // Reached by NoModule and by any value without a case above.
  throw std::runtime_error("Unknown selector");
}

CmdlineOptions::Entry selector_prefix(ArgParser::Selector selector) {
  const std::optional<Opt> entry = selector_prefix_entry(selector);
  return entry ? CmdlineOptions::Instance()[*entry] : CmdlineOptions::Entry();
}

std::optional<Opt> selector_prefix_entry(ArgParser::Selector selector) {
  switch (selector) {
    case ArgParser::TaskAndSettings:
      return Opt::TaskAndSettings;
    case ArgParser::QuarantineBackup:
      return Opt::QuarantineBackup;
    case ArgParser::Statistics:
      return Opt::Statistics;
    case ArgParser::EventLog:
      return Opt::EventLog;
    case ArgParser::General:
      return std::nullopt;
    case ArgParser::NoModule:
      break;
  }
  throw std::runtime_error("Unknown module selector");
}
