// The best GIF writer, read back with giflib: what a viewer sees over time is the reduced clip,
// whether frames are written whole or as changed rectangles, and a clip of few colours keeps them.
#include "codec/BestGif.h"
#include "codec/SeenFrames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <random>

using namespace framora;
using namespace framora::test;

namespace {

using Timeline = std::vector<std::vector<std::uint32_t>>;

struct Clip {
  std::vector<RgbaImage> frames;
  std::vector<int> delaysMs;
};

std::uint32_t argb(const std::uint8_t* p) {
  return p[3] == 0 ? 0u : 0xFF000000u | (std::uint32_t(p[0]) << 16) | (std::uint32_t(p[1]) << 8) | p[2];
}

// Every hundredth of a second of a clip: frame i shows from floor(t_i / 10) on, t_i its start in ms.
Timeline SourceTimeline(const Clip& clip) {
  Timeline out;
  long long start = 0;
  for (std::size_t i = 0; i < clip.frames.size(); ++i) {
    const long long end = start + clip.delaysMs[i];
    std::vector<std::uint32_t> shown;
    for (std::size_t p = 0; p < clip.frames[i].pixels.size(); p += 4) shown.push_back(argb(&clip.frames[i].pixels[p]));
    for (long long h = start / 10; h < end / 10; ++h) out.push_back(shown);
    start = end;
  }
  return out;
}

struct Written {
  DecodedGif gif;
  Timeline timeline;
  std::size_t bytes = 0;
};

// Frames the writer kept from its first pass are added from there, as the build does, unless
// `reread` hands every frame over again. Below full quality the global table is fitted to what
// the frames show, as the build does, unless `fitTable` is false. The frames are reduced as for
// `reducedFor` (default: `quality`).
Written Write(const Clip& clip, PaletteKind palette, bool shrink, bool reread = false, int quality = kLosslessQuality,
              bool fitTable = true, std::optional<int> reducedFor = std::nullopt) {
  BestGifOptions options;
  options.quality = reducedFor.value_or(quality);
  options.width = clip.frames.front().width;
  options.height = clip.frames.front().height;
  options.palette = palette;
  options.shrink = shrink;
  ClipAnalysisResult analysis;
  if (palette == PaletteKind::Best) {
    ClipAnalysis clipAnalysis(options);
    for (const RgbaImage& f : clip.frames) clipAnalysis.Add(f);
    analysis = std::move(clipAnalysis).Finish();
  }
  const FrameReducer reducer(options, analysis.palette);
  FrameLayout layout(reducer, std::move(analysis.kept));
  for (std::size_t i = 0; i < clip.frames.size(); ++i) {
    if (!reread && layout.Kept(int(i)))
      layout.AddKept(int(i), clip.delaysMs[i]);
    else
      layout.Add(clip.frames[i], reducer.Reduce(clip.frames[i], layout.StandsAlone(int(i))), clip.delaysMs[i]);
  }
  std::vector<std::vector<std::uint8_t>> encoded;
  const ClipPalette& clipPalette = reducer.Palette();
  ShownColours shown(options.width, options.height, clipPalette.table, clipPalette.transparent, quality);
  for (PlacedFrame& f : std::move(layout).Finish()) {
    std::vector<std::uint8_t> written, bytes;
    if (!EncodedInOrder(f, quality)) bytes = EncodePlacedFrame(f, clipPalette.table, quality, &written);
    encoded.push_back(shown.Add(std::move(f), std::move(bytes), std::move(written)));
  }
  const std::vector<Rgb> table =
      fitTable ? FittedTable(clipPalette.table, shown.Fit(), clipPalette.transparent) : clipPalette.table;
  const std::vector<std::uint8_t> bytes = AssembleBestGif(options, table, encoded);
  const std::string path = (std::filesystem::temp_directory_path() /
                            ("framora-best-" + std::to_string(::getpid()) + ".gif")).string();
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  Written w;
  w.gif = DecodeWithGiflib(path);
  std::remove(path.c_str());
  w.bytes = bytes.size();
  const Timeline seen = SeenFrames(w.gif);
  for (std::size_t i = 0; i < seen.size(); ++i)
    for (int h = 0; h < w.gif.frames[i].delay; ++h) w.timeline.push_back(seen[i]);
  return w;
}

RgbaImage Filled(int w, int h, std::uint32_t rgb) {
  RgbaImage img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb), p[3] = 255;
    }
  return img;
}

