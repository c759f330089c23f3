// WebP and APNG chunk reading (framora-cli info).
#include "codec/AnimationInfo.h"
#include "codec/Error.h"

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Only CodecError is swallowed; any other exception escapes the harness, so the fuzzer records
  // it as a failure.
  try {
    (void)framora::ReadAnimationInfo(std::vector<std::uint8_t>(data, data + size));
  } catch (const framora::CodecError&) {
  }
  return 0;
}
