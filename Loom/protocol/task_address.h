// The two identifiers that address a product task behind the business-logic
// service. The product's task ids are 32-bit: an id of 2^32 or more would
// reach another task once cut, so it is refused instead.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>

namespace Loom {
namespace protocol {

// `id` when it fits in 32 bits; otherwise std::out_of_range naming `what`
// ("task id", "runtime task id") and the number.
inline std::uint64_t CheckedTaskId(unsigned long long id, const char* what) {
  if (id > 0xFFFFFFFFULL)
    throw std::out_of_range(std::string("The ") + what + " " + std::to_string(id) +
                            " does not fit in 32 bits.");
  return id;
}

}  // namespace protocol
}  // namespace Loom
