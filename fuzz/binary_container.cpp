// The binary tree container's reader, fed any bytes as one container body.
// The byte form is canonical (entries in tag order, no names): a parsed tree
// writes bytes that parse into a tree writing the same bytes, whose size the
// container predicts, and no shorter prefix of which is a body.
#include <vector>

#include "fabric/serialization/binary_container.h"
#include "fuzz/fuzz_target.h"

namespace fuzz::binary_container {

using namespace fabric::Serialization;

int FuzzOne(const std::uint8_t* data, std::size_t size) {
  const auto first = StlDTree::CreateContainer(data, static_cast<unsigned>(size));
  if (!first) return 0;

  std::vector<unsigned char> written;
  Check(first->GetBinary(written, false), "a parsed tree renders");
  Check(written.size() == static_cast<const StlDTree::ContainerImpl&>(*first).GetBinarySize(),
        "GetBinarySize is the size GetBinary writes");

  const auto second = StlDTree::CreateContainer(written.data(), static_cast<unsigned>(written.size()));
  Check(second != nullptr, "written bytes parse");
  std::vector<unsigned char> again;
  Check(second->GetBinary(again, false), "the re-read tree renders");
  Check(again == written, "parse, write, parse gives the same tree");

  Check(!StlDTree::CreateContainer(written.data(), static_cast<unsigned>(written.size() - 1)),
        "a body cut short is refused");
  return 0;
}

}  // namespace fuzz::binary_container