void Paint(RgbaImage& img, int x0, int y0, int w, int h, std::uint32_t rgb, std::uint8_t alpha = 255) {
  for (int y = y0; y < y0 + h && y < img.height; ++y)
    for (int x = x0; x < x0 + w && x < img.width; ++x) {
      std::uint8_t* p = img.at(x, y);
      p[0] = std::uint8_t(rgb >> 16), p[1] = std::uint8_t(rgb >> 8), p[2] = std::uint8_t(rgb), p[3] = alpha;
    }
}

// A grey page where a line of "text" (two shades) appears per frame and a status field changes.
Clip ScreenLike() {
  Clip c;
  RgbaImage page = Filled(64, 40, 0xECEFF1);
  Paint(page, 0, 34, 64, 6, 0x1976D2);
  for (int i = 0; i < 6; ++i) {
    Paint(page, 4, 3 + 5 * i, 20 + 5 * i, 3, 0x212121);
    Paint(page, 4 + 2 * i, 4 + 5 * i, 3, 1, 0x9E9E9E);
    Paint(page, 2, 36, 30, 2, 0x1976D2);
    Paint(page, 2 + 4 * i, 36, 3, 2, 0xFFFFFF);
    c.frames.push_back(page);
    c.delaysMs.push_back(i == 3 ? 40 : 100);
  }
  c.frames.push_back(page);  // changes nothing: shown longer
  c.delaysMs.push_back(70);
  return c;
}

// Frames with transparent areas that grow, shrink and move, as the Transparent option leaves them.
Clip UserTransparency() {
  Clip c;
  for (int i = 0; i < 5; ++i) {
    RgbaImage f = Filled(30, 20, 0x336699);
    Paint(f, 2 + 3 * i, 2, 8, 10 - i, 0, 0);
    Paint(f, 20, 12, 6, 6, 0xFF8800, i % 2 ? 0 : 255);
    c.frames.push_back(f);
    c.delaysMs.push_back(50);
  }
  return c;
}

// A smooth gradient of many colours that cuts to another and back, with a small moving spot.
Clip SceneChange() {
  Clip c;
  for (int i = 0; i < 6; ++i) {
    RgbaImage f(48, 32);
    const bool second = i == 2 || i == 3;
    for (int y = 0; y < f.height; ++y)
      for (int x = 0; x < f.width; ++x) {
        std::uint8_t* p = f.at(x, y);
        p[0] = std::uint8_t(second ? 255 - 5 * x : 5 * x);
        p[1] = std::uint8_t(second ? 7 * y : 255 - 7 * y);
        p[2] = std::uint8_t(second ? 60 : (x * y) & 0xFF);
        p[3] = 255;
      }
    Paint(f, 4 * i, 10, 5, 5, 0xFFFFFF);
    c.frames.push_back(f);
    c.delaysMs.push_back(80);
  }
  return c;
}

// An opaque gradient, colour(x, y) giving its three channels, with the same noise of up to
// ±spread added to all three at each pixel.
RgbaImage NoisyGradient(int w, int h, unsigned seed, int spread, const auto& colour) {
  std::mt19937 random(seed);
  RgbaImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.at(x, y);
      const int noise = int(random() % unsigned(2 * spread + 1)) - spread;
      const std::array<int, 3> c = colour(x, y);
      for (int k = 0; k < 3; ++k) p[k] = std::uint8_t(std::clamp(c[std::size_t(k)] + noise, 0, 255));
      p[3] = 255;
    }
  return image;
}

