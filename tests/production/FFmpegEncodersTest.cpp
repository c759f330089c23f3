// The WebP, APNG, MP4 and WebM encoders, read back with independent decoders: FFmpeg's
// demuxers and decoders for APNG and the videos, libwebpdemux for animated WebP (FFmpeg 5.1
// has no animated WebP decoder).
#include "codec/AnimationInfo.h"
#include "codec/Error.h"
#include "platform/Paths.h"
#include "production/FFmpegEncoders.h"

#include "OutputDecoders.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <csignal>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <numeric>


namespace framora {
namespace {

using test::Decoded;
using test::DecodeWebP;
using test::DecodeWithFFmpeg;

// The decoders take std::string paths, so the name is converted with QFile::encodeName to the
// local file-name encoding.
std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Returns the whole file, or an empty vector if it cannot be opened. ReadAnimationInfo then sees
// no format.
std::vector<std::uint8_t> FileBytes(const QString& path) {
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly)) return {};
  const QByteArray b = f.readAll();
  return {b.begin(), b.end()};
}

// Frame i: smooth gradients with a square moving across, the top-left corner transparent and
// a transparent stripe that moves, so that every frame differs in colour and in alpha.
RgbaImage ClipFrame(int w, int h, int i) {
  RgbaImage image(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      std::uint8_t* p = image.at(x, y);
      const bool square = x >= i * 4 && x < i * 4 + 12 && y >= 8 && y < 20;  // on the chroma grid
      // Red rises across the width and green down the height, while blue grows by 10 per frame.
      // Even the gradient areas therefore differ from frame to frame.
      p[0] = static_cast<std::uint8_t>(square ? 240 : x * 200 / w + 20);
      p[1] = static_cast<std::uint8_t>(square ? 40 : y * 200 / h + 30);
      p[2] = static_cast<std::uint8_t>(square ? 60 : 120 + i * 10);
      // The clear stripe covers the bottom 6 rows, is 6 pixels wide and starts at x = 4i. It moves
      // with the square.
      const bool clear = (x < 8 && y < 8) || (y >= h - 6 && x >= i * 4 && x < i * 4 + 6);
      p[3] = clear ? 0 : 255;
    }
  return image;
}

// All multiples of 20; the first is not the common step (a video encoder learns it only at the end).
const std::vector<int> kDelays = {40, 60, 100, 20, 240, 80, 120, 140, 60, 200};
// All multiples of the first (a video encoder can start at once).
const std::vector<int> kStepFirst = {20, 40, 60, 20, 100, 20, 80, 40, 20, 60};

// num_plays of the APNG's acTL chunk (FFmpeg's demuxer keeps it to itself).
int ApngPlays(const std::string& file) {
  QFile f(QString::fromStdString(file));
  if (!f.open(QIODevice::ReadOnly)) return -1;
  const QByteArray bytes = f.readAll();
  // The acTL data follows the 4-byte type: first num_frames, then num_plays, both big-endian.
  // num_plays is therefore at at+8, and the chunk must have 12 bytes from at. Otherwise the result
  // is -1.
  const qsizetype at = bytes.indexOf("acTL");
  if (at < 0 || at + 12 > bytes.size()) return -1;
  const auto* p = reinterpret_cast<const std::uint8_t*>(bytes.constData() + at + 8);
  return (p[0] << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
}

// PSNR of the colours over the pixels opaque in the source (all of them with `allPixels`).
double Psnr(const RgbaImage& source, const RgbaImage& decoded, bool allPixels) {
  // count adds 3 per pixel taken, one for each colour channel, so the result is the PSNR of the
  // mean squared error over those channels.
  double error = 0;
  long count = 0;
  for (int y = 0; y < source.height; ++y)
    for (int x = 0; x < source.width; ++x) {
      if (!allPixels && source.at(x, y)[3] == 0) continue;
      for (int c = 0; c < 3; ++c) {
        const double d = double(source.at(x, y)[c]) - decoded.at(x, y)[c];
        error += d * d;
      }
      count += 3;
    }
  // Identical colours give 99 dB, above every threshold used, instead of dividing by zero.
  return error == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 * count / error);
}

