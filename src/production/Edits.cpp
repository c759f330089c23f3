/*
 * Checks, plans and applies the edits. EditsError and EditsErrorFor turn a bad value into one
 * sentence in English or German. TrimmedRows, SameWithin and EditTimeline build the edited
 * sequence of rows and delays, while EditedSize, CropPicture, TurnPicture and EditPicture work on
 * each picture. EditTimeline runs trim, duplicates, rate, reverse, yo-yo and speed in that order,
 * and EditPicture runs crop, turn, resize and caption. The resampler names map both ways through
 * one table.
 */
#include "production/Edits.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace framora {

namespace {

constexpr int kMaxSide = 65535;  // a GIF's header holds 16 bits each way

// Any language other than German gets the English text.
QString say(Language language, const QString& english, const QString& german) {
  return language == Language::German ? german : english;
}

QString cropText(const CropRect& c) { return QStringLiteral("%1x%2+%3+%4").arg(c.width).arg(c.height).arg(c.x).arg(c.y); }

QString resizeText(const ResizeTo& r) {
  if (r.percent != 0) return QStringLiteral("%1%").arg(r.percent);
  return QStringLiteral("%1x%2").arg(r.width).arg(r.height);
}

// Rounds value times num over den to the nearest integer, halves up, and never below 1. For
// example, scaled(3, 50, 100) is (300 + 100) / 200 = 2, and scaled(1, 10, 100) gives 0, which is
// raised to 1. The products are taken in long long.
int scaled(long long value, long long num, long long den) {
  return int(std::max<long long>(1, (value * num * 2 + den) / (den * 2)));
}

} // namespace

// The checks run in a fixed order, and only the first failure is reported; an empty text means
// every value passes.
QString EditsError(const Edits& e, Language language) {
  // A trimLast of 0 means to the last row, so the order of the bounds is only tested when trimLast
  // is set.
  if (e.trimFirst < 0 || e.trimLast < 0 || (e.trimLast != 0 && e.trimFirst > e.trimLast))
    return say(language, QStringLiteral("Trim %1:%2 is no range of frames: give A:B with 1 <= A <= B.").arg(e.trimFirst).arg(e.trimLast),
               QStringLiteral("K\u00fcrzen %1:%2 ist kein Bereich von Bildern: A:B mit 1 <= A <= B angeben.")
                   .arg(e.trimFirst)
                   .arg(e.trimLast));
  if (e.dedupeThreshold < -1 || e.dedupeThreshold > 255)
    return say(language, QStringLiteral("Duplicate threshold %1 is out of range: give 0 to 255.").arg(e.dedupeThreshold),
               QStringLiteral("Schwelle f\u00fcr Duplikate %1 liegt au\u00dferhalb von 0 bis 255.").arg(e.dedupeThreshold));
  // A value of 0 means no limit and passes this check.
  if (e.maxFps < 0 || e.maxFps > 1000)
    return say(language, QStringLiteral("Frame rate %1 is out of range: give 1 to 1000 frames a second.").arg(e.maxFps),
               QStringLiteral("Bildrate %1 liegt au\u00dferhalb von 1 bis 1000 Bildern pro Sekunde.").arg(e.maxFps));
  // The range is written negated so that a NaN speed fails as well.
  if (!(e.speed >= 0.25 && e.speed <= 4.0))
    return say(language, QStringLiteral("Speed %1 is out of range: give 0.25 to 4.").arg(e.speed),
               QStringLiteral("Geschwindigkeit %1 liegt au\u00dferhalb von 0,25 bis 4.").arg(e.speed));
  // isSet is true when either side is nonzero, so a crop with one side 0 or negative is caught
  // here.
  if (e.crop.isSet() && (e.crop.width <= 0 || e.crop.height <= 0 || e.crop.x < 0 || e.crop.y < 0))
    return say(language, QStringLiteral("Crop %1 has no area inside the picture.").arg(cropText(e.crop)),
               QStringLiteral("Zuschnitt %1 hat keine Fl\u00e4che im Bild.").arg(cropText(e.crop)));
  if (e.rotate != 0 && e.rotate != 90 && e.rotate != 180 && e.rotate != 270)
    return say(language, QStringLiteral("Rotation %1 is not a right angle: give 90, 180 or 270.").arg(e.rotate),
               QStringLiteral("Drehung %1 ist kein rechter Winkel: 90, 180 oder 270 angeben.").arg(e.rotate));
  const ResizeTo& r = e.resize;
  // A percent cannot be combined with a width or height, the sides are bounded by the 16-bit GIF
  // sides, and the percent is bounded by 1000.
  if (r.isSet() && (r.width < 0 || r.height < 0 || r.percent < 0 || r.width > kMaxSide || r.height > kMaxSide ||
                    r.percent > 1000 || (r.percent != 0 && (r.width != 0 || r.height != 0))))
    return say(language, QStringLiteral("Resize to %1 is no size: give W x H, a width, a height or 1% to 1000%.").arg(resizeText(r)),
               QStringLiteral("Gr\u00f6\u00dfe %1 ist keine Gr\u00f6\u00dfe: B x H, eine Breite, eine H\u00f6he oder 1% bis 1000% angeben.")
                   .arg(resizeText(r)));
  const Caption& c = e.caption;
  // The caption values are checked only when there is caption text.
  if (c.isSet() && (c.size < 1 || c.size > 1000))
    return say(language, QStringLiteral("Caption size %1 is out of range: give 1 to 1000 pixels.").arg(c.size),
               QStringLiteral("Textgr\u00f6\u00dfe %1 liegt au\u00dferhalb von 1 bis 1000 Pixeln.").arg(c.size));
  if (c.isSet() && (c.outlineWidth < 0 || c.outlineWidth > 100))
    return say(language, QStringLiteral("Caption outline %1 is out of range: give 0 to 100 pixels.").arg(c.outlineWidth),
               QStringLiteral("Textumriss %1 liegt au\u00dferhalb von 0 bis 100 Pixeln.").arg(c.outlineWidth));
  if (c.isSet() && (c.firstFrame < 0 || c.lastFrame < 0 || (c.lastFrame != 0 && c.firstFrame > c.lastFrame)))
    return say(language, QStringLiteral("Caption frames %1:%2 are no range: give A:B with 1 <= A <= B.").arg(c.firstFrame).arg(c.lastFrame),
               QStringLiteral("Textbilder %1:%2 sind kein Bereich: A:B mit 1 <= A <= B angeben.").arg(c.firstFrame).arg(c.lastFrame));
  return {};
}

