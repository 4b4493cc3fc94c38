// The error of the object-store filter text: a text that does not parse, or
// a filter whose building failed (then the message is the failure's what()).
#pragma once

#include <string>
#include <vector>

#include "common_files/exception.h"

namespace Loom {
namespace OPL {

class ParseErrorException : public CommonFiles::Exception {
 public:
  ParseErrorException(const std::string& message, const char* function, const char* file,
                      int line, const std::vector<void*>& backtrace)
      : CommonFiles::Exception(message, function, file, line, backtrace) {}
};

}  // namespace OPL
}  // namespace Loom