// Kind picks the decoder and the checks. WebP and APNG are compared frame by frame, and videos as
// constant-rate streams.
enum class Kind { WebP, Apng, Video };

struct Case {
  const char* name;
  FFmpegFormat format;
  Kind kind;
  int width, height;
  int quality;
  bool lossless;
  bool loop;
  double minimumPsnr;  // 0: exact
  // Most cases use kDelays, whose gcd is 20 ms over 1060 ms. kStepFirst also has a gcd of 20 ms
  // and lasts 400 ms.
  const std::vector<int>* delays = &kDelays;
};

class EncoderRoundTrip : public ::testing::TestWithParam<Case> {};

TEST_P(EncoderRoundTrip, KeepsFramesDelaysLoopAndPixels) {
  const Case c = GetParam();
  const std::vector<int>& delays = *c.delays;
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.") + QString::fromLatin1(c.format.extension));
  std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(c.format);
  FrameEncoderSettings settings;
  settings.width = c.width;
  settings.height = c.height;
  settings.loop = c.loop;
  settings.quality = c.quality;
  settings.lossless = c.lossless;
  settings.threads = 2;
  encoder->begin(settings);
  std::vector<RgbaImage> source;
  for (int i = 0; i < static_cast<int>(delays.size()); ++i) {
    source.push_back(ClipFrame(c.width, c.height, i));
    EncoderFrame frame{.index = i, .image = source.back(), .delayMs = delays[static_cast<std::size_t>(i)]};
    // Odd frames arrive already prepared and even ones raw, so both ways into add() are covered.
    if (i % 2) frame.prepared = encoder->prepare(i, Picture(), frame.image);  // as the build's workers do
    encoder->add(std::move(frame));
  }
  encoder->finish(path);
  ASSERT_TRUE(QFile::exists(path));
  // Hidden files count too. A temporary file left beside the output would make the count 2.
  EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 1) << "a temporary file is left";

  Decoded decoded = c.kind == Kind::WebP ? DecodeWebP(Local(path)) : DecodeWithFFmpeg(Local(path));
  // For APNG the loop count is taken from the acTL chunk in place of what the decoder reported.
  if (c.kind == Kind::Apng) decoded.loops = ApngPlays(Local(path));

  if (c.kind == Kind::Video) {
    // A constant rate: each frame repeated for its delay, the odd size padded to even.
    EXPECT_EQ(decoded.width, (c.width + 1) / 2 * 2);
    EXPECT_EQ(decoded.height, (c.height + 1) / 2 * 2);
    const int period = std::reduce(delays.begin(), delays.end(), 0, [](int a, int b) { return std::gcd(a, b); });
    const int total = std::reduce(delays.begin(), delays.end());
    // One decoded frame per period: 1060 / 20 gives 53 frames for kDelays. The last frame's
    // duration is not checked.
    ASSERT_EQ(static_cast<int>(decoded.frames.size()), total / period);
    for (std::size_t k = 0; k + 1 < decoded.durationsMs.size(); ++k) EXPECT_EQ(decoded.durationsMs[k], period) << k;
    // shown is each decoded frame's start, and end is where the current source row stops. With
    // kDelays, the frames at 0 and 20 ms come from row 0, and those at 40 to 80 ms from row 1. A
    // single step is enough because no delay is shorter than the period.
    int shown = 0, end = delays[0];
    std::size_t row = 0;
    for (const RgbaImage& frame : decoded.frames) {
      if (shown >= end) end += delays[++row];
      RgbaImage cut(c.width, c.height);
      // Only the first c.width pixels of the first c.height rows are copied, so the even padding
      // is left out of the comparison.
      for (int y = 0; y < c.height; ++y) std::copy_n(frame.at(0, y), c.width * 4, cut.at(0, y));
      // All pixels count here, including those transparent in the source.
      EXPECT_GE(Psnr(source[row], cut, true), c.minimumPsnr) << "frame at " << shown << " ms";
      shown += period;
    }
    return;
  }

  EXPECT_EQ(decoded.width, c.width);
  EXPECT_EQ(decoded.height, c.height);
  // 0 means endless and 1 means once, so loop false must give one play.
  EXPECT_EQ(decoded.loops, c.loop ? 0 : 1);
  // framora-cli info reads the same from the chunks.
  const std::optional<AnimationInfo> info = ReadAnimationInfo(FileBytes(path));
  ASSERT_TRUE(info);
  EXPECT_EQ(info->format, c.kind == Kind::WebP ? "WebP" : "APNG");
  EXPECT_EQ(std::make_pair(info->width, info->height), std::make_pair(c.width, c.height));
  EXPECT_EQ(info->loops, std::optional<int>(c.loop ? 0 : 1));
  // The delays read from the chunks must be exact, while the decoder's durations may differ by 1
  // ms.
  EXPECT_EQ(info->delaysMs, delays);
  ASSERT_EQ(decoded.frames.size(), delays.size());
  for (std::size_t i = 0; i < delays.size(); ++i) {
    EXPECT_NEAR(decoded.durationsMs[i], delays[i], 1) << "frame " << i;
    const RgbaImage& want = source[i];
    const RgbaImage& got = decoded.frames[i];
    int alphaWrong = 0, colourWrong = 0;
    for (int y = 0; y < c.height; ++y)
      for (int x = 0; x < c.width; ++x) {
        alphaWrong += want.at(x, y)[3] != got.at(x, y)[3];
        // Alpha must match everywhere, but colour is compared only where the source is not fully
        // transparent.
        if (want.at(x, y)[3] != 0) colourWrong += !std::equal(want.at(x, y), want.at(x, y) + 3, got.at(x, y));
      }
    EXPECT_EQ(alphaWrong, 0) << "frame " << i;
    if (c.minimumPsnr == 0)
      EXPECT_EQ(colourWrong, 0) << "frame " << i;
    else
      EXPECT_GE(Psnr(want, got, false), c.minimumPsnr) << "frame " << i;
  }
}

