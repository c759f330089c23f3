#include "libav/LibavPtr.h"
#include "production/Edits.h"

#include <stdexcept>

namespace framora {

namespace {

int swsFlags(Resampler r) {
  switch (r) {
  case Resampler::Lanczos3: return SWS_LANCZOS;  // 3 taps unless told otherwise
  case Resampler::Bicubic: return SWS_BICUBIC;
  case Resampler::Bilinear: return SWS_BILINEAR;
  case Resampler::Area: return SWS_AREA;
  case Resampler::Nearest: return SWS_POINT;
  }
  return SWS_LANCZOS;
}

} // namespace

// Each channel is scaled as a grey plane of its own: libswscale then never passes the colours
// through YUV, and alpha is scaled like the colours.
RgbaImage ResizePicture(const RgbaImage& in, int width, int height, Resampler resampler) {
  if (in.width == width && in.height == height) return in;
  RgbaImage out(width, height);
  if (in.width == 0 || in.height == 0 || width == 0 || height == 0) return out;
  std::unique_ptr<SwsContext, av::SwsFree> sws(sws_getContext(in.width, in.height, AV_PIX_FMT_GRAY8, width, height,
                                                              AV_PIX_FMT_GRAY8, swsFlags(resampler) | SWS_ACCURATE_RND,
                                                              nullptr, nullptr, nullptr));
  if (!sws) throw std::runtime_error("libswscale cannot resize this picture");
  // Full range both ways: grey planes are taken as they are.
  const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
  sws_setColorspaceDetails(sws.get(), table, 1, table, 1, 0, 1 << 16, 1 << 16);
  // Rows padded to 64 bytes and a spare row: libswscale's vector code reads and writes whole blocks.
  const int inStride = (in.width + 63) / 64 * 64, outStride = (width + 63) / 64 * 64;
  std::vector<std::uint8_t> src(std::size_t(inStride) * (in.height + 1)), dst(std::size_t(outStride) * (height + 1));
  // An opaque picture stays opaque: its alpha needs no scaling.
  bool opaque = true;
  for (std::size_t i = 3; i < in.pixels.size() && opaque; i += 4) opaque = in.pixels[i] == 255;
  if (opaque)
    for (std::size_t i = 3; i < out.pixels.size(); i += 4) out.pixels[i] = 255;
  for (int c = 0; c < (opaque ? 3 : 4); ++c) {
    for (int y = 0; y < in.height; ++y) {
      const std::uint8_t* from = in.at(0, y) + c;
      std::uint8_t* to = src.data() + std::size_t(y) * inStride;
      for (int x = 0; x < in.width; ++x) to[x] = from[4 * x];
    }
    const std::uint8_t* srcPlanes[4] = {src.data(), nullptr, nullptr, nullptr};
    const int srcStrides[4] = {inStride, 0, 0, 0};
    std::uint8_t* dstPlanes[4] = {dst.data(), nullptr, nullptr, nullptr};
    const int dstStrides[4] = {outStride, 0, 0, 0};
    sws_scale(sws.get(), srcPlanes, srcStrides, 0, in.height, dstPlanes, dstStrides);
    for (int y = 0; y < height; ++y) {
      const std::uint8_t* from = dst.data() + std::size_t(y) * outStride;
      std::uint8_t* to = out.at(0, y) + c;
      for (int x = 0; x < width; ++x) to[4 * x] = from[x];
    }
  }
  return out;
}

} // namespace framora
