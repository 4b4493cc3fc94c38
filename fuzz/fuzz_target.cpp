/*
 * Sets the process locale once, remembering a failure so every call throws Finding.
 */
#include "fuzz/fuzz_target.h"

#include <clocale>

namespace fuzz {

void UseUtf8Locale() {
  static const bool done = std::setlocale(LC_ALL, "C.UTF-8") != nullptr;
  Check(done, "the C.UTF-8 locale is available");
}

}  // namespace fuzz