// The cases cover lossy and lossless WebP, APNG under both extensions, and the two video formats.
// 47x31 makes the video padding visible, and the StepFirst cases use kStepFirst.
INSTANTIATE_TEST_SUITE_P(
    Formats, EncoderRoundTrip,
    ::testing::Values(Case{"WebPLossy", WebPFormat(), Kind::WebP, 48, 32, 90, false, true, 30.0},
                      Case{"WebPLossless", WebPFormat(), Kind::WebP, 48, 32, -1, true, false, 0},
                      Case{"Apng", ApngFormat("apng"), Kind::Apng, 48, 32, -1, false, true, 0},
                      Case{"PngOnce", ApngFormat("png"), Kind::Apng, 47, 31, -1, false, false, 0},
                      Case{"Mp4OddSize", Mp4Format(), Kind::Video, 47, 31, -1, false, true, 30.0},
                      Case{"WebM", WebMFormat(), Kind::Video, 48, 32, -1, false, true, 30.0},
                      Case{"Mp4StepFirst", Mp4Format(), Kind::Video, 48, 32, -1, false, true, 30.0, &kStepFirst},
                      Case{"WebMStepFirst", WebMFormat(), Kind::Video, 47, 31, 60, false, true, 30.0, &kStepFirst}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// A long WebP clip is encoded in pieces, here of two frames, whose frames are joined into one file.
TEST(FFmpegEncoders, WebPInPiecesShowsEveryFrameForItsTime) {
  const int w = 48, h = 32;
  const auto opaque = [&](int i) {
    RgbaImage image = ClipFrame(w, h, i);
    // Every alpha byte is set to 255, so these frames have no transparent parts.
    for (std::size_t k = 3; k < image.pixels.size(); k += 4) image.pixels[k] = 255;
    return image;
  };
  // A small square on a clear canvas: libwebp clears an opaque frame before it.
  const auto spot = [&](int i) {
    RgbaImage image(w, h);
    for (int y = 10; y < 16; ++y)
      for (int x = 4 + 4 * i; x < 10 + 4 * i; ++x) std::copy_n(std::array<std::uint8_t, 4>{200, 30, 90, 255}.data(), 4, image.at(x, y));
    return image;
  };
  struct PieceCase {
    const char* name;
    std::vector<RgbaImage> frames;
    bool lossless;
    bool sameAsOnePiece;  // libwebp codes each frame as it would in one piece
  };
  const std::vector<PieceCase> cases = {
      {"opaque lossy", {opaque(0), opaque(1), opaque(2), opaque(3), opaque(4), opaque(5), opaque(6)}, false, true},
      {"opaque lossless", {opaque(0), opaque(1), opaque(2), opaque(3), opaque(4)}, true, true},
      // Runs of one picture span pieces, and a piece holds nothing but the repeated frame.
      {"runs", {opaque(0), opaque(0), opaque(0), opaque(0), opaque(1), opaque(1), opaque(2), opaque(2), opaque(2)},
       true, true},
      {"cleared between", {opaque(0), spot(0), opaque(1), spot(1), opaque(2), spot(2), spot(3)}, true, false},
      {"transparent, never cut", {ClipFrame(w, h, 0), ClipFrame(w, h, 1), ClipFrame(w, h, 2), ClipFrame(w, h, 3)},
       true, true},
  };
  QTemporaryDir dir;
  for (const PieceCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<int> delays;
    for (std::size_t i = 0; i < c.frames.size(); ++i) delays.push_back(30 + 10 * static_cast<int>(i));
    // piecePixels sets the piece size in pixels: 2*w*h holds two frames, and 0 asks for one piece.
    const auto encode = [&](long long piecePixels, const QString& name) {
      std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(WebPFormat(piecePixels));
      FrameEncoderSettings settings;
      settings.width = w;
      settings.height = h;
      settings.loop = false;
      settings.lossless = c.lossless;
      settings.quality = c.lossless ? -1 : 90;
      encoder->begin(settings);
      for (std::size_t i = 0; i < c.frames.size(); ++i)
        encoder->add({.index = static_cast<int>(i), .image = c.frames[i], .delayMs = delays[i]});
      const QString path = dir.filePath(name);
      encoder->finish(path);
      return path;
    };
    const QString inPieces = encode(2LL * w * h, QStringLiteral("pieces.webp"));
    const QString whole = encode(0, QStringLiteral("whole.webp"));
    // The two files are byte for byte the same exactly when the case expects libwebp to code each
    // frame as it would in one piece.
    EXPECT_EQ(FileBytes(inPieces) == FileBytes(whole), c.sameAsOnePiece);

    const Decoded decoded = DecodeWebP(Local(inPieces));
    // loop false, so the file plays once.
    EXPECT_EQ(decoded.loops, 1);
    EXPECT_EQ(std::reduce(decoded.durationsMs.begin(), decoded.durationsMs.end()),
              std::reduce(delays.begin(), delays.end()));
    const std::optional<AnimationInfo> info = ReadAnimationInfo(FileBytes(inPieces));
    ASSERT_TRUE(info);
    EXPECT_EQ(info->delaysMs, decoded.durationsMs);
    // What is shown when each source frame begins.
    int start = 0;
    for (std::size_t i = 0; i < c.frames.size(); start += delays[i], ++i) {
      std::size_t k = 0;
      // For each source frame, k moves on while decoded frame k ends at or before that frame's
      // start. For example, with durations 70 and 50, a start of 30 lies in frame 0 and a start of
      // 70 in frame 1. Decoded and source frames need not pair one to one.
      for (int end = decoded.durationsMs.at(0); end <= start; end += decoded.durationsMs.at(++k)) {}
      const RgbaImage& want = c.frames[i];
      const RgbaImage& got = decoded.frames.at(k);
      int alphaWrong = 0, colourWrong = 0;
      for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
          alphaWrong += want.at(x, y)[3] != got.at(x, y)[3];
          if (want.at(x, y)[3] != 0) colourWrong += !std::equal(want.at(x, y), want.at(x, y) + 3, got.at(x, y));
        }
      EXPECT_EQ(alphaWrong, 0) << "frame " << i;
      if (c.lossless)
        EXPECT_EQ(colourWrong, 0) << "frame " << i;
      else
        EXPECT_GE(Psnr(want, got, false), 30.0) << "frame " << i;
    }
  }
}

TEST(FFmpegEncoders, MissingEncoderNamesItAndItsPackageBeforeAnyFrame) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("clip.webp"));
  std::unique_ptr<FrameEncoder> encoder =
      MakeFFmpegEncoder({"webp", "webp", "no_such_encoder", "libavcodec-extra59", false});
  FrameEncoderSettings settings;
  settings.width = settings.height = 8;
  // FAIL() returns from the test, so it is reached only if begin() throws nothing.
  try {
    encoder->begin(settings);
    FAIL() << "begin() accepted a missing encoder";
  } catch (const CodecError& e) {
    EXPECT_EQ(e.code(), ErrorCode::EncoderMissing);
    // The details hold the upper-case format name, the missing encoder and the package to install.
    EXPECT_EQ(e.details(), (std::vector<std::string>{"WEBP", "no_such_encoder", "libavcodec-extra59"}));
  }
  // The error comes before anything is written, so the folder stays empty.
  EXPECT_TRUE(QDir(dir.path()).isEmpty());
}

