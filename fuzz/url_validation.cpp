// Fuzz target: the address check of update sources, on the bytes taken one
// by one as characters and on their multibyte decoding.
#include "fuzz/fuzz_target.h"
#include <cstddef>
#include <cstdint>
#include <string>

#include "common_files/conv.h"
#include "settings/pondix/settings/url_validation.h"

namespace fuzz::url_validation {

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  std::wstring wide(bytes.begin(), bytes.end());
  Vigil::Validation::ValidateUrl(wide);
  Vigil::Validation::ValidateUrl(CommonFiles::conv::ConvertStringW()(bytes));
  return 0;
}

}  // namespace fuzz::url_validation