// A noisy photograph-like gradient with a textured square moving over it.
Clip SpotOnNoise() {
  Clip c;
  const RgbaImage background =
      NoisyGradient(64, 48, 7, 8, [](int x, int y) { return std::array<int, 3>{3 * x, 4 * y, 128 + 2 * (x - y)}; });
  for (int i = 0; i < 5; ++i) {
    RgbaImage f = background;
    for (int y = 8; y < 24; ++y)
      for (int x = 6 * i; x < 6 * i + 16; ++x) {
        std::uint8_t* p = f.at(x, y);
        p[0] = std::uint8_t(200 + (x * y) % 50), p[1] = std::uint8_t(40 + 7 * x % 60), p[2] = std::uint8_t(90 + 5 * y);
      }
    c.frames.push_back(f);
    c.delaysMs.push_back(100);
  }
  return c;
}

// Noise over a gradient, large enough that a frame fills the coder's dictionary many times;
// a flat block appears on the second frame.
Clip WideNoise() {
  Clip c;
  const RgbaImage f =
      NoisyGradient(256, 160, 11, 20, [](int x, int y) { return std::array<int, 3>{x, y, 200 - x / 2}; });
  c.frames = {f, f};
  Paint(c.frames[1], 40, 30, 90, 60, 0x10E040);
  c.delaysMs = {100, 100};
  return c;
}

// Noise over a gradient that changes on every frame, as a camera's does.
Clip ChangingNoise() {
  Clip c;
  for (unsigned i = 0; i < 6; ++i) {
    c.frames.push_back(
        NoisyGradient(64, 48, 20 + i, 8, [](int x, int y) { return std::array<int, 3>{3 * x, 4 * y, 128 + 2 * (x - y)}; }));
    c.delaysMs.push_back(100);
  }
  return c;
}

// A camera's frames at least the size of a small video, each new throughout; with a spread of 8
// the noise moves most pixels only a little.
Clip NoisyCamera(int spread) {
  Clip c;
  for (unsigned i = 0; i < 3; ++i) {
    c.frames.push_back(NoisyGradient(256, 192, 30 + i, spread,
                                     [](int x, int y) { return std::array<int, 3>{x, y, 255 - (x + y) / 2}; }));
    c.delaysMs.push_back(100);
  }
  return c;
}
Clip CameraNoise() { return NoisyCamera(8); }

struct Case {
  const char* name;
  Clip (*make)();
  bool exact;  // few colours: what is seen is the clip itself
};

class BestGifClips : public ::testing::TestWithParam<Case> {};

TEST_P(BestGifClips, ChangedRectanglesShowWhatWholeFramesShow) {
  const Clip clip = GetParam().make();
  for (const PaletteKind palette : {PaletteKind::Best, PaletteKind::Octree}) {
    SCOPED_TRACE(palette == PaletteKind::Best ? "best palette" : "octree palette");
    const Written whole = Write(clip, palette, false), shrunk = Write(clip, palette, true);
    // Frames read again instead of kept show the same where nothing is dithered.
    if (GetParam().exact) EXPECT_TRUE(Write(clip, palette, true, true).timeline == shrunk.timeline);
    ASSERT_TRUE(whole.gif.ok) << whole.gif.error;
    ASSERT_TRUE(shrunk.gif.ok) << shrunk.gif.error;
    ASSERT_EQ(whole.timeline.size(), SourceTimeline(clip).size());
    EXPECT_TRUE(shrunk.timeline == whole.timeline);
    EXPECT_LE(shrunk.bytes, whole.bytes);
    if (GetParam().exact && palette == PaletteKind::Best) EXPECT_TRUE(whole.timeline == SourceTimeline(clip));
  }
}