QString EditsErrorFor(const Edits& e, int frames, int canvasWidth, int canvasHeight, Language language) {
  // The value checks come first, so the checks against the rows and the canvas below work on
  // values that are already in range.
  if (QString err = EditsError(e, language); !err.isEmpty()) return err;
  if (e.trimFirst > frames || e.trimLast > frames)
    return say(language, QStringLiteral("Trim %1:%2 goes beyond the %3 frames.").arg(e.trimFirst).arg(e.trimLast).arg(frames),
               QStringLiteral("K\u00fcrzen %1:%2 geht \u00fcber die %3 Bilder hinaus.").arg(e.trimFirst).arg(e.trimLast).arg(frames));
  // The sums are taken in 64 bits, so a large x plus width cannot wrap around int.
  if (e.crop.isSet() && (qint64(e.crop.x) + e.crop.width > canvasWidth || qint64(e.crop.y) + e.crop.height > canvasHeight))
    return say(language, QStringLiteral("Crop %1 lies outside the picture of %2x%3.").arg(cropText(e.crop)).arg(canvasWidth).arg(canvasHeight),
               QStringLiteral("Zuschnitt %1 liegt au\u00dferhalb des Bildes von %2x%3.")
                   .arg(cropText(e.crop))
                   .arg(canvasWidth)
                   .arg(canvasHeight));
  const PictureSize size = EditedSize(e, canvasWidth, canvasHeight);
  // The size after crop, rotation and resize must still fit the 16-bit sides of a GIF.
  if (size.width > kMaxSide || size.height > kMaxSide)
    return say(language, QStringLiteral("Resize to %1 gives %2x%3, more than 65535 each way.").arg(resizeText(e.resize)).arg(size.width).arg(size.height),
               QStringLiteral("Gr\u00f6\u00dfe %1 ergibt %2x%3, mehr als 65535 je Richtung.")
                   .arg(resizeText(e.resize))
                   .arg(size.width)
                   .arg(size.height));
  return {};
}

