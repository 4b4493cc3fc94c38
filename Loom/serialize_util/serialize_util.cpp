#include "Loom/serialize_util/serialize_util.h"

#include "common_files/exception.h"
#include "fabric/serialization/ini_container.h"
#include "fabric/serialization/ini_reader.h"

namespace Loom::SerializeUtil {

namespace fs = fabric::Serialization;

fs::ContainerPtr ContainerSelector<DataFormat::Ini>::Create() {
  return fs::IniFile::CreateContainer();
}

fs::ConstContainerPtr ContainerSelector<DataFormat::Ini>::Create(const std::string& text) {
  return fs::IniFile::CreateContainerWithMultilineSupport(text);
}

namespace detail {

BinaryBufferP GetBinary(const fs::Container& container) {
  auto buffer = std::make_shared<BinaryBuffer>();
  // Only a container holding an array slot that was never filled refuses;
  // an empty buffer in its place would pass for an empty structure.
  if (!container.GetBinary(*buffer, false))
    CF_THROW(CommonFiles::Exception, "Container has unfilled array elements");
  return buffer;
}

}  // namespace detail

}  // namespace Loom::SerializeUtil