INSTANTIATE_TEST_SUITE_P(Clips, BestGifClips,
                         ::testing::Values(Case{"screen_like", ScreenLike, true},
                                           Case{"user_transparency", UserTransparency, true},
                                           Case{"scene_change", SceneChange, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(BestGif, ShrinkWritesOnlyWhatChangesAndMergesStillFrames) {
  const Clip clip = ScreenLike();
  const Written w = Write(clip, PaletteKind::Best, true);
  ASSERT_EQ(w.gif.frames.size(), clip.frames.size() - 1);
  EXPECT_EQ(w.gif.frames.back().delay, 17);  // 100 + 70 ms
  for (std::size_t i = 1; i < w.gif.frames.size(); ++i)
    EXPECT_LT(w.gif.frames[i].width * w.gif.frames[i].height, 64 * 40 / 2) << "frame " << i;
}

TEST(BestGif, PicturesOfAtMost256ColoursKeepThemExactly) {
  for (const int colours : {2, 255, 256}) {
    SCOPED_TRACE(colours);
    Clip clip;
    RgbaImage f(32, 16);
    for (int i = 0; i < 32 * 16; ++i) {
      const int k = i % colours;
      f.pixels[4 * i] = std::uint8_t(k), f.pixels[4 * i + 1] = std::uint8_t(255 - k);
      f.pixels[4 * i + 2] = std::uint8_t(k * 7), f.pixels[4 * i + 3] = 255;
    }
    clip.frames = {f};
    clip.delaysMs = {100};
    EXPECT_TRUE(Write(clip, PaletteKind::Best, true).timeline == SourceTimeline(clip));
  }
}

TEST(BestGif, DelaysKeepTheClipsTimeToTheHundredth) {
  // 30 frames per second as whole milliseconds: 33, 33, 34, ...
  Clip clip;
  for (int i = 0; i < 6; ++i) {
    clip.frames.push_back(Filled(4, 4, 0x101010u * std::uint32_t(i + 1)));
    clip.delaysMs.push_back(int((i + 1) * 1000LL / 30 - i * 1000LL / 30));
  }
  const Written w = Write(clip, PaletteKind::Best, true);
  std::vector<int> delays;
  for (const DecodedFrame& f : w.gif.frames) delays.push_back(f.delay);
  EXPECT_EQ(delays, (std::vector<int>{3, 3, 4, 3, 3, 4}));
}

// Random clips of few colours with transparency, written whole and shrunk: a viewer sees exactly
// the clip, every hundredth of a second.
TEST(BestGif, RandomClipsRoundTrip) {
  std::mt19937 rng(12345);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int round = 0; round < 150; ++round) {
    const int w = 1 + pick(17), h = 1 + pick(17), colours = 1 + pick(40);
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < colours; ++i) palette.push_back(rng() & 0xFFFFFF);
    Clip clip;
    RgbaImage f = Filled(w, h, palette[0]);
    for (int i = 0, n = 1 + pick(6); i < n; ++i) {
      for (int k = pick(4); k >= 0; --k)
        Paint(f, pick(w), pick(h), 1 + pick(w), 1 + pick(h), palette[std::size_t(pick(colours))],
              pick(4) == 0 ? 0 : 255);
      clip.frames.push_back(f);
      clip.delaysMs.push_back(20 + pick(90));
    }
    for (const bool shrink : {false, true}) {
      const Written written = Write(clip, PaletteKind::Best, shrink, round % 2 == 1);
      ASSERT_TRUE(written.gif.ok) << written.gif.error;
      ASSERT_TRUE(written.timeline == SourceTimeline(clip)) << "round " << round << (shrink ? " shrunk" : " whole");
    }
  }
}

// Clips of many colours (smooth gradients under small moving patches and a cut), so that frames
// are dithered and kept frames take their own path: every hundredth shows the clip within the
// error of a 255-colour table, whole, shrunk or read again.
TEST(BestGif, ManyColourClipsStayCloseToTheClip) {
  std::mt19937 rng(777);
  const auto pick = [&](int n) { return int(rng() % unsigned(n)); };
  for (int round = 0; round < 12; ++round) {
    const int w = 24 + pick(24), h = 16 + pick(24);
    Clip clip;
    RgbaImage f(w, h);
    const auto gradient = [&](int seed) {
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          std::uint8_t* p = f.at(x, y);
          p[0] = std::uint8_t(x * 255 / w + seed), p[1] = std::uint8_t(y * 255 / h), p[2] = std::uint8_t((x + y) * 3 + seed);
          p[3] = 255;
        }
    };
    gradient(0);
    for (int i = 0, n = 3 + pick(5); i < n; ++i) {
      if (pick(5) == 0) gradient(pick(200));
      Paint(f, pick(w), pick(h), 1 + pick(6), 1 + pick(6), rng() & 0xFFFFFF);
      clip.frames.push_back(f);
      clip.delaysMs.push_back(20 + pick(60));
    }
    const Timeline source = SourceTimeline(clip);
    for (const bool shrink : {false, true})
      for (const bool reread : {false, true}) {
        const Written written = Write(clip, PaletteKind::Best, shrink, reread);
        ASSERT_EQ(written.timeline.size(), source.size());
        for (std::size_t t = 0; t < source.size(); ++t)
          for (std::size_t p = 0; p < source[t].size(); ++p) {
            const std::uint32_t a = source[t][p], b = written.timeline[t][p];
            for (int shift : {0, 8, 16})
              ASSERT_LE(std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)), 96)
                  << "round " << round << " hundredth " << t << " pixel " << p << (shrink ? " shrunk" : "")
                  << (reread ? " reread" : "");
          }
      }
  }
}

