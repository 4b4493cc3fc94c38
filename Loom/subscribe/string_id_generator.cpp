/*
 * Draws subscription identifiers from the process id and random(), and tells which strings can
 * name a folder; a clash is not detected here, so the caller must draw again.
 */
#include "Loom/subscribe/string_id_generator.h"

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>

namespace Loom::Subscribe {

std::string StringIdGenerator::generate() {
  const long number = ::random();
  char text[64];
  std::snprintf(text, sizeof text, "%04x%08x", static_cast<unsigned>(::getpid()),
                static_cast<unsigned>(number));
  return text;
}

bool IsValidSubscriptionId(const std::string& id) {
  return !id.empty() && id != "." && id != ".." && id.find('/') == std::string::npos &&
         id.find('\0') == std::string::npos;
}

}  // namespace Loom::Subscribe