TEST(FFmpegEncoders, FailedWriteLeavesTheTargetAsItWasAndNoTemporaryFile) {
  QTemporaryDir dir;
  const QDir temporary(temporaryFolder());
  // Earlier export files are listed first, so only files left by this test count.
  const QStringList before = temporary.entryList({QStringLiteral("export-*")}, QDir::Files);
  // One target lies in a folder that does not exist, and the other is an existing directory. Both
  // must fail at finish().
  for (const QString& target : {dir.filePath(QStringLiteral("missing/clip.apng")), dir.path()}) {
    std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(ApngFormat("apng"));
    FrameEncoderSettings settings;
    settings.width = 16;
    settings.height = 12;
    encoder->begin(settings);
    encoder->add({.image = ClipFrame(16, 12, 1), .delayMs = 50});
    EXPECT_THROW(encoder->finish(target), CodecFileError) << Local(target);
  }
  EXPECT_TRUE(QFileInfo(dir.path()).isDir());
  EXPECT_EQ(temporary.entryList({QStringLiteral("export-*")}, QDir::Files), before);
}

// An export killed while FFmpeg writes leaves no file behind: the file being written has no name.
TEST(FFmpegEncoders, AKilledExportLeavesNoTemporaryFile) {
  QTemporaryDir dir;
  const QDir temporary(temporaryFolder());
  const QStringList before = temporary.entryList(QDir::Files | QDir::Hidden);
  // The kill is run in a child process, so SIGKILL ends only that process. _exit keeps the child
  // from returning into the test runner if finish() ever returns.
  const pid_t child = ::fork();
  if (child == 0) {
    std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(Mp4Format());
    FrameEncoderSettings settings;
    settings.width = 320;
    settings.height = 240;
    // Called while the file is being written: the process dies there.
    settings.idle = [] { ::raise(SIGKILL); };
    encoder->begin(settings);
    for (int i = 0; i < 60; ++i) encoder->add({.image = ClipFrame(320, 240, i), .delayMs = 40});
    encoder->finish(dir.filePath(QStringLiteral("clip.mp4")));
    ::_exit(0);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  // If the child was not killed, idle never ran while the file was written, and the test is void.
  ASSERT_TRUE(WIFSIGNALED(status)) << "the export ended before the file was written";
  EXPECT_EQ(temporary.entryList(QDir::Files | QDir::Hidden), before);
  EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("clip.mp4"))));
}

