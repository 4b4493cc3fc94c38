// The libFuzzer entry of one target, chosen by HALVGARD_FUZZ_TARGET when the
// program is built (fuzz/CMakeLists.txt). A finding is reported on a line
// with "ERROR:", which a fork-mode campaign copies from its child's log into
// its own, and ends the process as a crash, whose input libFuzzer keeps.
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    return fuzz::HALVGARD_FUZZ_TARGET::FuzzOne(data, size);
  } catch (const fuzz::Finding& finding) {
    std::fprintf(stderr, "ERROR: finding: %s\n", finding.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "ERROR: unexpected exception: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "ERROR: unexpected exception of no standard type\n");
  }
  std::abort();
}
