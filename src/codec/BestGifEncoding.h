#pragma once
// The best GIF writer's last stage: each placed frame compressed (on any thread), then the file
// put together with the GIF block writers (codec/GifBlocks.h).
#include "codec/BestGifLayout.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace framora {

// What the window and framora-cli use when no quality is given.
constexpr int kDefaultBestQuality = 100;
// The largest RGB distance a written pixel may have from its source (from the reduced colour
// where the frame holds no source) at `quality` (0..100); 0 at kLosslessQuality. A pixel may
// always keep the colour the reduction chose.
double LossyErrorBudget(int quality);

// The source colours a lossy encoding wrote with each entry of a table: their sum, how many,
// and how many of them the entry holds exactly.
struct TableFit {
  std::vector<std::array<double, 3>> sum;
  std::vector<std::uint64_t> count, exact;
};

// The table with each entry moved to the mean of the source colours written with it, which
// lowers the error at no cost in bits. Entries that hold many of their pixels exactly (drawn
// content) and the transparent one stay.
std::vector<Rgb> FittedTable(const std::vector<Rgb>& table, const TableFit& fit, std::optional<std::uint8_t> transparent);

// The frame's blocks from its graphic control block to the end of its image data. Where some
// of its rectangle is unchanged, the variant with those pixels transparent is tried too and the
// smaller one kept. `clipTable` is the global table (ClipPalette::table). Below full quality a
// table of the frame's own is fitted (FittedTable), and `written` (may be null) receives the
// index written at each pixel of the rectangle, for ShownColours.
std::vector<std::uint8_t> EncodePlacedFrame(const PlacedFrame& frame, const std::vector<Rgb>& clipTable,
                                            int quality = kLosslessQuality, std::vector<std::uint8_t>* written = nullptr);

// Whether the frame is best encoded in order, once the frames before it are shown
// (ShownColours::Add): a nearly still frame below full quality judges the pixels it may leave
// see-through against what is really shown, which the lossy coding of those frames changed.
bool EncodedInOrder(const PlacedFrame& frame, int quality);

// What a viewer sees, frame after frame, against the source of the frame that drew it: the fit
// of the global table (a pixel shown by an earlier frame counts too), and below full quality
// the check that what a see-through pixel shows is still within the budget. Empty fit while
// every frame keeps the reduction's colours: such a clip keeps its table.
class ShownColours {
public:
  ShownColours(int width, int height, const std::vector<Rgb>& clipTable, std::optional<std::uint8_t> transparent,
               int quality = kLosslessQuality);
  // In frame order: `frame` as EncodePlacedFrame encoded it at this quality into `bytes`,
  // writing `written` (empty: the frame adds nothing); or, with `bytes` empty (EncodedInOrder),
  // `frame` encoded here against what the frames before really show. A pixel the frame leaves
  // see-through shows a colour the coder chose against an earlier frame's source; where that is
  // no longer the reduced colour nor within the budget of this frame's source, the frame is
  // encoded again with such pixels drawn. Returns the frame's bytes.
  std::vector<std::uint8_t> Add(PlacedFrame frame, std::vector<std::uint8_t> bytes,
                                std::vector<std::uint8_t> written);
  TableFit Fit() const { return lossy_ ? fit_ : TableFit{}; }

private:
  // Adds (sign 1) or takes away (-1) canvas pixel c from what each entry shows now.
  void count(std::size_t c, int sign);
  void show(const PlacedFrame& frame, const std::vector<std::uint8_t>& written);
  // The unchanged pixels of the frame's rectangle whose shown colour has gone stale.
  std::vector<std::size_t> stale(const PlacedFrame& frame) const;

  int width_;
  const std::vector<Rgb>* table_;
  std::optional<std::uint8_t> transparent_;
  int quality_;
  double budget2_;
  std::vector<std::uint32_t> colour_;  // below full quality: per canvas pixel, as ShownPixel gives it
  std::vector<std::uint8_t> index_, source_;  // per canvas pixel; index_ the transparent one where no colour shows
  // What each entry shows now: the sum of its pixels' source colours, how many, how many exactly.
  std::vector<std::array<std::uint64_t, 3>> shownSum_;
  std::vector<std::uint64_t> shownCount_, shownExact_;
  TableFit fit_;
  bool lossy_ = false;
};

// What comes before the frames: header, screen descriptor with the clip's table, the loop
// block when looping.
std::vector<std::uint8_t> BestGifHead(const BestGifOptions& options, const std::vector<Rgb>& clipTable);

// The whole file: BestGifHead, the encoded frames in order, trailer.
std::vector<std::uint8_t> AssembleBestGif(const BestGifOptions& options, const std::vector<Rgb>& clipTable,
                                          const std::vector<std::vector<std::uint8_t>>& encodedFrames);

} // namespace framora
