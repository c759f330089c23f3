#pragma once
// The best GIF writer's last stage: each placed frame compressed (on any thread), then the file
// put together with the GIF block writers (codec/GifBlocks.h).
#include "codec/BestGifLayout.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace framora {

// The quality that keeps every index the reduction chose (lossless); below it the encoding may
// write other colours of the table where that saves more bits than the error it adds is worth.
constexpr int kLosslessQuality = 100;
// What the window and framora-cli use when no quality is given.
constexpr int kDefaultBestQuality = 100;
// The largest RGB distance a written pixel may have from its source (from the reduced colour
// where the frame holds no source) at `quality` (0..100); 0 at kLosslessQuality. A pixel may
// always keep the colour the reduction chose.
double LossyErrorBudget(int quality);

// The frame's blocks from its graphic control block to the end of its image data. Where some
// of its rectangle is unchanged, the variant with those pixels transparent is tried too and the
// smaller one kept. `clipTable` is the global table (ClipPalette::table).
std::vector<std::uint8_t> EncodePlacedFrame(const PlacedFrame& frame, const std::vector<Rgb>& clipTable,
                                            int quality = kLosslessQuality);

// What comes before the frames: header, screen descriptor with the clip's table, the loop
// block when looping.
std::vector<std::uint8_t> BestGifHead(const BestGifOptions& options, const std::vector<Rgb>& clipTable);

// The whole file: BestGifHead, the encoded frames in order, trailer.
std::vector<std::uint8_t> AssembleBestGif(const BestGifOptions& options, const std::vector<Rgb>& clipTable,
                                          const std::vector<std::vector<std::uint8_t>>& encodedFrames);

} // namespace framora
