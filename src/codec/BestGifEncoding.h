#pragma once
// The best GIF writer's last stage: each placed frame compressed (on any thread), then the file
// put together with the GIF block writers (codec/GifBlocks.h).
#include "codec/BestGifLayout.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

namespace framora {

// Compresses indices into LZW data sub-blocks as LzwEncode does (codec/LzwEncoder.h); a lossy
// coder takes its place here.
using ImageDataCoder = std::function<void(const std::uint8_t* pixels, std::size_t count, int minCodeSize,
                                          int colorLimit, std::vector<std::uint8_t>& out)>;

// The frame's blocks from its graphic control block to the end of its image data. Where some
// of its rectangle is unchanged, the variant with those pixels transparent is tried too and the
// smaller one kept. `clipTable` is the global table (ClipPalette::table).
std::vector<std::uint8_t> EncodePlacedFrame(const PlacedFrame& frame, const std::vector<Rgb>& clipTable,
                                            const ImageDataCoder& coder = {});

// The whole file: header, screen descriptor with the clip's table, the loop block when
// looping, the encoded frames in order, trailer.
std::vector<std::uint8_t> AssembleBestGif(const BestGifOptions& options, const std::vector<Rgb>& clipTable,
                                          const std::vector<std::vector<std::uint8_t>>& encodedFrames);

} // namespace framora