// 12x16 against 16x12 has the same pixel count, so the refusal must come from the width and height
// themselves.
TEST(FFmpegEncoders, FrameOfAnotherSizeIsRefused) {
  std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(WebPFormat());
  FrameEncoderSettings settings;
  settings.width = 16;
  settings.height = 12;
  encoder->begin(settings);
  EXPECT_THROW(encoder->add({.image = ClipFrame(12, 16, 0), .delayMs = 50}), CodecError);
}

// A file cut anywhere is refused as damaged (or is no longer recognised), never read beyond.
TEST(ReadAnimationInfo, CutFilesAreDamaged) {
  QTemporaryDir dir;
  for (const FFmpegFormat& format : {WebPFormat(), ApngFormat("apng")}) {
    const QString path = dir.filePath(QStringLiteral("cut.") + QString::fromLatin1(format.extension));
    std::unique_ptr<FrameEncoder> encoder = MakeFFmpegEncoder(format);
    FrameEncoderSettings settings;
    settings.width = 16;
    settings.height = 12;
    encoder->begin(settings);
    for (int i = 0; i < 3; ++i) encoder->add({.image = ClipFrame(16, 12, i), .delayMs = 30 + i * 10});
    encoder->finish(path);
    const std::vector<std::uint8_t> whole = FileBytes(path);
    ASSERT_TRUE(ReadAnimationInfo(whole)) << format.extension;
    // Every prefix is tried, from empty to one byte short. Each must give no info or a DamagedFile
    // error; any other exception fails the test.
    for (std::size_t size = 0; size < whole.size(); ++size) {
      const std::vector<std::uint8_t> cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(size));
      try {
        EXPECT_FALSE(ReadAnimationInfo(cut)) << format.extension << " cut at " << size;
      } catch (const CodecError& e) {
        EXPECT_EQ(e.code(), ErrorCode::DamagedFile);
      }
    }
  }
  // A GIF header is simply not recognised here: no info, and no error.
  EXPECT_FALSE(ReadAnimationInfo({'G', 'I', 'F', '8', '9', 'a'}));
}

