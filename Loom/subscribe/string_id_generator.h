// Subscription identifiers.
#pragma once

#include <string>

namespace Loom::Subscribe {

struct StringIdGenerator {
  // The process id in lower-case hexadecimal (at least 4 digits) followed by
  // a number from random() (at least 8 digits): at least 12 characters.
  static std::string generate();
};

// True for an identifier that can name a storage folder: not empty, not "."
// or "..", no "/" and no NUL. Identifiers become folder names and a folder is
// emptied when its subscription is deleted, so nothing else is accepted.
bool IsValidSubscriptionId(const std::string& id);

}  // namespace Loom::Subscribe
