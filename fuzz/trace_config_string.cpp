// Fuzz target: the trace configuration string, as the recogniser reads it
// (narrow and wide text alike) and as the configurator builds from it.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "fabric/error/error.h"
#include "spoor/config_string_trace_configurator.h"
#include "spoor/trace_config_parser.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::trace_config_string {
namespace {

template <class Ch>
bool Inside(const typename spoor::parser::configure<Ch>::view& view, const Ch* first,
            const Ch* last) {
  if (view.begin() == nullptr) return view.size() == 0;
  return view.begin() >= first && view.end() <= last;
}

// The parse of `text`; aborts when a view leaves the text or the result
// contradicts itself.
template <class Ch>
bool Parse(const std::basic_string<Ch>& text, spoor::parser::configure<Ch>& config) {
  const Ch* first = text.data();
  const Ch* last = first + text.size();
  const spoor::parser::parse_info<Ch> result = spoor::parser::parse(first, last, config);
  if (result.stop < first || result.stop > last) std::abort();
  if (!result.success) return false;
  if (result.stop != last) std::abort();
  for (const auto* view : {&config.sub_system, &config.level, &config.sink_argument, &config.roll,
                           &config.layout, &config.logging, &config.connections,
                           &config.concurrency})
    if (!Inside<Ch>(*view, first, last)) std::abort();
  return true;
}

}  // namespace
}  // namespace fuzz::trace_config_string

namespace fuzz::trace_config_string {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string narrow(reinterpret_cast<const char*>(data), size);
  const std::wstring wide(narrow.begin(), narrow.end());
  spoor::parser::configure<char> narrow_config;
  spoor::parser::configure<wchar_t> wide_config;
  const bool narrow_ok = Parse(narrow, narrow_config);
  // Every byte widens to one character; only bytes above 127 may be read
  // differently as blanks by the two widths.
  bool ascii = true;
  for (unsigned char c : narrow) ascii = ascii && c < 128;
  if (ascii && narrow_ok != Parse(wide, wide_config)) std::abort();

  // Building the configurator opens no file (files start with their first
  // line) and must fail only in its documented ways.
  try {
    spoor::ConfigStringTraceConfigurator configurator(narrow, "fuzz", 1);
    configurator.CreateSubSystemSink("fuzz");
  } catch (const std::runtime_error&) {
  } catch (const std::invalid_argument&) {
  } catch (const fabric::Error&) {
  }
  return 0;
}

}  // namespace fuzz::trace_config_string