TEST(FrameEncoderForExtension, PicksTheFormatByExtension) {
  // Extensions are matched without regard to case. A bare name such as "webp" with no dot, or an
  // unknown extension, gives no encoder.
  const std::pair<const char*, const char*> cases[] = {
      {"a.webp", "webp"}, {"b.WebP", "webp"}, {"c.apng", "apng"}, {"d.png", "png"},
      {"e.mp4", "mp4"},   {"f.webm", "webm"}, {"g.gif", "gif"},   {"h.bmp", nullptr}, {"webp", nullptr}};
  for (const auto& [name, extension] : cases) {
    const std::unique_ptr<FrameEncoder> encoder = FrameEncoderForExtension(QString::fromLatin1(name));
    const QString got = encoder ? encoder->extension() : QStringLiteral("none");
    EXPECT_EQ(got, extension ? QString::fromLatin1(extension) : QStringLiteral("none")) << name;
  }
}

TEST(ConstantRateFor, KeepsEveryDelayWhenACommonPeriodAllowsIt) {
  struct Row {
    std::vector<int> delays;
    int period;
    std::vector<int> repeats;
  };
  // The period is the delays' gcd when it is long enough: {1000,1500} gives 500 with 2 and 3
  // repeats. For {33,33,34} the gcd is 1, so 33 ms is used, and the clip ends at 99 ms instead of
  // 100.
  const Row rows[] = {
      {{40, 60, 100}, 20, {2, 3, 5}},
      {{100, 100}, 100, {1, 1}},
      {{1000, 1500}, 500, {2, 3}},
      {{33, 33, 34}, 33, {1, 1, 1}},  // no common period of 10 ms or more: ends within 1 ms
  };
  for (const Row& row : rows) {
    const ConstantRate rate = ConstantRateFor(row.delays);
    EXPECT_EQ(rate.periodMs, row.period);
    EXPECT_EQ(rate.repeats, row.repeats);
  }
}

TEST(ConstantRateFor, CarriesTheRoundingErrorAndShowsEveryFrame) {
  const std::vector<std::vector<int>> lists = {{45, 40, 45, 40}, {17, 23, 31, 29, 40}, {12, 13, 250, 11}, {5, 5, 5, 5}};
  for (const std::vector<int>& delays : lists) {
    const ConstantRate rate = ConstantRateFor(delays);
    ASSERT_EQ(rate.repeats.size(), delays.size());
    EXPECT_GE(rate.periodMs, kMinimumPeriodMs);
    // units * periodMs is where frame i ends in the video, and time is where it should end. Every
    // frame gets at least one repeat, so none is dropped.
    int time = 0, units = 0;
    for (std::size_t i = 0; i < delays.size(); ++i) {
      EXPECT_GE(rate.repeats[i], 1);
      time += delays[i];
      units += rate.repeats[i];
      // Ends stay within half a period of their times unless a frame is shorter than a period.
      if (delays[i] >= rate.periodMs) EXPECT_LE(std::abs(units * rate.periodMs - time), rate.periodMs / 2 + 1);
    }
  }
}

} // namespace
} // namespace framora
