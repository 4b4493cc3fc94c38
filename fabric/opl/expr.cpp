/*
 * Hands out process-wide parameter numbers and builds parameter names from them.
 */
#include "fabric/opl/expr.h"

#include <atomic>

#include "fabric/text/number_conv.h"

namespace fabric {
namespace opl {
namespace detail {

namespace {
std::atomic<std::uint64_t> parameter_counter{0};
}

std::uint64_t next_parameter_number() {
  // fetch_add returns the old value, hence the + 1. Relaxed order is enough: numbers must be
  // unique, but they order no other memory.
  return parameter_counter.fetch_add(1, std::memory_order_relaxed) + 1;
}

std::string make_parameter_name(const char* name, std::uint64_t number) {
  return std::string(name) + "_" + text::ntos_h<char>(static_cast<unsigned long long>(number));
}

}  // namespace detail
}  // namespace opl
}  // namespace fabric
