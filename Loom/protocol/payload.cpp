#include "Loom/protocol/payload.h"

#include <limits>

namespace Loom {
namespace protocol {

fabric::Serialization::ConstContainerPtr create_container(const unsigned char* first,
                                                          const unsigned char* last) {
  if (!first || last <= first) return nullptr;
  const auto size = static_cast<std::size_t>(last - first);
  if (size > std::numeric_limits<unsigned>::max()) return nullptr;
  return fabric::Serialization::StlDTree::CreateContainer(first, static_cast<unsigned>(size));
}

}  // namespace protocol
}  // namespace Loom
