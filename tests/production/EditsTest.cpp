// The edits on their own: the edited sequence of rows and delays, the picture edits, the checks.
#include "production/Edits.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <numeric>

// Cases name only the edits they set.
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"

namespace framora::test {
namespace {

using Frames = std::vector<TimelineFrame>;

// Sum of all delays in ms, used to check that timing edits keep the clip's length.
int total(const Frames& f) {
  return std::accumulate(f.begin(), f.end(), 0, [](int s, const TimelineFrame& t) { return s + t.delayMs; });
}

// duplicate marks rows that are alike to the row before them. It is read only when dedupeThreshold
// is set. expected holds pairs of source row and delay in ms.
struct TimelineCase {
  const char* name;
  std::vector<int> delays;
  Edits edits;
  std::vector<bool> duplicate;
  Frames expected;
};

TEST(EditTimeline, EachEditAndTheirOrder) {
  // Trim bounds count rows from 1 and are inclusive: trimFirst 2 and trimLast 3 keep rows 1 and 2,
  // and a missing trimLast runs to the end. Yoyo plays back without repeating either end, so four
  // rows give six frames and two rows are unchanged. Duplicates fold into the kept row before
  // them, adding their delays: 100+200+300 gives 600. After a trim, the first remaining row is
  // kept even if it is marked.
  const std::vector<int> four{100, 200, 300, 400};
  const std::vector<int> thirty(6, 33);  // ~30 fps
  // Speed 3 on three frames of 100 ms: the ends fall at 33.3, 66.7 and 100. Rounded, these are 33,
  // 67 and 100, giving delays 33, 34 and 33. The last case runs trim, frame rate, reverse and
  // speed in that order. Rows 1 to 5 at 15 fps become (1,66), (3,66), (5,33). Reversed and halved,
  // the ends at 16.5, 49.5 and 82.5 round to 17, 50 and 83.
  const TimelineCase cases[] = {
      {"none", four, {}, {}, {{0, 100}, {1, 200}, {2, 300}, {3, 400}}},
      {"trim", four, {.trimFirst = 2, .trimLast = 3}, {}, {{1, 200}, {2, 300}}},
      {"trim open end", four, {.trimFirst = 3}, {}, {{2, 300}, {3, 400}}},
      {"reverse", four, {.reverse = true}, {}, {{3, 400}, {2, 300}, {1, 200}, {0, 100}}},
      {"yoyo", four, {.yoyo = true}, {}, {{0, 100}, {1, 200}, {2, 300}, {3, 400}, {2, 300}, {1, 200}}},
      {"yoyo of two", {10, 20}, {.yoyo = true}, {}, {{0, 10}, {1, 20}}},
      {"reverse then yoyo", {10, 20, 30}, {.reverse = true, .yoyo = true}, {}, {{2, 30}, {1, 20}, {0, 10}, {1, 20}}},
      {"speed 2", four, {.speed = 2}, {}, {{0, 50}, {1, 100}, {2, 150}, {3, 200}}},
      {"speed 3 carries rounding", {100, 100, 100}, {.speed = 3}, {}, {{0, 33}, {1, 34}, {2, 33}}},
      {"speed 0.25", {10, 15}, {.speed = 0.25}, {}, {{0, 40}, {1, 60}}},
      {"dedupe to the kept frame before", four, {.dedupeThreshold = 0}, {false, true, true, false},
       {{0, 600}, {3, 400}}},
      {"dedupe off ignores marks", four, {}, {false, true, true, false}, {{0, 100}, {1, 200}, {2, 300}, {3, 400}}},
      {"dedupe of the first trimmed row keeps it", four, {.trimFirst = 2, .dedupeThreshold = 0}, {false, true, true, false},
       {{1, 500}, {3, 400}}},
      {"30 fps at most 15", thirty, {.maxFps = 15}, {}, {{0, 66}, {2, 66}, {4, 66}}},
      {"a long frame takes its own place", {500, 10, 10, 100}, {.maxFps = 10}, {}, {{0, 500}, {1, 20}, {3, 100}}},
      {"trim, fps, reverse, speed", thirty, {.trimFirst = 2, .maxFps = 15, .reverse = true, .speed = 2}, {},
       {{5, 17}, {3, 33}, {1, 33}}},
  };
  for (const TimelineCase& c : cases) {
    const Frames got = EditTimeline(c.delays, c.edits, c.duplicate);
    EXPECT_EQ(got, c.expected) << c.name;
  }
}

TEST(EditTimeline, SpeedKeepsTheTotalExact) {
  const std::vector<int> delays{17, 33, 50, 41, 7, 99, 100, 13};
  const int sum = std::accumulate(delays.begin(), delays.end(), 0);
  for (double speed : {0.25, 0.3, 0.7, 1.5, 2.5, 3.3, 4.0}) {
    const Frames f = EditTimeline(delays, {.speed = speed});
    EXPECT_EQ(total(f), std::llround(sum / speed)) << speed;
  }
  // Frame rate and duplicates keep the total too.
  EXPECT_EQ(total(EditTimeline(delays, {.maxFps = 12})), sum);
}

// Each pixel stores its own x in red and its y in green, so where an edited pixel came from can be
// read back. Sizes must stay below 256.
RgbaImage numbered(int w, int h) {
  RgbaImage p(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* px = p.at(x, y);
      px[0] = std::uint8_t(x);
      px[1] = std::uint8_t(y);
      px[2] = 7;
      px[3] = 255;
    }
  return p;
}

// Where a pixel of the edited picture comes from: (x, y) of the source, read back from its colour.
std::pair<int, int> from(const RgbaImage& p, int x, int y) { return {p.at(x, y)[0], p.at(x, y)[1]}; }

// Rotations turn clockwise: after rotate 90, the top-left pixel comes from the source's
// bottom-left (0,2), and 4x3 becomes 3x4. Crop is {x, y, width, height} and applies before the
// turn. Crop {1,0,3,2} leaves 3x2, and turned that is 2x3 with (1,1) at its top-left.
TEST(EditPicture, CropTurnFlipAreExact) {
  const RgbaImage src = numbered(4, 3);
  struct Case {
    const char* name;
    Edits edits;
    int width, height;
    std::pair<int, int> topLeft, topRight, bottomLeft;
  };
  const Case cases[] = {
      {"none", {}, 4, 3, {0, 0}, {3, 0}, {0, 2}},
      {"crop", {.crop = {1, 1, 2, 2}}, 2, 2, {1, 1}, {2, 1}, {1, 2}},
      {"rotate 90", {.rotate = 90}, 3, 4, {0, 2}, {0, 0}, {3, 2}},
      {"rotate 180", {.rotate = 180}, 4, 3, {3, 2}, {0, 2}, {3, 0}},
      {"rotate 270", {.rotate = 270}, 3, 4, {3, 0}, {3, 2}, {0, 0}},
      {"flip h", {.flip = Flip::Horizontal}, 4, 3, {3, 0}, {0, 0}, {3, 2}},
      {"flip v", {.flip = Flip::Vertical}, 4, 3, {0, 2}, {3, 2}, {0, 0}},
      {"crop then rotate 90", {.crop = {1, 0, 3, 2}, .rotate = 90}, 2, 3, {1, 1}, {1, 0}, {3, 1}},
      {"nearest 200%", {.resize = {.percent = 200, .resampler = Resampler::Nearest}}, 8, 6, {0, 0}, {3, 0}, {0, 2}},
  };
  for (const Case& c : cases) {
    const RgbaImage out = EditPicture(src, c.edits, 0);
    ASSERT_EQ(out.width, c.width) << c.name;
    ASSERT_EQ(out.height, c.height) << c.name;
    // EditedSize predicts the size from the edits and the source size alone. It must agree with
    // the picture EditPicture made.
    EXPECT_EQ(EditedSize(c.edits, 4, 3), (PictureSize{c.width, c.height})) << c.name;
    EXPECT_EQ(from(out, 0, 0), c.topLeft) << c.name;
    EXPECT_EQ(from(out, out.width - 1, 0), c.topRight) << c.name;
    EXPECT_EQ(from(out, 0, out.height - 1), c.bottomLeft) << c.name;
  }
}

TEST(EditPicture, ResizeSizesAndColours) {
  RgbaImage flat(64, 32);
  for (std::size_t i = 0; i < flat.pixels.size(); i += 4) {
    flat.pixels[i] = 200;
    flat.pixels[i + 1] = 10;
    flat.pixels[i + 2] = 99;
    flat.pixels[i + 3] = 255;
  }
  struct Case {
    ResizeTo resize;
    int width, height;
  };
  // A single side keeps the aspect: width 16 on 64x32 gives height 8, and height 8 gives width 16.
  // Percent 50 halves both sides, while two sides given set both.
  const Case cases[] = {{{.width = 20, .height = 7}, 20, 7},
                        {{.width = 16}, 16, 8},
                        {{.height = 8, .resampler = Resampler::Bicubic}, 16, 8},
                        {{.percent = 50, .resampler = Resampler::Area}, 32, 16},
                        {{.width = 100, .height = 50, .resampler = Resampler::Bilinear}, 100, 50}};
  for (const Case& c : cases) {
    const RgbaImage out = EditPicture(flat, {.resize = c.resize}, 0);
    ASSERT_EQ(out.width, c.width);
    ASSERT_EQ(out.height, c.height);
    // A flat colour stays exactly that colour: no trip through YUV.
    for (std::size_t i = 0; i < out.pixels.size(); i += 4)
      ASSERT_EQ((std::array<int, 4>{out.pixels[i], out.pixels[i + 1], out.pixels[i + 2], out.pixels[i + 3]}),
                (std::array<int, 4>{200, 10, 99, 255}))
          << ResamplerName(c.resize.resampler).toStdString();
  }
}

// The caption's frame range counts from 1, while EditPicture's third argument counts from 0. So
// index 0 (frame 1) is untouched, and index 1 (frame 2) carries the caption.
TEST(EditPicture, CaptionOnlyOverItsFrames) {
  const RgbaImage black = [] {
    RgbaImage p(120, 60);
    for (std::size_t i = 3; i < p.pixels.size(); i += 4) p.pixels[i] = 255;
    return p;
  }();
  const Edits edits{.caption = {.text = QStringLiteral("Hi"), .size = 20, .colour = {255, 0, 0}, .outlineWidth = 0,
                                .position = CaptionPosition::Top, .firstFrame = 2, .lastFrame = 2}};
  EXPECT_EQ(EditPicture(black, edits, 0).pixels, black.pixels);
  const RgbaImage drawn = EditPicture(black, edits, 1);
  // A red channel above 128 marks caption pixels on the black picture. With outline width 0,
  // nothing but the red text can raise it.
  int red = 0, redBelowHalf = 0;
  for (int y = 0; y < drawn.height; ++y)
    for (int x = 0; x < drawn.width; ++x)
      if (drawn.at(x, y)[0] > 128) {
        ++red;
        if (y >= drawn.height / 2) ++redBelowHalf;
      }
  EXPECT_GT(red, 20);
  EXPECT_EQ(redBelowHalf, 0);  // at the top
}

// EditsErrorFor takes the edits, the frame count and the picture size: 4 frames of 12x12. Speeds 5
// and 0.1 lie outside the range in which 0.25 and 4 are accepted. The last case keeps the aspect
// of a 1x12 crop at width 65535, so the height is 12 times 65535, which is 786420.
TEST(Edits, RefusedValuesNameThem) {
  struct Case {
    Edits edits;
    const char* named;
  };
  const Case cases[] = {
      {{.speed = 5}, "Speed 5"},
      {{.speed = 0.1}, "Speed 0.1"},
      {{.rotate = 45}, "Rotation 45"},
      {{.crop = {0, 0, 0, 5}}, "Crop 0x5+0+0"},
      {{.crop = {5, 5, 10, 10}}, "Crop 10x10+5+5 lies outside the picture of 12x12"},
      {{.resize = {.width = -1}}, "Resize to -1x0"},
      {{.trimFirst = 3, .trimLast = 2}, "Trim 3:2"},
      {{.trimFirst = 2, .trimLast = 9}, "Trim 2:9 goes beyond the 4 frames"},
      {{.maxFps = -2}, "Frame rate -2"},
      {{.dedupeThreshold = 300}, "threshold 300"},
      {{.caption = {.text = QStringLiteral("x"), .size = 0}}, "Caption size 0"},
      {{.crop = {0, 0, 1, 12}, .resize = {.width = 65535}}, "gives 65535x786420"},
  };
  for (const Case& c : cases)
    EXPECT_TRUE(EditsErrorFor(c.edits, 4, 12, 12).contains(QLatin1String(c.named)))
        << c.named << ": " << EditsErrorFor(c.edits, 4, 12, 12).toStdString();
  // Crop 10x10 at (2,2) ends exactly at the 12-pixel edge, so it is allowed together with a turn
  // and a resize.
  EXPECT_TRUE(EditsErrorFor({.crop = {2, 2, 10, 10}, .rotate = 90, .resize = {.width = 5}}, 4, 12, 12).isEmpty());
  EXPECT_FALSE(EditsError({.speed = 5}, Language::German).isEmpty());
}

} // namespace
} // namespace framora::test