RowRange TrimmedRows(const Edits& e, int count) {
  RowRange r;
  // Converts the 1-based trim to 0-based, with 0 meaning the ends: of 10 rows, trim 3:5 gives 2..4
  // and 0:0 gives 0..9. With 0 rows, or a trimFirst past the rows, first exceeds last and the
  // range is empty.
  r.first = std::clamp(e.trimFirst > 0 ? e.trimFirst - 1 : 0, 0, count);
  r.last = std::clamp(e.trimLast > 0 ? e.trimLast - 1 : count - 1, -1, count - 1);
  return r;
}

bool SameWithin(const RgbaImage& a, const RgbaImage& b, int threshold) {
  if (a.width != b.width || a.height != b.height) return false;
  // A threshold of 0 or less means every byte must be equal.
  if (threshold <= 0) return a.pixels == b.pixels;
  // Each channel is compared on its own, alpha included.
  for (std::size_t i = 0; i < a.pixels.size(); ++i)
    if (std::abs(int(a.pixels[i]) - int(b.pixels[i])) > threshold) return false;
  return true;
}

std::vector<TimelineFrame> EditTimeline(const std::vector<int>& delaysMs, const Edits& e,
                                        const std::vector<bool>& duplicate) {
  const RowRange rows = TrimmedRows(e, int(delaysMs.size()));
  struct Frame {
    int source;
    long long delay;
  };
  std::vector<Frame> frames;
  for (int i = rows.first; i <= rows.last; ++i) {
    // A negative delay counts as 0.
    const long long delay = std::max(0, delaysMs[std::size_t(i)]);
    // The first frame of the range is never merged; a duplicate's delay is added to the frame kept
    // before it.
    if (!frames.empty() && e.dedupeThreshold >= 0 && std::size_t(i) < duplicate.size() && duplicate[std::size_t(i)])
      frames.back().delay += delay;
    else
      frames.push_back({i, delay});
  }
  if (e.maxFps > 0) {
    // Times in ms x N, so that a step of 1/N s is 1000 of them; a frame is kept when a step
    // falls within its time, taken 1 ms early (delays of a rate are rounded to the ms).
    const long long n = e.maxFps, step = 1000;
    std::vector<Frame> kept;
    long long start = 0;
    for (const Frame& f : frames) {
      // A frame's span is start-1 to start+delay-1 ms, times N, so a step of 1/N s is 1000 units.
      // At 15 fps with 33 ms frames, the second frame spans 480..975, which holds no multiple of
      // 1000, so its delay goes to the first. The third spans 975..1470 and holds 1000, so every
      // other frame is kept.
      const long long from = (start - 1) * n, to = (start + f.delay - 1) * n;
      start += f.delay;
      // Rounds `from` up to a multiple of the step; a span starting at or before 0 holds step 0.
      const long long firstStep = from <= 0 ? 0 : (from + step - 1) / step * step;
      // The first frame is always kept, so a dropped frame always has a frame to take its delay.
      if (kept.empty() || firstStep < to)
        kept.push_back(f);
      else
        kept.back().delay += f.delay;
    }
    frames = std::move(kept);
  }
  // Reverse and yo-yo come after the rate, so the rate is judged on the source's own times.
  if (e.reverse) std::reverse(frames.begin(), frames.end());
  if (e.yoyo)
    for (int i = int(frames.size()) - 2; i >= 1; --i) frames.push_back(frames[std::size_t(i)]);
  std::vector<TimelineFrame> out;
  out.reserve(frames.size());
  long long end = 0, shownEnd = 0;
  for (const Frame& f : frames) {
    end += f.delay;
    // Speed divides and rounds the running end time, not each delay, so the rounding does not add
    // up. At 1.5, delays of 10, 10 and 10 end at 6.67, 13.33 and 20, which round to 7, 13 and 20,
    // giving delays of 7, 6 and 7.
    const long long scaledEnd = e.speed == 1.0 ? end : std::llround(static_cast<long double>(end) / e.speed);
    // Each delay is capped at the largest int.
    out.push_back({f.source, int(std::min<long long>(scaledEnd - shownEnd, 0x7FFFFFFF))});
    shownEnd = scaledEnd;
  }
  return out;
}

PictureSize EditedSize(const Edits& e, int width, int height) {
  PictureSize s{width, height};
  // The crop sets the size before rotation, and 90 or 270 degrees then swap its sides.
  if (e.crop.isSet()) s = {e.crop.width, e.crop.height};
  if (e.rotate == 90 || e.rotate == 270) std::swap(s.width, s.height);
  const ResizeTo& r = e.resize;
  if (r.percent > 0) {
    s = {scaled(s.width, r.percent, 100), scaled(s.height, r.percent, 100)};
  } else if (r.width > 0 && r.height > 0) {
    s = {r.width, r.height};
  } else if (r.width > 0 && s.width > 0) {
    s = {r.width, scaled(s.height, r.width, s.width)};
  } else if (r.height > 0 && s.height > 0) {
    s = {scaled(s.width, r.height, s.height), r.height};
  }
  return s;
}