// Colours counted on a thread of their own give the clip the same table and the same kept
// frames as colours counted in line, across the switch from distinct colours to cells (WideNoise's
// first frame, ChangingNoise's last) and with transparent pixels.
TEST(BestGif, ClipAnalysisIsTheSameWithItsCountingThread) {
  for (const auto make : {ScreenLike, UserTransparency, SceneChange, WideNoise, ChangingNoise}) {
    const Clip clip = make();
    BestGifOptions options;
    options.width = clip.frames.front().width;
    options.height = clip.frames.front().height;
    const auto analyse = [&](int threads) {
      ClipAnalysis analysis(options, threads);
      for (const RgbaImage& f : clip.frames) analysis.Add(f);
      return std::move(analysis).Finish();
    };
    const ClipAnalysisResult inLine = analyse(1), counted = analyse(2);
    EXPECT_EQ(inLine.palette.table, counted.palette.table);
    EXPECT_EQ(inLine.palette.transparent, counted.palette.transparent);
    EXPECT_EQ(inLine.palette.baselineError, counted.palette.baselineError);
    ASSERT_EQ(inLine.kept.size(), counted.kept.size());
    for (std::size_t i = 0; i < inLine.kept.size(); ++i) {
      EXPECT_EQ(inLine.kept[i].kept, counted.kept[i].kept);
      EXPECT_EQ(inLine.kept[i].box, counted.kept[i].box);
      EXPECT_EQ(inLine.kept[i].runs, counted.kept[i].runs);
      EXPECT_EQ(inLine.kept[i].rgba, counted.kept[i].rgba);
    }
  }
}

double SquaredError(const Timeline& seen, const Timeline& want) {
  double sum = 0;
  for (std::size_t t = 0; t < std::min(seen.size(), want.size()); ++t)
    for (std::size_t p = 0; p < std::min(seen[t].size(), want[t].size()); ++p)
      for (const int shift : {16, 8, 0}) {
        const double d = double((seen[t][p] >> shift) & 0xFF) - double((want[t][p] >> shift) & 0xFF);
        sum += d * d;
      }
  return sum;
}

} // namespace

