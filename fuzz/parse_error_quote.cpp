// The control tool's quote of the failing line of a settings file that did
// not parse (admin_tools/console_plugin/exception_mappers.h): any file bytes
// and any reported line. The first byte says how the line number is drawn:
// below 0xF0 it is that byte, otherwise the next 8 bytes; the rest is the
// file. The description never holds more than one quote, and wherever the
// failing line fits in a quote it says what the plain line-by-line reading
// (std::getline while the stream is not at its end) says.
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "admin_tools/console_plugin/exception_mappers.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::parse_error_quote {
namespace {

// The reading the description follows, for lines of any length.
std::string Plain(const std::string& bytes, unsigned long failing_line, bool& fits) {
  std::istringstream file(bytes);
  std::string line;
  for (unsigned long read = 0; !file.eof() && read < failing_line; ++read) std::getline(file, line);
  fits = line.size() <= kQuotedLineLimit;
  if (file.eof()) return "Data were finished prematurely";
  return "An error occurred at line #" + std::to_string(failing_line) + " (" + line + ").";
}

}  // namespace

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const std::uint8_t first = in.Byte();
  const unsigned long failing_line = first < 0xF0 ? first : in.Number<std::uint64_t>();
  const std::string bytes = in.Rest();

  std::istringstream file(bytes);
  const std::string description = FailingLineDescription(file, failing_line);
  Check(description.size() <= kQuotedLineLimit + 64, "the description outgrew one quote");
  bool fits = false;
  const std::string plain = Plain(bytes, failing_line, fits);
  if (fits) Check(description == plain, "the description differs: " + description);
  return 0;
}

}  // namespace fuzz::parse_error_quote
