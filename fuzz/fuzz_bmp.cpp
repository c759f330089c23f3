// BMP reading.
#include "FuzzCommon.h"
#include "codec/BmpFile.h"
#include "codec/Error.h"

#include <cstddef>
#include <cstdint>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Decoded with the reduced pixel caps of FuzzCommon.h; CodecError is ignored, anything else
  // escapes and counts as a failure.
  try {
    (void)framora::DecodeBmp(data, size, framora::fuzz::limits());
  } catch (const framora::CodecError&) {
  }
  return 0;
}