// A smooth picture growing a little brighter on every frame, under a camera's faint noise: few
// pixels keep their reduced colour, but every one stays near what the frame before showed.
Clip NearlyStill(int width, int height) {
  Clip c;
  for (unsigned i = 0; i < 4; ++i) {
    const int light = 4 * int(i);
    c.frames.push_back(NoisyGradient(width, height, 60 + i, 1, [&](int x, int y) {
      return std::array<int, 3>{40 + light + 160 * x / width, 60 + light + 120 * y / height,
                                100 + light + 100 * (x + y) / (width + height)};
    }));
    c.delaysMs.push_back(100);
  }
  return c;
}
Clip SmallNearlyStill() { return NearlyStill(128, 96); }
Clip LargeNearlyStill() { return NearlyStill(256, 192); }

// Below full quality every pixel a viewer sees keeps the reduced clip's colour or lies within
// the error budget of its source (on the table before it is fitted); see-through pixels stay
// see-through, the file never grows, and the fitted table only lowers the error.
TEST(BestGif, LossyFramesStayWithinTheBudgetOfTheSource) {
  for (const Case& c : {Case{"spot_on_noise", SpotOnNoise, false}, Case{"scene_change", SceneChange, false},
                        Case{"user_transparency", UserTransparency, true}, Case{"wide_noise", WideNoise, false},
                        Case{"changing_noise", ChangingNoise, false}, Case{"nearly_still", SmallNearlyStill, false}}) {
    const Clip clip = c.make();
    const Timeline source = SourceTimeline(clip);
    for (const int quality : {90, 50, 0}) {
      SCOPED_TRACE(std::string(c.name) + " at quality " + std::to_string(quality));
      // The same reduction written losslessly: what a pixel may always show.
      const Written lossless = Write(clip, PaletteKind::Best, true, false, kLosslessQuality, true, quality);
      const Written lossy = Write(clip, PaletteKind::Best, true, false, quality, false);
      ASSERT_TRUE(lossy.gif.ok) << lossy.gif.error;
      ASSERT_EQ(lossy.timeline.size(), source.size());
      EXPECT_LE(lossy.bytes, lossless.bytes);
      const double budget = LossyErrorBudget(quality);
      int outside = 0;
      for (std::size_t t = 0; t < source.size(); ++t)
        for (std::size_t p = 0; p < source[t].size(); ++p) {
          const std::uint32_t seen = lossy.timeline[t][p], want = source[t][p];
          ASSERT_EQ(seen == 0, want == 0) << "see-through at " << p;
          if (seen == lossless.timeline[t][p]) continue;
          double d2 = 0;
          for (const int shift : {16, 8, 0}) {
            const double d = double((seen >> shift) & 0xFF) - double((want >> shift) & 0xFF);
            d2 += d * d;
          }
          outside += std::sqrt(d2) > budget;
        }
      EXPECT_EQ(outside, 0);
      const Written fitted = Write(clip, PaletteKind::Best, true, false, quality);
      ASSERT_TRUE(fitted.gif.ok) << fitted.gif.error;
      EXPECT_EQ(fitted.bytes, lossy.bytes);
      EXPECT_LE(SquaredError(fitted.timeline, source), SquaredError(lossy.timeline, source));
    }
  }
  // On noise it pays: the lowest quality is clearly smaller.
  EXPECT_LT(Write(SpotOnNoise(), PaletteKind::Best, true, false, 0).bytes,
            Write(SpotOnNoise(), PaletteKind::Best, true).bytes * 9 / 10);
}

