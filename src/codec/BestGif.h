#pragma once
// The second GIF writer: smaller and better files than the classic build, from frames in true
// colour with alpha.
//   Palette: one global table built from the colours that change from frame to frame (a first
//     pass over the clip, Analyse), used by every frame it serves; a frame whose error under it
//     would jump (a scene change) gets its own table (PaletteBuilder). Or, with
//     PaletteKind::Octree, each frame reduced exactly as the classic build reduces it.
//   Dithering that stays put: serpentine Floyd–Steinberg with damped error, none where a pixel
//     is close to an entry, and on a shared table a pixel whose source did not change keeps the
//     previous frame's index.
//   Shrink: each frame is written as the rectangle that differs from what is on the screen
//     before it, unchanged pixels inside it transparent where that makes the data smaller, the
//     disposal of each frame chosen so that the frames seen are exactly the reduced frames; a
//     frame that changes nothing adds its delay to the one before.
//   Timing: delays in ms become hundredths with the rounding error carried.
// Reduce() is safe on several threads at once, and so is EncodeFrame() for distinct frames;
// everything else is called in frame order from one thread.
#include "codec/Bitmap.h"
#include "codec/RgbaImage.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace framora {

enum class PaletteKind { Octree, Best };

struct BestGifOptions {
  int width = 0, height = 0;  // the canvas; every frame comes at this size
  bool loop = true;
  int loopCount = 0;  // with loop: the loop block's count, 0 forever
  PaletteKind palette = PaletteKind::Best;
  bool shrink = true;
};

// A frame reduced to a palette, independent of the other frames.
struct ReducedFrame {
  bool global = false;              // on the global table (else its own `palette`)
  std::vector<Rgb> palette;         // its own table
  std::vector<std::uint8_t> indices;  // one per canvas pixel
  int transparentIndex = -1;        // the entry that stands for a transparent pixel
};

class BestGifWriter {
public:
  explicit BestGifWriter(const BestGifOptions& options);
  ~BestGifWriter();

  // Whether the frames are to be shown to Analyse first (the best palette's first pass).
  bool NeedsAnalysis() const;
  void Analyse(const RgbaImage& frame);
  void EndAnalysis();
  // Frames of the first pass that change little are kept (their changed pixels, within a
  // memory bound): AddKept then takes the place of reading, reducing and adding them again.
  bool Kept(int index) const;

  ReducedFrame Reduce(const RgbaImage& frame) const;
  // delayMs >= 20 keeps its value to the hundredth, with the error carried.
  void Add(const RgbaImage& frame, ReducedFrame reduced, int delayMs);
  void AddKept(int index, int delayMs);
  // After the last Add.
  void Finish();
  int FrameCount() const;
  void EncodeFrame(int index);
  // The whole file, once every frame is encoded (those that are not are encoded here).
  std::vector<std::uint8_t> Bytes();

private:
  struct State;
  std::unique_ptr<State> s_;
};

} // namespace framora
