// The control tool's command line: any words must be accepted, refused or
// answered with help, never crash the parser (the checks live with the
// parser's own test support).
#include "fuzz/fuzz_target.h"

#include "admin_tools/console_plugin/testing/arg_parser_fuzz.h"

namespace fuzz::command_line {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  return console_testing::FuzzArgParser(data, size);
}

}  // namespace fuzz::command_line