// A textured picture growing brighter by 7 on every frame: nearly still, but each frame lies
// farther from the one before than two fifths of the budget at quality 70, the same way all over
// (a blur shows it). Flickering, the pixels of every other column grow darker instead (a blur
// evens it out).
Clip FadingTexture(bool flickering) {
  Clip c;
  for (int i = 0; i < 4; ++i) {
    c.frames.push_back(NoisyGradient(256, 192, 90, 12, [&](int x, int y) {
      const int step = flickering && x % 2 ? -7 * i : 7 * i;
      return std::array<int, 3>{60 + step + x / 2, 60 + step + y / 2, 120 + step};
    }));
    c.delaysMs.push_back(100);
  }
  return c;
}

// Under a block of fresh noise on every frame: frames where more pixels moved than a tenth of the
// canvas (a block of 96x96, nearly still still), or two fifths of it (160x128, no longer).
Clip NoiseOver(Clip c, int width = 160, int height = 128) {
  for (unsigned i = 0; i < c.frames.size(); ++i) {
    const RgbaImage block =
        NoisyGradient(width, height, 70 + i, 60, [](int, int) { return std::array<int, 3>{128, 128, 128}; });
    for (int y = 0; y < block.height; ++y) std::copy_n(block.at(0, y), 4 * block.width, c.frames[i].at(0, 32 + y));
  }
  return c;
}

// Below full quality a pixel still near what the frame before showed may be left see-through, on
// the clip's table and on a frame's own (where no pixel is unchanged, so that only a lossy coding
// leaves any out): within two fifths of the budget, or within all of it where the frame is nearly
// still throughout and a blur evens the error out. Where few pixels moved at all, one that will
// soon go stale is drawn instead.
TEST(BestGif, LossyFramesLeaveWhatIsNearlyShownSeeThrough) {
  struct Case {
    Clip (*make)();
    int quality;
    int percent;  // of the second frame's pixels see-through: more than this, or (negative) fewer
  };
  const Case cases[] = {{SmallNearlyStill, 50, 75},
                        {LargeNearlyStill, 50, 75},
                        {+[] { return NoiseOver(FadingTexture(true), 96, 96); }, 70, 8},
                        {+[] { return NoiseOver(FadingTexture(false), 96, 96); }, 70, -5},
                        {+[] { return FadingTexture(true); }, 70, -5},
                        {+[] { return NoiseOver(LargeNearlyStill()); }, 50, 30},
                        {+[] { return NoiseOver(FadingTexture(true)); }, 70, -5}};
  for (const Case& c : cases) {
    SCOPED_TRACE("case " + std::to_string(&c - cases));
    const Clip clip = c.make();
    const Written lossless = Write(clip, PaletteKind::Best, true), lossy = Write(clip, PaletteKind::Best, true, false, c.quality);
    ASSERT_TRUE(lossless.gif.ok && lossy.gif.ok);
    const auto percentSeeThrough = [](const DecodedFrame& f) {
      const auto n = std::count(f.indices.begin(), f.indices.end(), f.transparentIndex < 0 ? -1 : f.transparentIndex);
      return 100.0 * double(n) / double(f.indices.size());
    };
    EXPECT_EQ(percentSeeThrough(lossless.gif.frames[1]), 0);
    if (c.percent > 0)
      EXPECT_GT(percentSeeThrough(lossy.gif.frames[1]), c.percent);
    else
      EXPECT_LT(percentSeeThrough(lossy.gif.frames[1]), -c.percent);
  }
}

// Below full quality a frame that the next ones keep nearly as it is gets drawn closer to its
// source than it would be alone, for its error is seen on every frame that keeps it; the first
// of frames new throughout is drawn as it would be alone.
TEST(BestGif, LossyFramesThatLaterFramesKeepAreDrawnCloser) {
  const auto firstFrameError = [](const Clip& clip) {
    const Written w = Write(clip, PaletteKind::Best, true, false, 50);
    EXPECT_TRUE(w.gif.ok) << w.gif.error;
    return SquaredError({w.timeline.front()}, {SourceTimeline(clip).front()});
  };
  for (const bool kept : {true, false}) {
    const Clip clip = kept ? LargeNearlyStill() : NoisyCamera(40);
    Clip alone;
    alone.frames = {clip.frames.front()};
    alone.delaysMs = {clip.delaysMs.front()};
    const double inClip = firstFrameError(clip), byItself = firstFrameError(alone);
    if (kept)
      EXPECT_LT(2 * inClip, byItself);
    else
      EXPECT_EQ(inClip, byItself);
  }
}

