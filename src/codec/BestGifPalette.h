#pragma once
// The best GIF writer's first stage: the analysis of the clip and the reduction of each frame.
// ClipAnalysis sees every frame once (the best palette's first pass) and yields the clip's
// palette and the frames it kept; a FrameReducer made from that palette reduces any frame, on
// any thread, to a ReducedFrame for the layout stage (codec/BestGifLayout.h).
#include "codec/Bitmap.h"
#include "codec/Ditherer.h"
#include "codec/PaletteBuilder.h"
#include "codec/Rect.h"
#include "codec/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>
#include <vector>

namespace framora {

enum class PaletteKind { Octree, Best };

// The quality that keeps every index the reduction chose (lossless); below it the encoding may
// write other colours of the table where that saves more bits than the error it adds is worth.
constexpr int kLosslessQuality = 100;

struct BestGifOptions {
  int width = 0, height = 0;  // the canvas; every frame comes at this size
  bool loop = true;
  int loopCount = 0;  // with loop: the loop block's count, 0 forever
  PaletteKind palette = PaletteKind::Best;
  bool shrink = true;
  int quality = kLosslessQuality;  // of the encoding (codec/BestGifEncoding.h)
  std::uint64_t maxBytes = 0;   // > 0: the highest quality up to `quality` whose file fits
};

// The clip's global table, from the analysis; empty for PaletteKind::Octree.
struct ClipPalette {
  std::vector<Rgb> table;    // as written: entry 0 reserved for transparency when `transparent` is set
  std::vector<Rgb> entries;  // its colours without the reserved entry
  std::optional<std::uint8_t> transparent;
  double baselineError = 0;  // the clip's error per pixel under the table
};

// A frame of the first pass that changed little, kept as the pixels that changed so that it
// need not be read again.
struct KeptFrame {
  bool kept = false;
  bool mostlyNew = false;  // the first frame, or one that changed three quarters of the canvas or more
  // Below full quality or under a size: one whose pixels lie mostly near those of the frame before,
  // and one of those where few pixels moved at all.
  bool nearlyStill = false;
  bool fewMoved = false;
  Rect box;                                                     // around the changed pixels
  std::vector<std::pair<std::uint32_t, std::uint32_t>> runs;   // changed pixels: first, count
  std::vector<std::uint8_t> rgba;                               // their source, run after run
};

struct ClipAnalysisResult {
  ClipPalette palette;
  std::vector<KeptFrame> kept;  // one per frame analysed
};

class ColourCounter;

class ClipAnalysis {
public:
  // threads > 1: the clip's colours are counted on a thread of their own, in the order they come.
  explicit ClipAnalysis(const BestGifOptions& options, int threads = 1);
  ~ClipAnalysis();
  ClipAnalysis(ClipAnalysis&&) = delete;  // the counting thread holds on to the histogram
  bool Add(const RgbaImage& frame);  // true when the frame is kept
  ClipAnalysisResult Finish() &&;

private:
  BestGifOptions options_;
  ColorHistogram histogram_;
  std::unique_ptr<ColourCounter> counter_;
  std::vector<std::uint8_t> previous_;  // the source of the frame analysed last
  bool anyClear_ = false;              // some frame has transparent pixels
  std::vector<KeptFrame> kept_;
  std::size_t keptBytes_ = 0;
};

// A frame reduced to a palette, independent of the other frames.
struct ReducedFrame {
  bool global = false;                // on the clip's table (else its own `palette`)
  std::vector<Rgb> palette;           // its own table
  std::vector<std::uint8_t> indices;  // one per canvas pixel
  std::optional<std::uint8_t> transparentIndex;  // the entry that stands for a transparent pixel
};

class FrameReducer {
public:
  FrameReducer(const BestGifOptions& options, ClipPalette palette);
  const BestGifOptions& Options() const { return options_; }
  const ClipPalette& Palette() const { return palette_; }

  // Safe on several threads at once.
  // `standsAlone`: later frames keep little of this one's pixels (FrameLayout::StandsAlone), so that
  // below full quality it may take a table of its own wherever that is nearer.
  ReducedFrame Reduce(const RgbaImage& frame, bool standsAlone = false) const;
  // Whether the clip's table serves colours of this histogram (anyClear: some are transparent)
  // about as well as it serves the clip.
  bool GlobalServes(const ColorHistogram& histogram, bool anyClear) const;
  // Dithers the rectangle of RGBA pixels `rgba` (rows of `width` pixels) onto the clip's
  // table; pixels marked in `keep` (rectangle-sized) pass no error on and take their index in
  // `previous` (like `rgba`), or are left alone where it is null. `out` is rectangle-sized.
  void DitherOnGlobal(const std::uint8_t* rgba, int width, const Rect& rect, const std::uint8_t* keep,
                      const std::uint8_t* previous, std::uint8_t* out) const;

private:
  // Searches in the global table keep what they learn from frame to frame; one per thread at a time.
  double globalError(const ColorHistogram& histogram) const;  // per pixel
  double servedUpTo() const;  // the global error per pixel up to which the clip's table serves a frame
  std::unique_ptr<NearestColorFinder> takeFinder() const;
  void giveBack(std::unique_ptr<NearestColorFinder> finder) const;

  BestGifOptions options_;
  ClipPalette palette_;
  mutable std::mutex findersMutex_;
  mutable std::vector<std::unique_ptr<NearestColorFinder>> finders_;
};

} // namespace framora
