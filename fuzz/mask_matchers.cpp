// Fuzz target: scan masks as the settings carry them. The bytes up to the
// first NUL are the mask, the rest the text; both kinds of matcher are built
// (a refused mask is an expected outcome) and asked about the text.
#include "fuzz/fuzz_target.h"
#include <cstddef>
#include <cstdint>
#include <string>

#include "common_files/exception.h"
#include "include/vigil/regex_matcher.h"

namespace fuzz::mask_matchers {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const size_t split = bytes.find('\0');
  const std::string mask_bytes = bytes.substr(0, split);
  const std::string text_bytes = split == std::string::npos ? "" : bytes.substr(split + 1);
  const std::wstring mask(mask_bytes.begin(), mask_bytes.end());
  const std::wstring text(text_bytes.begin(), text_bytes.end());
  try {
    Vigil::MatcherFactory::CreateFileNameMatcher(mask)->Match(text);
    Vigil::MatcherFactory::CreateVirusNameMatcher(mask)->Match(text);
  } catch (const CommonFiles::Exception&) {
  }
  return 0;
}

}  // namespace fuzz::mask_matchers
