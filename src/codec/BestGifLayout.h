#pragma once
// The best GIF writer's second stage: placing the reduced frames in order. Each frame becomes
// the rectangle that differs from what is on the screen before it, with the disposal that makes
// the frames a viewer sees exactly the reduced frames; unchanged pixels inside the rectangle are
// marked so that the encoding stage may leave them transparent; a frame that changes nothing
// adds its delay to the one before; delays in ms become hundredths with the rounding carried.
// Called in frame order from one thread.
#include "codec/BestGifPalette.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace framora {

// A pixel as a viewer sees it: 0 where it is transparent, else 0xFF000000 | RGB.
inline std::uint32_t ShownPixel(const Rgb& c) {
  return 0xFF000000u | (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b;
}

// A frame as it is written, apart from its compression.
struct PlacedFrame {
  Rect rect;
  int disposal = 1;
  int delay = 0;  // hundredths
  bool global = false;
  std::vector<Rgb> palette;  // its own table (when not global)
  std::optional<std::uint8_t> transparentIndex;  // of the table, or appended to its own
  // The rectangle's indices, and which of its pixels show what was there before (these may be
  // written as the transparent index instead; empty when there is no transparent index, or
  // when too few are unchanged to be worth trying and no lossy encoding may follow).
  std::vector<std::uint8_t> drawn, unchanged;
  bool fewUnchanged = false;  // too few to try leaving them out losslessly
  bool mostlyUnchanged = false;
  // The rectangle's source pixels (RGB), where a lossy encoding may follow: BestGifOptions
  // asks for less than full quality or a size.
  std::vector<std::uint8_t> source;
  // Where the source is and unchanged pixels are marked: what each pixel of the rectangle showed
  // before the frame (ShownPixel; 0 where nothing), so that a lossy encoding may leave pixels
  // see-through whose colour is still near enough.
  std::vector<std::uint32_t> before;
  // Later frames keep most of its pixels nearly as they are (FrameLayout::Lasts), so that below
  // full quality it is worth drawing closer to its source.
  bool lasting = false;
  // Its pixels lie mostly near the frame before's (KeptFrame::nearlyStill): a pan, a fade; and few
  // of them moved at all (KeptFrame::fewMoved): a slow pan.
  bool nearlyStill = false;
  bool fewMoved = false;
};

// What a kept frame needs of its own, made on any thread before AddKept: whether the clip's
// table serves its changed pixels and, if so, those pixels dithered onto it.
struct KeptReduction {
  bool serves = false;
  std::vector<std::uint8_t> indices;  // box-sized; pixels that did not change are left 0
};

class FrameLayout {
public:
  // `kept`: the frames the analysis kept, by index.
  FrameLayout(const FrameReducer& reducer, std::vector<KeptFrame> kept = {});
  // Whether frame `index` was kept by the analysis: AddKept then takes the place of reading,
  // reducing and adding it.
  bool Kept(int index) const;
  // Whether the first pass found frame `index` and the one after it (if any) each changing
  // three quarters of the canvas or more: later frames keep little of its pixels. Safe on
  // several threads.
  bool StandsAlone(int index) const;
  // Whether the first pass found the frame after `index` nearly still and frame `index` itself
  // not (or the first): what it draws is seen for longer than one frame.
  bool Lasts(int index) const;
  bool NearlyStill(int index) const;  // KeptFrame::nearlyStill
  // delayMs >= 20 keeps its value to the hundredth, with the error carried.
  void Add(const RgbaImage& frame, ReducedFrame reduced, int delayMs);
  // Safe on several threads at once.
  KeptReduction ReduceKept(int index) const;
  // `reduced`: ReduceKept(index), or null to make it here.
  void AddKept(int index, int delayMs, const KeptReduction* reduced = nullptr);
  // After the last frame.
  std::vector<PlacedFrame> Finish() &&;
  // The frames placed so far that no later frame changes (all but the last placed), each
  // handed over once; Finish() then returns the rest.
  std::vector<PlacedFrame> TakeFinished();

private:
  using Shown = std::uint32_t;  // a canvas pixel as shown (ShownPixel)
  std::size_t pixels() const;
  Rect canvas() const;
  void start();
  void add(const RgbaImage& frame, ReducedFrame reduced, int delayMs);
  void cut(PlacedFrame& f);
  void cutSource(PlacedFrame& f) const;
  void flushPending(const Rect& region, const Shown* shown);
  void place(const Rect& region, const std::vector<std::uint8_t>& regionIndices, bool onGlobal,
             std::vector<Rgb> palette, std::optional<std::uint8_t> transparentIndex, int delayMs);

  const FrameReducer& reducer_;
  BestGifOptions options_;
  std::vector<KeptFrame> kept_;
  std::vector<PlacedFrame> frames_;
  int index_ = -1;  // of the frame being added
  // The last frame added, on the whole canvas: its source, its indices and what it shows.
  bool started_ = false;
  std::vector<std::uint8_t> source_;
  std::vector<std::uint8_t> indices_;
  std::vector<Shown> target_;
  bool lastGlobal_ = false;
  // It waits as the pending frame until the next one chooses its disposal; `before_` is what is
  // shown before it is drawn.
  bool pending_ = false;
  PlacedFrame next_;
  int nextDelayMs_ = 0;
  std::vector<Shown> before_;
  std::vector<Shown> shown_;  // what the frame being placed shows in its region (reused)
  Rect nextSourceRect_;  // where the pending frame's source was taken
  long long elapsedMs_ = 0, writtenHundredths_ = 0;
};

} // namespace framora
