// The GIF model reader, then every frame's raster image as the splitter takes it.
#include "FuzzCommon.h"
#include "codec/GIFImage.h"
#include "codec/GifModelReader.h"

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  framora::GIFImage image;
  // Caps are set before loading so the reader applies them.
  image.limits = framora::fuzz::limits();
  int warnings = 0;
  // Counts warnings without acting on them.
  image.OnWarning = [&](framora::Severity, const framora::CodecError&) { ++warnings; };
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    image.LoadFromStream(in);
  } catch (const framora::CodecError&) {
  }
  // Runs even after a failed load, so whatever frames the model holds then are converted too.
  for (int i = 0; i < image.Images().Count(); ++i) {
    // Each frame is tried on its own, so one bad frame does not stop the rest.
    try {
      (void)framora::FrameToBitmap(image.Images().Frames(i));
    } catch (const framora::CodecError&) {
    }
  }
  return 0;
}
