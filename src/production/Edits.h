#pragma once
// Edits that shape an animation without touching its frame files: a plain value held by the
// working state (one undo step per change), saved in the project file, and applied by the
// build's frame source on its workers, before any encoder. They apply in one fixed order:
//   trim -> duplicates and frame rate -> reverse and yo-yo -> speed   (the timeline: EditTimeline)
//   crop -> rotate and flip -> resize -> caption                      (each picture: EditPicture)
// A default Edits changes nothing, and the build then runs exactly as without it.
#include "codec/Bitmap.h"
#include "codec/RgbaImage.h"
#include "platform/Language.h"

#include <QString>

#include <vector>

namespace framora {

enum class Resampler { Lanczos3, Bicubic, Bilinear, Area, Nearest };
enum class Flip { None, Horizontal, Vertical };
enum class CaptionPosition { Top, Bottom, Custom };

struct CropRect {
  int x = 0, y = 0, width = 0, height = 0;  // on the canvas (the logical screen before editing)
  bool isSet() const { return width != 0 || height != 0; }
  bool operator==(const CropRect&) const = default;
};

// To width x height; one of them 0 keeps the aspect; or to a percentage of the size (percent > 0,
// width and height then 0). All 0: no resize.
struct ResizeTo {
  int width = 0, height = 0;
  int percent = 0;
  Resampler resampler = Resampler::Lanczos3;
  bool isSet() const { return width != 0 || height != 0 || percent != 0; }
  bool operator==(const ResizeTo&) const = default;
};

struct Caption {
  QString text;                // empty: no caption
  QString font;                // family; empty: the system's sans serif
  int size = 32;               // pixel height of the font, 1..1000
  Rgb colour{255, 255, 255};
  int outlineWidth = 2;        // pixels, 0..100; 0: no outline
  Rgb outlineColour{0, 0, 0};
  CaptionPosition position = CaptionPosition::Bottom;  // top / bottom: centred, a margin of size/4
  int x = 0, y = 0;            // Custom: the text's top-left corner on the edited picture
  // Frames of the edited sequence it is drawn over, 1-based inclusive; 0: from the first / to the last.
  int firstFrame = 0, lastFrame = 0;
  bool isSet() const { return !text.isEmpty(); }
  bool operator==(const Caption&) const = default;
};

struct Edits {
  // Keep rows trimFirst..trimLast (1-based, inclusive); 0: from the first / to the last.
  int trimFirst = 0, trimLast = 0;
  // -1: keep duplicates. 0: drop a frame whose pixels equal those of the last frame kept (after
  // trim); T (1..255): drop it when no channel of any pixel differs by more than T. A dropped
  // frame's delay goes to the frame kept before it. Frames of different size never match.
  int dedupeThreshold = -1;
  // 0: any rate. N: at most N frames a second (1..1000); a dropped frame's delay goes to the
  // frame kept before it (see EditTimeline).
  int maxFps = 0;
  bool reverse = false;
  bool yoyo = false;     // forward, then back again without repeating the two end frames
  double speed = 1.0;    // 0.25..4: every delay divided by it, the rounding carried
  CropRect crop;
  int rotate = 0;        // clockwise degrees: 0, 90, 180, 270
  Flip flip = Flip::None;
  ResizeTo resize;
  Caption caption;

  bool operator==(const Edits&) const = default;
  bool changesTimeline() const {
    return trimFirst != 0 || trimLast != 0 || dedupeThreshold >= 0 || maxFps != 0 || reverse || yoyo || speed != 1.0;
  }
  bool changesPictures() const {
    return crop.isSet() || rotate != 0 || flip != Flip::None || resize.isSet() || caption.isSet();
  }
  bool isNone() const { return !changesTimeline() && !changesPictures(); }
};

// The values on their own: empty when they are fine, else one sentence naming the value
// (language 0 German, else English).
QString EditsError(const Edits& edits, Language language = Language::English);
// Also against the rows and the canvas they apply to: trim within `frames`, crop inside the
// canvas, an edited size of at least 1 x 1 and at most 65535 each way.
QString EditsErrorFor(const Edits& edits, int frames, int canvasWidth, int canvasHeight, Language language = Language::English);

// One frame of the edited sequence: which row (0-based) it shows, for how long.
struct TimelineFrame {
  int source = 0;
  int delayMs = 0;
  bool operator==(const TimelineFrame&) const = default;
};

// The rows trim keeps of `count`: first..last, 0-based inclusive (clamped to the rows).
struct RowRange {
  int first = 0, last = -1;
};
RowRange TrimmedRows(const Edits& edits, int count);

// Whether `frame` counts as a duplicate of `kept` for a dedupe threshold (0 exact, see Edits).
bool SameWithin(const RgbaImage& kept, const RgbaImage& frame, int threshold);

// The edited sequence of rows with delays in ms (delaysMs: one per row). duplicate (empty, or
// one per row) marks the rows the duplicate test drops; only rows of the trimmed range are read.
// Frame rate: a frame is kept when it is the one showing at a multiple of 1/N s (its times taken
// 1 ms early, as delays are rounded to the ms), so 30 fps at 15 keeps every other frame and a
// frame held long takes no more than its own place.
// Speed: the end time of each frame is the source's divided by the factor, rounded to the ms, so
// the total is exact.
std::vector<TimelineFrame> EditTimeline(const std::vector<int>& delaysMs, const Edits& edits,
                                        const std::vector<bool>& duplicate = {});

// The picture size after crop, rotate and resize of a canvas of width x height.
struct PictureSize {
  int width = 0, height = 0;
  bool operator==(const PictureSize&) const = default;
};
PictureSize EditedSize(const Edits& edits, int width, int height);

// One frame's picture edits in order: crop -> rotate and flip -> resize (libswscale) -> caption
// (drawn when `frame`, 0-based in the edited sequence, lies in its range). The picture is the
// canvas (the frame placed on the logical screen). Safe on worker threads; a caption needs a
// QGuiApplication for its fonts (one on the "offscreen" platform does without a display).
RgbaImage EditPicture(RgbaImage picture, const Edits& edits, int frame);

// Parts, for the preview and tests.
RgbaImage CropPicture(const RgbaImage& picture, const CropRect& crop);
RgbaImage TurnPicture(const RgbaImage& picture, int rotate, Flip flip);
RgbaImage ResizePicture(const RgbaImage& picture, int width, int height, Resampler resampler);
void DrawCaption(RgbaImage& picture, const Caption& caption);

// Names as the command line and the project file spell them ("lanczos3", "h", "bottom").
QString ResamplerName(Resampler r);
bool ResamplerFromName(const QString& name, Resampler& r);

} // namespace framora
