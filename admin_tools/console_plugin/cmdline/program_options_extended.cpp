/*
 * Builds the value semantic that carries a display name, and the option entries for switches.
 */
#include "admin_tools/console_plugin/cmdline/program_options_extended.h"

#include <cassert>

namespace boost {
namespace program_options {

named_value::named_value(std::shared_ptr<const value_semantic> semantic, std::string display_name)
    : semantic_(std::move(semantic)), display_name_(std::move(display_name)) {
  assert(semantic_ && "Null value semantic");
}

option_description* create_option(const char* name, const std::string& description) {
  // Passing true makes the semantic take no tokens, so a word after the switch is not consumed as
  // its value.
  return new option_description(
      name, new named_value(std::shared_ptr<const value_semantic>(new untyped_value(true)), ""),
      description.c_str());
}

}  // namespace program_options
}  // namespace boost
