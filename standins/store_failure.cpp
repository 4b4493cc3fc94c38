/*
 * Turns a failed write into words by the exception's dynamic type, using the description it
 * carries or, when it has none to offer, its plain what().
 */
#include "standins/store_failure.h"

#include "common_files/exception.h"
#include "fabric/error/error.h"

namespace Standins {

std::string FailureText(const std::string& path, const std::exception& failure) {
  std::string reason;
  if (const auto* common = dynamic_cast<const CommonFiles::Exception*>(&failure))
    reason = common->Description();
  else if (const auto* base = dynamic_cast<const fabric::Error*>(&failure);
           base && base->Context())
    reason = base->Context()->Description();
  else
    return failure.what();
  // A matched exception can still carry an empty description.
  if (reason.empty()) reason = "the file could not be written";
  return path + ": " + reason;
}

std::string TraceText(const std::exception& failure) { return failure.what(); }

}  // namespace Standins
