// One command shape: a form of command line that the control tool accepts.
//
// A shape names its component, its options (the first one added is its main
// option, the command), which of them its usage line shows as mandatory, the
// free arguments it takes ("section.name" or "section.name=value") and an
// optional hungry option that takes every later token as its value.
//
// Options given by their place in the option table are built there only when
// something reads their descriptions (printing the usage line, parsing with
// the shape); names are read and matched without building anything.
#pragma once

#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <boost/program_options/options_description.hpp>
#include <boost/shared_ptr.hpp>

#include "admin_tools/console_plugin/cmdline/arg_parser.h"
#include "admin_tools/console_plugin/cmdline/cmdline_options.h"

class CommandDesc {
 public:
  enum Type {
    Plain,   // no free arguments
    SetVar,  // free arguments "section.name=value", delivered as "set-var"
    GetVar,  // free arguments "section.name", delivered as "get-var"
  };

  // Only the usage line reads the flag: the parser never checks that a
  // mandatory option is present.
  class Props {
   public:
    Props() : mandatory_(true) {}
    Props& SetMandatory(bool mandatory) {
      mandatory_ = mandatory;
      return *this;
    }
    bool Mandatory() const { return mandatory_; }

   private:
    bool mandatory_;
  };

  // One option of a shape: an entry of the option table, or a description
  // built by the caller.
  class Option {
   public:
    explicit Option(Opt entry) : entry_(entry) {}
    // `description` must not be null.
    explicit Option(CmdlineOptions::Entry description) : description_(std::move(description)) {}

    // The library's description; the table builds its entry on the first call.
    const CmdlineOptions::Entry& Description() const;
    std::string LongName() const;
    // What the library's match(name, approximate, false, false) of the
    // description says, without building a table entry.
    boost::program_options::option_description::match_result Match(std::string_view name,
                                                                   bool approximate) const;

   private:
    std::optional<Opt> entry_;
    CmdlineOptions::Entry description_;  // when not an entry of the table
  };

  // Type Plain, no options, no hungry option.
  explicit CommandDesc(ArgParser::Selector selector);

  // Adds `option` and records `props` under its long name (replacing props
  // recorded before under that name).
  CommandDesc& Add(const boost::shared_ptr<boost::program_options::option_description>& option,
                   const Props& props = Props());
  // Adds the table's `entry` likewise, without building it.
  CommandDesc& Add(Opt entry, const Props& props = Props());
  CommandDesc& SetType(Type type);
  CommandDesc& SetHungry(const std::string& long_name);

  ArgParser::Selector Module() const { return selector_; }
  Type GetType() const { return type_; }
  // The options in the order added, the main option first. Copies share them.
  const std::vector<Option>& Options() const { return *options_; }
  const std::string& Hungry() const { return hungry_; }
  // The long name of the main option.
  std::string Name() const;

  // Writes the usage line, without a line feed:
  // "halvgard-control [-T] --get-settings <task-id> [--file <file>] ...".
  void Print(std::ostream& out) const;

 private:
  CommandDesc& Add(Option option, const Props& props);
  // The props recorded under `long_name`, null when there are none.
  const Props* FindProps(std::string_view long_name) const;
  Props* FindProps(std::string_view long_name);

  ArgParser::Selector selector_;
  Type type_ = Plain;
  std::shared_ptr<std::vector<Option>> options_;
  // A shape has a handful of options: a list is quicker to fill than a map.
  std::vector<std::pair<std::string, Props>> props_;
  std::string hungry_;
};

std::ostream& operator<<(std::ostream& out, const CommandDesc& desc);

// The usage letter of a component ("T", "Q", "S", "E"), null for General;
// std::runtime_error "Unknown selector" for NoModule.
const char* selector_letter(ArgParser::Selector selector);

// The prefix option of a component, empty for General; std::runtime_error
// "Unknown module selector" for NoModule.
CmdlineOptions::Entry selector_prefix(ArgParser::Selector selector);
// Its entry in the option table, none for General; the same error.
std::optional<Opt> selector_prefix_entry(ArgParser::Selector selector);
