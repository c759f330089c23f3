#pragma once
// The second GIF writer: smaller and better files than the classic build, from frames in true
// colour with alpha, in three stages, each returning what the next one takes:
//   1. Palette (codec/BestGifPalette.h). ClipAnalysis sees every frame once and gives the
//      clip's table, built from the colours that change from frame to frame, and the frames
//      that change little, kept. A FrameReducer reduces each frame (on any thread): on the
//      clip's table, or on a table of its own at a scene change, or with PaletteKind::Octree
//      exactly as the classic build reduces it; dithering that stays put (damped
//      Floyd–Steinberg, none where a pixel is close to an entry).
//   2. Layout (codec/BestGifLayout.h). FrameLayout takes the reduced frames in order and gives
//      the placed frames: on a shared table a pixel whose source did not change keeps the
//      previous frame's index; each frame is the rectangle that differs from what is on the
//      screen before it, with the disposal that makes what a viewer sees exactly the reduced
//      frames; a frame that changes nothing adds its delay to the one before; delays in ms
//      become hundredths with the rounding error carried.
//   3. Encoding (codec/BestGifEncoding.h). EncodePlacedFrame compresses each placed frame (on
//      any thread; below full quality with lossy LZW), AssembleBestGif writes the file.
#include "codec/BestGifEncoding.h"
#include "codec/BestGifLayout.h"
#include "codec/BestGifPalette.h"
