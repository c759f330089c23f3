// The best writer's palette: tiny histograms with the exact palette each must give, and the
// change from exact colours to 6-bit cells past ColorHistogram::kExactLimit distinct colours.
#include "codec/PaletteBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace framora;

namespace {

struct Counted {
  Rgb colour;
  int count;
};

ColorHistogram HistogramOf(const std::vector<Counted>& colours) {
  ColorHistogram h;
  for (const Counted& c : colours) h.Add(c.colour.r, c.colour.g, c.colour.b, static_cast<std::uint64_t>(c.count));
  return h;
}

// Every colour of the box [r0, r0 + n) x [g0, g0 + n) x [b0, b0 + nb), once.
void AddBox(ColorHistogram& h, int r0, int g0, int b0, int n, int nb) {
  for (int r = r0; r < r0 + n; ++r)
    for (int g = g0; g < g0 + n; ++g)
      for (int b = b0; b < b0 + nb; ++b) h.Add(std::uint8_t(r), std::uint8_t(g), std::uint8_t(b));
}

struct PaletteCase {
  const char* name;
  std::vector<Counted> colours;
  int maxColors;
  std::vector<Rgb> expected;
};

TEST(PaletteBuilder, TinyHistogramsGiveTheirExactPalettes) {
  const Rgb red{200, 0, 0}, green{0, 200, 0}, blue{0, 0, 200}, black{0, 0, 0};
  const std::vector<PaletteCase> cases = {
      {"nothing", {}, 256, {}},
      {"one colour", {{red, 7}}, 256, {red}},
      // Few colours are kept exactly, the most frequent first, ties in RGB order.
      {"few colours by use", {{red, 3}, {blue, 5}, {green, 1}}, 256, {blue, red, green}},
      {"ties in RGB order", {{red, 2}, {blue, 2}, {green, 2}}, 3, {blue, green, red}},
      // One entry fewer than colours: the two nearest become their mean, the heaviest first.
      {"nearest pair merged", {{red, 5}, {green, 3}, {black, 1}, {{0, 0, 2}, 1}}, 3, {red, green, {0, 0, 1}}},
      // The mean is weighted by the pixel counts.
      {"weighted mean", {{{0, 0, 0}, 3}, {{0, 0, 8}, 1}}, 1, {{0, 0, 2}}},
  };
  for (const PaletteCase& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(BuildPalette(HistogramOf(c.colours), c.maxColors), c.expected);
  }
}

TEST(PaletteBuilder, PaletteErrorIsTheSquaredDistanceToTheNearestEntry) {
  const ColorHistogram h = HistogramOf({{{0, 0, 0}, 2}, {{10, 0, 0}, 1}, {{0, 3, 4}, 1}});
  EXPECT_EQ(PaletteError(h, {{0, 0, 0}}), 100.0 + 25.0);
  EXPECT_EQ(PaletteError(h, {{0, 0, 0}, {10, 0, 0}, {0, 3, 4}}), 0.0);
}

TEST(PaletteBuilder, PastTheExactLimitColoursBecomeCellsWithExactMeans) {
  // Two clusters of 8,192 colours each: exactly at the limit every colour is still there.
  ColorHistogram h;
  AddBox(h, 0, 0, 0, 32, 8);
  AddBox(h, 224, 224, 248, 32, 8);
  ASSERT_EQ(ColorHistogram::kExactLimit, 16384u);
  EXPECT_EQ(h.ExactColors(ColorHistogram::kExactLimit).size(), ColorHistogram::kExactLimit);
  EXPECT_EQ(h.Means().size(), ColorHistogram::kExactLimit);

  // One more colour: 6-bit cells (4 x 4 x 4 colours), each keeping its count and its sum.
  h.Add(0, 0, 16);
  EXPECT_TRUE(h.ExactColors(100000).empty());
  EXPECT_EQ(h.Pixels(), ColorHistogram::kExactLimit + 1);
  const std::vector<ColorHistogram::Mean> cells = h.Means();
  ASSERT_EQ(cells.size(), 2u * 8 * 8 * 2 + 1);
  double pixels = 0;
  for (const ColorHistogram::Mean& c : cells) {
    pixels += c.count;
    if (c.b == 16) {
      EXPECT_EQ(c.count, 1);
      continue;
    }
    EXPECT_EQ(c.count, 64);
    // A full cell's mean lies 1.5 above its corner.
    for (const double v : {c.r, c.g, c.b}) EXPECT_EQ(v - 4 * static_cast<int>(v / 4), 1.5);
  }
  EXPECT_EQ(pixels, double(ColorHistogram::kExactLimit + 1));

  // Two entries: one per cluster at its exact mean (rounded), the larger cluster first.
  //   first: r = g = 8192 * 15.5 / 8193 = 15.498, b = (8192 * 3.5 + 16) / 8193 = 3.5015
  //   second: 239.5, 239.5, 251.5
  EXPECT_EQ(BuildPalette(h, 2), (std::vector<Rgb>{{15, 15, 4}, {240, 240, 252}}));
}

TEST(PaletteBuilder, FittingToPixelsMovesEntriesToTheMeansOfTheirOwnPixels) {
  // RGBA pixels; the see-through one counts for nothing.
  const std::vector<std::uint8_t> two = {2, 0, 0, 255, 5, 0, 0, 255, 90, 100, 100, 255, 96, 100, 100, 255, 250, 250, 250, 0};
  const std::vector<std::uint8_t> line = {0, 0, 0, 255, 10, 0, 0, 255, 40, 0, 0, 255, 200, 0, 0, 255};
  struct FitCase {
    const char* name;
    const std::vector<std::uint8_t>& pixels;
    std::vector<Rgb> palette;
    int rounds;
    std::vector<Rgb> expected;
  };
  const std::vector<FitCase> cases = {
      {"means rounded half up", two, {{0, 0, 0}, {100, 100, 100}}, 1, {{4, 0, 0}, {93, 100, 100}}},
      {"an entry no pixel is nearest to stays", two, {{0, 0, 0}, {100, 100, 100}, {255, 0, 255}}, 1,
       {{4, 0, 0}, {93, 100, 100}, {255, 0, 255}}},
      {"one round", line, {{0, 0, 0}, {24, 0, 0}}, 1, {{5, 0, 0}, {120, 0, 0}}},
      // Once the second entry has moved to 120, red 40 is nearer the first.
      {"a second round moves pixels between entries", line, {{0, 0, 0}, {24, 0, 0}}, 2, {{17, 0, 0}, {200, 0, 0}}},
      {"settled", line, {{0, 0, 0}, {24, 0, 0}}, 9, {{17, 0, 0}, {200, 0, 0}}},
      {"no rounds", two, {{0, 0, 0}}, 0, {{0, 0, 0}}},
  };
  for (const FitCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Rgb> palette = c.palette;
    FitToPixels(palette, c.pixels.data(), c.pixels.size() / 4, c.rounds);
    EXPECT_EQ(palette, c.expected);
  }
}

} // namespace