RgbaImage CropPicture(const RgbaImage& picture, const CropRect& crop) {
  // The parts of the crop that lie outside the picture are skipped, and those output pixels keep
  // the values the new image was made with.
  RgbaImage out(crop.width, crop.height);
  for (int y = 0; y < crop.height; ++y) {
    const int sy = crop.y + y;
    if (sy < 0 || sy >= picture.height) continue;
    for (int x = 0; x < crop.width; ++x) {
      const int sx = crop.x + x;
      if (sx >= 0 && sx < picture.width) std::copy_n(picture.at(sx, sy), 4, out.at(x, y));
    }
  }
  return out;
}

RgbaImage TurnPicture(const RgbaImage& in, int rotate, Flip flip) {
  // With nothing to turn or flip, a copy of the input is returned.
  if (rotate == 0 && flip == Flip::None) return in;
  const bool swap = rotate == 90 || rotate == 270;
  RgbaImage out(swap ? in.height : in.width, swap ? in.width : in.height);
  for (int y = 0; y < out.height; ++y) {
    for (int x = 0; x < out.width; ++x) {
      // The flip mirrors the rotated picture.
      const int fx = flip == Flip::Horizontal ? out.width - 1 - x : x;
      const int fy = flip == Flip::Vertical ? out.height - 1 - y : y;
      int sx = fx, sy = fy;
      // Each output pixel is traced back to its source. At 90 degrees, output (x, y) reads input
      // (y, height-1-x), so the input's bottom-left corner lands at the top left and the picture
      // turns clockwise.
      switch (rotate) {
      case 90: sx = fy; sy = in.height - 1 - fx; break;
      case 180: sx = in.width - 1 - fx; sy = in.height - 1 - fy; break;
      case 270: sx = in.width - 1 - fy; sy = fx; break;
      default: break;
      }
      std::copy_n(in.at(sx, sy), 4, out.at(x, y));
    }
  }
  return out;
}

RgbaImage EditPicture(RgbaImage picture, const Edits& e, int frame) {
  if (e.crop.isSet()) picture = CropPicture(picture, e.crop);
  if (e.rotate != 0 || e.flip != Flip::None) picture = TurnPicture(picture, e.rotate, e.flip);
  if (e.resize.isSet()) {
    // The target size comes from an Edits holding only the resize, so the crop and rotation
    // already applied to the picture are not applied again to its size.
    Edits resizeOnly;
    resizeOnly.resize = e.resize;
    const PictureSize size = EditedSize(resizeOnly, picture.width, picture.height);
    picture = ResizePicture(picture, size.width, size.height, e.resize.resampler);
  }
  const Caption& c = e.caption;
  // frame is 0-based and the caption's range is 1-based; a firstFrame of 0 counts as 1, and a
  // lastFrame of 0 means no end.
  if (c.isSet() && frame + 1 >= std::max(1, c.firstFrame) && (c.lastFrame == 0 || frame + 1 <= c.lastFrame))
    DrawCaption(picture, c);
  return picture;
}

namespace {
struct ResamplerNameRow {
  Resampler resampler;
  const char* name;
};
// One table serves both lookups, so a row added here is found by name and by value.
constexpr ResamplerNameRow kResamplerNames[] = {{Resampler::Lanczos3, "lanczos3"},
                                                {Resampler::Bicubic, "bicubic"},
                                                {Resampler::Bilinear, "bilinear"},
                                                {Resampler::Area, "area"},
                                                {Resampler::Nearest, "nearest"}};
} // namespace

QString ResamplerName(Resampler r) {
  for (const auto& row : kResamplerNames)
    if (row.resampler == r) return QString::fromLatin1(row.name);
  return {};
}

// The match is exact and case-sensitive; when no row matches, r is left unchanged and false is
// returned.
bool ResamplerFromName(const QString& name, Resampler& r) {
  for (const auto& row : kResamplerNames)
    if (name == QLatin1String(row.name)) {
      r = row.resampler;
      return true;
    }
  return false;
}

} // namespace framora
