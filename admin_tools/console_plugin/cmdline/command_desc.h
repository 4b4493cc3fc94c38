// One command shape: a form of command line that the control tool accepts.
//
// A shape names its component, its options (the first one added is its main
// option, the command), which of them its usage line shows as mandatory, the
// free arguments it takes ("section.name" or "section.name=value") and an
// optional hungry option that takes every later token as its value.
#pragma once

#include <map>
#include <memory>
#include <ostream>
#include <string>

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

  // Type Plain, no options, no hungry option.
  explicit CommandDesc(ArgParser::Selector selector);

  // Adds `option` and records `props` under its long name (replacing props
  // recorded before under that name).
  CommandDesc& Add(const boost::shared_ptr<boost::program_options::option_description>& option,
                   const Props& props = Props());
  CommandDesc& SetType(Type type);
  CommandDesc& SetHungry(const std::string& long_name);

  ArgParser::Selector Module() const { return selector_; }
  Type GetType() const { return type_; }
  // Copies share this description.
  const boost::program_options::options_description& Options() const { return *options_; }
  const std::string& Hungry() const { return hungry_; }
  // The long name of the main option.
  std::string Name() const;

  // Writes the usage line, without a line feed:
  // "halvgard-control [-T] --get-settings <task-id> [--file <file>] ...".
  void Print(std::ostream& out) const;

 private:
  ArgParser::Selector selector_;
  Type type_ = Plain;
  std::shared_ptr<boost::program_options::options_description> options_;
  std::map<std::string, Props> props_;
  std::string hungry_;
};

std::ostream& operator<<(std::ostream& out, const CommandDesc& desc);

// The usage letter of a component ("T", "Q", "S", "E"), null for General;
// std::runtime_error "Unknown selector" for NoModule.
const char* selector_letter(ArgParser::Selector selector);

// The prefix option of a component, empty for General; std::runtime_error
// "Unknown module selector" for NoModule.
CmdlineOptions::Entry selector_prefix(ArgParser::Selector selector);
