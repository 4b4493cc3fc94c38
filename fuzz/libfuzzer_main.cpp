// The libFuzzer entry of one target, chosen by HALVGARD_FUZZ_TARGET when the
// program is built (fuzz/CMakeLists.txt).
#include <cstdio>
#include <cstdlib>
#include <exception>

#include "fuzz/fuzz_target.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    return fuzz::HALVGARD_FUZZ_TARGET::FuzzOne(data, size);
  } catch (const fuzz::Finding& finding) {
    std::fprintf(stderr, "FINDING: %s\n", finding.what());
  } catch (const std::exception& e) {
    std::fprintf(stderr, "UNEXPECTED EXCEPTION: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "UNEXPECTED EXCEPTION of no standard type\n");
  }
  std::abort();
}
