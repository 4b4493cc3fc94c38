// libFuzzer's entry point for the target.
#include <cstddef>
#include <cstdint>

int FuzzOne(const uint8_t* data, size_t size);

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return FuzzOne(data, size);
}
