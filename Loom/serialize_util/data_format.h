// The text formats of settings and event files, and the byte buffer in which
// their text travels.
#pragma once

#include <memory>
#include <vector>

namespace Loom::SerializeUtil {

struct DataFormat {
  enum Type : int { Xml = 2, Ini = 3 };
};

using BinaryBuffer = std::vector<unsigned char>;
using BinaryBufferP = std::shared_ptr<BinaryBuffer>;

}  // namespace Loom::SerializeUtil