// A block of noise moving over a still noisy picture: each frame changes about two fifths of it.
Clip BlockOverNoise() {
  Clip c;
  const RgbaImage still =
      NoisyGradient(256, 192, 40, 8, [](int x, int y) { return std::array<int, 3>{x, y, 255 - (x + y) / 2}; });
  const RgbaImage block =
      NoisyGradient(160, 120, 41, 8, [](int x, int y) { return std::array<int, 3>{200 - x, 60 + y, x + y}; });
  for (int i = 0; i < 4; ++i) {
    RgbaImage f = still;
    for (int y = 0; y < block.height; ++y)
      std::copy_n(block.at(0, y), 4 * block.width, f.at(8 * i, 36 + y));
    c.frames.push_back(f);
    c.delaysMs.push_back(100);
  }
  return c;
}

// Losslessly a frame keeps the clip's table unless one of its own is much nearer. Below full
// quality a camera's frames, each new throughout, take their own where it is nearer, unless
// they are so small that the table would be a large share of them; drawn content, and pictures
// that later frames keep much of, stay on the clip's.
TEST(BestGif, LossyFramesThatStandAloneTakeTheirOwnTable) {
  struct Want {
    Clip (*make)();
    const char* lossless;
    const char* lossy;
  };
  for (const Want& want : {Want{ScreenLike, "GGGGGGG", "GGGGGGG"}, Want{SpotOnNoise, "GGGGG", "GGGGG"},
                           Want{BlockOverNoise, "GGGG", "GGGG"}, Want{ChangingNoise, "GGGGGG", "GGGGGG"},
                           Want{CameraNoise, "GGG", "ooo"}}) {
    const Clip clip = want.make();
    for (const int quality : {kLosslessQuality, 70}) {
      BestGifOptions options;
      options.quality = quality;
      options.width = clip.frames.front().width;
      options.height = clip.frames.front().height;
      ClipAnalysis analysis(options);
      for (const RgbaImage& f : clip.frames) analysis.Add(f);
      ClipAnalysisResult result = std::move(analysis).Finish();
      const FrameReducer reducer(options, std::move(result.palette));
      const FrameLayout layout(reducer, std::move(result.kept));
      std::string tables;  // G: the clip's, o: its own
      for (std::size_t i = 0; i < clip.frames.size(); ++i)
        tables += reducer.Reduce(clip.frames[i], layout.StandsAlone(int(i))).global ? 'G' : 'o';
      EXPECT_EQ(tables, quality == kLosslessQuality ? want.lossless : want.lossy) << "quality " << quality;
    }
  }
  // It pays: smaller, and no further from the source, than the same coding on the clip's table.
  const Clip camera = CameraNoise();
  const Timeline source = SourceTimeline(camera);
  const Written own = Write(camera, PaletteKind::Best, true, false, 70);
  const Written clips = Write(camera, PaletteKind::Best, true, false, 70, true, kLosslessQuality);
  EXPECT_LT(own.bytes, clips.bytes);
  EXPECT_LE(SquaredError(own.timeline, source), SquaredError(clips.timeline, source));
  // At a high quality such frames, dithered lightly on their own tables, come out smaller than
  // the lossless file and no further from the source.
  const Written lossless = Write(camera, PaletteKind::Best, true), high = Write(camera, PaletteKind::Best, true, false, 90);
  EXPECT_LT(high.bytes, lossless.bytes);
  EXPECT_LE(SquaredError(high.timeline, source), SquaredError(lossless.timeline, source));
}
