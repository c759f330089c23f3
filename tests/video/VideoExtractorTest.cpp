/*
 * Tests video frame extraction in three stages. First come the pure rules: the frame delay, frame
 * file names, and the texts in both languages. Then ExtractAviFrames runs on videos that
 * test::WriteTestVideo writes into a temporary folder. Last come damaged, empty or missing files.
 * The ExtractTest fixture owns the folder, the frames subfolder, a ScriptedPrompter that answers
 * questions and records boxes, and the VideoPart that run() passes on; each test sets part or
 * queues answers before calling run(). Frame content is checked by sampling three grey bands whose
 * levels follow the frame's index, so lost, doubled or reordered frames show up as wrong greys.
 */
#include "video/VideoExtractor.h"

#include "codec/BmpFile.h"
#include "support/ScriptedPrompter.h"
#include "video/TestVideo.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace framora {
namespace {

using test::ScriptedPrompter;
using test::TestVideoSpec;

// ---- the rules in isolation -------------------------------------------------------------------

TEST(SuggestedFrameDelay, RoundsToHundredsWithHalvesToEvenAndNeverZero) {
  // Each case gives a run time in seconds, the end value and the expected delay in ms. The cases
  // show the rule: the run time in ms is divided by end + 1, rounded to hundreds with halves to
  // even, and a result of 0 becomes 100. For example, 10 s with end 50 gives 10000 / 51 ≈ 196, so
  // 200; 2.5 s with end 9 gives exactly 250, which goes down to the even 200.
  struct Case {
    double seconds;
    long long end;
    int delay;
  };
  const Case cases[] = {
      {10, 250, 100},  // 39.8 -> 0 -> 100
      {10, 50, 200},   // 196
      {0.5, 9, 100},   // exactly 50 -> 0 -> 100
      {1.5, 9, 200},   // exactly 150
      {2.5, 9, 200},   // exactly 250
      {3.5, 9, 400},   // exactly 350
      {10, 9, 1000},
      {0, 250, 100},   // unknown run time
      {10, 0, 10000},
      {10, -1, 100},   // nothing to divide by
      {std::numeric_limits<double>::quiet_NaN(), 10, 100},
      {-5, 10, 100},
  };
  for (const Case& c : cases)
    EXPECT_EQ(SuggestedFrameDelay(c.seconds, c.end), c.delay) << c.seconds << " s, end " << c.end;
  // A huge run time must not overflow into a zero or negative delay.
  EXPECT_GT(SuggestedFrameDelay(1e300, 1), 0);
}

TEST(AviFrameFileName, HasAtLeastTwoDigits) {
  // Numbers below 10 get a leading zero, and from 100 on the number is written in full, so the
  // names are not all the same length.
  const std::pair<long long, const char*> cases[] = {
      {1, "avframe01.bmp"}, {9, "avframe09.bmp"}, {10, "avframe10.bmp"},
      {99, "avframe99.bmp"}, {100, "avframe100.bmp"}, {500, "avframe500.bmp"}};
  for (const auto& [n, name] : cases) EXPECT_EQ(AviFrameFileName(n), QString::fromLatin1(name));
}

TEST(AviTexts, BothLanguages) {
  const AviTexts en = AviTexts::forLanguage(Language::English), de = AviTexts::forLanguage(Language::German);
  EXPECT_EQ(en.saveFramesNow, "Save frames now?");
  EXPECT_EQ(en.framesSaved, "Frames saved");
  EXPECT_EQ(en.cannotOpenAvi, "Could not open AVI file!");
  EXPECT_EQ(en.tooManyFrames, "AVI contains more than 500 frames. 500 frames can be used for gif animation.");
  EXPECT_EQ(de.saveFramesNow, "Einzelbilder jetzt speichern?");
  EXPECT_EQ(de.framesSaved, "Einzelbilder gespeichert");
  EXPECT_EQ(de.cannotOpenAvi, QString::fromUtf8("AVI kann nicht geöffnet werden!"));
  EXPECT_EQ(de.tooManyFrames, QString::fromUtf8("AVI enthält mehr als 500 Einzelbilder. Für Gif-Animationen "
                                                "können 500 Bilder verwendet werden."));
}

// ---- extraction from real files --------------------------------------------------------------

class ExtractTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString frames;  // output folder
  // Answers yes/no questions from its yesNoAnswers queue and records every question and message,
  // so tests can check them afterwards.
  ScriptedPrompter prompter;
  VideoPart part;  // what run() extracts

  // Each test gets a fresh temporary folder with an empty frames subfolder inside it.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    frames = dir.filePath("frames");
    ASSERT_TRUE(QDir().mkpath(frames));
  }

  // Writes a test video under the temporary folder; QFile::encodeName turns the path into the
  // local 8-bit form the writer takes.
  QString make(const QString& name, const TestVideoSpec& spec) {
    const QString path = dir.filePath(name);
    test::WriteTestVideo(QFile::encodeName(path).toStdString(), spec);
    return path;
  }

  // Queues exactly one answer for the save question. part is copied into the request here, so
  // tests set it before calling.
  AviExtractResult run(const QString& path, bool answer = true, Language language = Language::English) {
    prompter.yesNoAnswers.enqueue(answer);
    AviExtractRequest request;
    request.folder = frames;
    request.texts = AviTexts::forLanguage(language);
    request.prompter = &prompter;
    request.part = part;
    return ExtractAviFrames(path, request);
  }

  QString framePath(int n) const { return frames + '/' + AviFrameFileName(n); }

  // Name order is alphabetical, so avframe100.bmp sorts before avframe11.bmp; tests that need
  // numeric order sort again.
  QStringList framesOnDisk() const {
    return QDir(frames).entryList({"avframe*.bmp"}, QDir::Files, QDir::Name);
  }

  // The frame file shows frame `index` at the video's size.
  void expectFrame(int number, int index, int width = 32, int height = 24) const {
    SCOPED_TRACE(("frame file " + QString::number(number)).toStdString());
    const Bitmap bmp = LoadBmpFile(QFile::encodeName(framePath(number)).toStdString());
    ASSERT_EQ(bmp.width(), width);
    ASSERT_EQ(bmp.height(), height);
    EXPECT_EQ(bmp.bitsPerPixel(), 24);
    for (int band = 0; band < 3; ++band) {
      // Samples the middle row of each third of the picture: a height of 24 gives rows 4, 12 and
      // 20, all at column width / 2.
      const int y = band * height / 3 + height / 6;
      const Rgb px = bmp.pixel(width / 2, y);
      const int want = test::DigitGrey(test::BandDigit(index, band));
      // The tolerance of 12 grey levels leaves room for lossy codecs.
      EXPECT_NEAR(px.r, want, 12) << "band " << band;
      EXPECT_NEAR(px.g, want, 12) << "band " << band;
      EXPECT_NEAR(px.b, want, 12) << "band " << band;
    }
  }
};

// delay and runTime are the expected Delay ms and Run time sec values; for example 250 frames at
// 25 fps run 10 s, and 10000 / 251 ≈ 40 rounds to 0, so the delay is 100.
struct VideoCase {
  const char* name;
  const char* file;
  TestVideoSpec spec;
  int delay;
  int runTime;
};

// Prints only the name, so gtest output names the case instead of dumping the struct.
void PrintTo(const VideoCase& c, std::ostream* os) { *os << c.name; }

class ExtractVideos : public ExtractTest, public ::testing::WithParamInterface<VideoCase> {};

// Every container and codec the same way: six info lines, one file per frame in order, the
// question asked once, "Frames saved" at the end.
TEST_P(ExtractVideos, ListsFactsAndWritesEveryFrameInOrder) {
  const VideoCase& c = GetParam();
  // Skips rather than fails when the linked FFmpeg has no encoder for this codec.
  if (!avcodec_find_encoder(c.spec.codec)) GTEST_SKIP() << "this FFmpeg has no encoder for " << c.name;
  const QString path = make(c.file, c.spec);
  const AviExtractResult r = run(path);

  ASSERT_EQ(r.outcome, AviOutcome::Done) << r.message.toStdString();
  EXPECT_TRUE(r.saved);
  ASSERT_EQ(r.frameDelay, c.delay);
  const QStringList info = {"AVI File: " + path, "AVI Height px: " + QString::number(c.spec.height),
                            "AVI Width  px: " + QString::number(c.spec.width),
                            "Run time  sec: " + QString::number(c.runTime),
                            "Images:        " + QString::number(c.spec.frames),
                            "Delay ms:      " + QString::number(c.delay)};
  // Six info lines, then one path per frame: lines[6] is frame file 1, hence lines[5 + n] below.
  ASSERT_EQ(r.lines.size(), 6 + c.spec.frames);
  EXPECT_EQ(r.lines.mid(0, 6), info);
  for (int n = 1; n <= c.spec.frames; ++n) EXPECT_EQ(r.lines[5 + n], framePath(n));
  EXPECT_EQ(r.frameFiles, r.lines.mid(6));
  EXPECT_EQ(framesOnDisk().size(), c.spec.frames);
  // Samples both ends and the middle; file n must show index n - 1, which catches frames that were
  // dropped or reordered.
  for (int n : {1, 2, c.spec.frames / 2, c.spec.frames - 1, c.spec.frames})
    expectFrame(n, n - 1, c.spec.width, c.spec.height);

  EXPECT_EQ(prompter.questions, QStringList{"Save frames now?"});
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(prompter.messages[0].text, "Frames saved");
  // No temporary file is left beside the frames.
  EXPECT_EQ(QDir(frames).entryList(QDir::Files).size(), c.spec.frames);
}

INSTANTIATE_TEST_SUITE_P(
    Containers, ExtractVideos,
    ::testing::Values(
        VideoCase{"Avi10s250Frames", "a.avi", {"avi", AV_CODEC_ID_MJPEG, 250, 25}, 100, 10},
        VideoCase{"Avi10s50Frames", "b.avi", {"avi", AV_CODEC_ID_MJPEG, 50, 5}, 200, 10},
        VideoCase{"AviMpeg4WithBFrames", "c.avi", {"avi", AV_CODEC_ID_MPEG4, 50, 5, 32, 24, 2}, 200, 10},
        VideoCase{"Mp4H264", "d.mp4", {"mp4", AV_CODEC_ID_H264, 50, 5}, 200, 10},
        // Rows of an odd width need padding in the BMP.
        VideoCase{"OddSize", "h.avi", {"avi", AV_CODEC_ID_MJPEG, 20, 2, 35, 27}, 500, 10},
        VideoCase{"Mp4Mpeg4", "e.mp4", {"mp4", AV_CODEC_ID_MPEG4, 250, 25}, 100, 10},
        // Matroska keeps no frame count: counted by decoding.
        VideoCase{"MatroskaCountedByDecoding", "f.mkv", {"matroska", AV_CODEC_ID_MJPEG, 50, 5}, 200, 10},
        // A bare MJPEG stream has neither rate nor duration: run time 0 and the fallback delay.
        VideoCase{"RawStreamWithoutRate", "g.mjpeg", {"mjpeg", AV_CODEC_ID_MJPEG, 20, 5}, 100, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A part of a 10-second video of 50 frames (frame i shown from i / 5 s): its frames by their
// times, at most the rate chosen, at the size chosen, numbered from 1; the info lines as for
// the whole video but for the delay of a chosen rate.
TEST_F(ExtractTest, APartTakesItsTimesRateAndSize) {
  // first, step and count say which source frames the files must show. At 5 fps a start at 2 s is
  // frame 10, and a rate of 2.5 fps takes every second frame.
  struct Case {
    const char* name;
    TestVideoSpec spec;
    VideoPart part;
    int first, step, count;  // frames taken: first, first + step, ...
    int width, height, delay;
  };
  const TestVideoSpec avi{"avi", AV_CODEC_ID_MJPEG, 50, 5};
  const TestVideoSpec mp4{"mp4", AV_CODEC_ID_MPEG4, 50, 5, 32, 24, 2};
  // Each part is given as from, to, fps, width, height. The cases show that a to of 0 means the
  // video's end, an fps of 0 keeps every frame, and a zero size follows the aspect ratio (16 wide
  // gives 12 high, 48 high gives 64 wide). 2 s to 6 s takes frames 10 to 29, 20 in all; from 8 s
  // at 1 fps leaves only frames 40 and 45, with delay 1000 / 1.
  for (const Case& c : {Case{"2 s to 6 s", avi, {2, 6}, 10, 1, 20, 32, 24, 200},
                        Case{"2 s to 6 s at 2.5 fps", avi, {2, 6, 2.5}, 10, 2, 10, 32, 24, 400},
                        Case{"from 8 s at 1 fps", avi, {8, 0, 1}, 40, 5, 2, 32, 24, 1000},
                        Case{"half the width", avi, {0, 0, 0, 16}, 0, 1, 50, 16, 12, 200},
                        Case{"given size", avi, {0, 1, 0, 64, 20}, 0, 1, 5, 64, 20, 200},
                        Case{"seek past B-frames", mp4, {5.2, 7, 0, 0, 48}, 26, 1, 9, 64, 48, 200}}) {
    SCOPED_TRACE(c.name);
    // Each case starts with an empty frames folder and no messages, so the counts and the last
    // message belong to this case alone.
    QDir(frames).removeRecursively();
    QDir().mkpath(frames);
    prompter.messages.clear();
    part = c.part;
    // The container's format name becomes the file extension, for example part.avi.
    const QString path = make(QStringLiteral("part.") + c.spec.format, c.spec);
    const AviExtractResult r = run(path);
    ASSERT_EQ(r.outcome, AviOutcome::Done) << r.message.toStdString();
    // The Images line keeps the whole video's count even when only a part is taken.
    EXPECT_EQ(r.lines[4], "Images:        50");
    EXPECT_EQ(r.lines[5], "Delay ms:      " + QString::number(c.delay));
    EXPECT_EQ(r.frameDelay, c.delay);
    ASSERT_EQ(r.frameFiles.size(), c.count);
    EXPECT_EQ(r.lines.mid(6), r.frameFiles);
    EXPECT_EQ(framesOnDisk().size(), c.count);
    for (int n = 1; n <= c.count; ++n) {
      EXPECT_EQ(r.frameFiles[n - 1], framePath(n));
      expectFrame(n, c.first + (n - 1) * c.step, c.width, c.height);
    }
    EXPECT_EQ(prompter.texts().last(), "Frames saved");
  }
}

TEST_F(ExtractTest, APartThatDoesNotFitTheVideoIsRefusedNamingItsTimes) {
  const QString path = make("v.avi", {"avi", AV_CODEC_ID_MJPEG, 50, 5});
  struct Case {
    VideoPart part;
    const char* english;
  };
  // {12} sets only the start, while the video runs 10 s.
  for (const Case& c : {Case{{5, 3}, "The end (3.00 s) must lie after the start (5.00 s)."},
                        Case{{12}, "The start (12.00 s) lies beyond the video's end (10.00 s)."}}) {
    SCOPED_TRACE(c.english);
    part = c.part;
    prompter.messages.clear();
    const AviExtractResult r = run(path);
    EXPECT_EQ(r.outcome, AviOutcome::BadPart);
    // Only four info lines are listed when the part is refused; Images and Delay do not follow.
    EXPECT_EQ(r.lines.size(), 4);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].text, c.english);
    EXPECT_TRUE(framesOnDisk().isEmpty());
    // problem() judges a part against a given length alone, so the German text can be checked
    // without extracting anything.
    EXPECT_FALSE(part.problem(10, Language::German).isEmpty());
  }
  EXPECT_EQ((VideoPart{5, 3}.problem(10, Language::German)), "Das Ende (3.00 s) muss nach dem Anfang (5.00 s) liegen.");
}

TEST_F(ExtractTest, MoreThan500FramesWarnsAndWritesTheFirst500) {
  // 1200 frames at 25 fps run 48 s, and 48000 / 1201 ≈ 40 ms rounds to 0, hence the 100 ms delay
  // line.
  const QString path = make("long.avi", {"avi", AV_CODEC_ID_MJPEG, 1200, 25});
  const AviExtractResult r = run(path);
  ASSERT_EQ(r.outcome, AviOutcome::Done);
  EXPECT_TRUE(r.capped);
  // frames counts the whole video while only 500 files are written, giving 6 + 500 lines.
  EXPECT_EQ(r.frames, 1200);
  EXPECT_EQ(r.lines[4], "Images:        1200");
  EXPECT_EQ(r.lines[5], "Delay ms:      100");
  ASSERT_EQ(r.lines.size(), 506);
  EXPECT_EQ(r.lines.last(), framePath(500));

  QStringList expected;
  for (int n = 1; n <= 500; ++n) expected.append(AviFrameFileName(n));
  QStringList onDisk = framesOnDisk();
  // Sorting by length first undoes the name order that puts avframe100.bmp before avframe11.bmp.
  std::sort(onDisk.begin(), onDisk.end(), [](const QString& a, const QString& b) {
    return a.size() != b.size() ? a.size() < b.size() : a < b;
  });
  EXPECT_EQ(onDisk, expected);
  expectFrame(500, 499);

  // Exactly two boxes: the warning, then Frames saved.
  ASSERT_EQ(prompter.messages.size(), 2);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(prompter.messages[0].text, AviTexts::forLanguage(Language::English).tooManyFrames);
  EXPECT_EQ(prompter.messages[1].text, "Frames saved");
  // The warning comes before the question.
  EXPECT_EQ(prompter.questions.size(), 1);
}

TEST_F(ExtractTest, AnsweringNoLeavesSixLinesAndNoFiles) {
  const QString path = make("b.avi", {"avi", AV_CODEC_ID_MJPEG, 50, 5});
  const AviExtractResult r = run(path, false);
  EXPECT_EQ(r.outcome, AviOutcome::Declined);
  EXPECT_FALSE(r.saved);
  // The delay is worked out before the question, so it is set even though nothing is saved.
  EXPECT_EQ(r.frameDelay, 200);
  EXPECT_EQ(r.lines.size(), 6);
  EXPECT_TRUE(framesOnDisk().isEmpty());
  // Declining is silent; no Frames saved box appears.
  EXPECT_TRUE(prompter.messages.isEmpty());
}

TEST_F(ExtractTest, ReadOnlyFrameFileIsSkippedSilentlyAndKept) {
  const QString path = make("b.avi", {"avi", AV_CODEC_ID_MJPEG, 10, 5});
  {
    QFile old(framePath(3));
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old frame");
  }
  // Frame file 3 already exists and is read-only before extraction starts.
  ASSERT_TRUE(QFile::setPermissions(framePath(3), QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther));

  const AviExtractResult r = run(path);
  EXPECT_EQ(r.outcome, AviOutcome::Done);
  EXPECT_TRUE(r.saved);
  QStringList expected;
  // File 3 is left out of the list, but the numbering does not shift: file 4 still holds index 3.
  for (int n : {1, 2, 4, 5, 6, 7, 8, 9, 10}) expected.append(framePath(n));
  EXPECT_EQ(r.lines.mid(6), expected);
  expectFrame(2, 1);
  expectFrame(4, 3);
  QFile old(framePath(3));
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "old frame");
  // No box reports the skipped file; the only box is Frames saved.
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].text, "Frames saved");
}

TEST_F(ExtractTest, ExistingFramesAreReplacedAndHigherNumbersStay) {
  // Five frames write files 1 to 5. File 2 gets the new frame, and file 7, beyond this run, keeps
  // its older content.
  const QString path = make("b.avi", {"avi", AV_CODEC_ID_MJPEG, 5, 5});
  for (int n : {2, 7}) {
    QFile f(framePath(n));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("older run");
  }
  ASSERT_EQ(run(path).outcome, AviOutcome::Done);
  expectFrame(2, 1);
  QFile seven(framePath(7));
  ASSERT_TRUE(seven.open(QIODevice::ReadOnly));
  EXPECT_EQ(seven.readAll(), "older run");
}

TEST_F(ExtractTest, FolderThatCannotTakeFilesIsReportedNotCalledSaved) {
  const QString path = make("b.avi", {"avi", AV_CODEC_ID_MJPEG, 5, 5});
  QFile blocker(dir.filePath("not-a-folder"));
  ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
  blocker.close();
  // frames now names a plain file, so no frame file can be created there; the error box must quote
  // this path.
  frames = blocker.fileName();
  const AviExtractResult r = run(path);
  EXPECT_FALSE(r.saved);
  // The six info lines are still listed, but no frame lines follow.
  EXPECT_EQ(r.lines.size(), 6);
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(prompter.messages[0].text, "Frames could not be saved in: " + frames);
}

// The same extraction for a caller without a window: no question, no boxes, progress per frame.
TEST_F(ExtractTest, RunsWithoutAWindowWhenTheAnswerIsGiven) {
  const QString path = make("b.avi", {"avi", AV_CODEC_ID_MJPEG, 12, 5});
  // No prompter is set. saveFrames replaces the question, and addLine and progress take the place
  // of the boxes.
  AviExtractRequest request;
  request.folder = frames;
  request.saveFrames = true;
  // maxFrames caps the 12 frames at 10, giving 6 + 10 lines and progress totals of 10.
  request.maxFrames = 10;
  QStringList streamed;
  QList<std::pair<int, int>> progress;
  request.addLine = [&](const QString& line) { streamed.append(line); };
  request.progress = [&](int done, int total) { progress.append({done, total}); };
  const AviExtractResult r = ExtractAviFrames(path, request);
  EXPECT_EQ(r.outcome, AviOutcome::Done);
  EXPECT_TRUE(r.capped);
  EXPECT_EQ(streamed, r.lines);
  EXPECT_EQ(r.lines.size(), 16);
  ASSERT_EQ(progress.size(), 10);
  // progress is called once per written frame with the running count, from (1, 10) to (10, 10).
  for (int i = 0; i < 10; ++i) EXPECT_EQ(progress[i], std::make_pair(i + 1, 10));
  EXPECT_EQ(framesOnDisk().size(), 10);
}

TEST_F(ExtractTest, CountingAVideoWithoutFrameCountKeepsReportingProgress) {
  const QString path = make("long.mkv", {"matroska", AV_CODEC_ID_MJPEG, 64, 25});
  AviExtractRequest request;
  request.folder = frames;
  // Nothing is saved, so only the frame count found by decoding is exercised.
  request.saveFrames = false;
  int busy = 0;
  // Counts calls of (0, 0), the form progress takes while frames are counted without a known
  // total; the 64 frames must produce at least two.
  request.progress = [&](int done, int total) { busy += done == 0 && total == 0; };
  const AviExtractResult r = ExtractAviFrames(path, request);
  EXPECT_EQ(r.frames, 64);
  EXPECT_GE(busy, 2);
}

// ---- files that are not usable videos ----------------------------------------------------------

enum class Damage { Garbage, Empty, Missing, AudioOnly, UnknownCodec, Truncated };

struct DamageCase {
  const char* name;
  Damage damage;
  Language language;
  AviOutcome outcome;
  MessageKind kind;
  const char* text;  // empty: "Error creating frame " + the frames written
  // Hard failures carry the caption Error; the frame error's warning has none.
  bool errorCaption;
  int infoLines;     // before the frame lines
};

void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }

class DamagedFiles : public ExtractTest, public ::testing::WithParamInterface<DamageCase> {
protected:
  // Writes damaged.avi damaged in the requested way; Missing writes nothing, so the path does not
  // exist.
  QString damagedFile(Damage damage) {
    const QString path = dir.filePath("damaged.avi");
    auto writeBytes = [&](const QByteArray& bytes) {
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    };
    switch (damage) {
    case Damage::Garbage: {
      QByteArray bytes;
      // A fixed formula gives the same 4096 bytes on every run.
      for (int i = 0; i < 4096; ++i) bytes.append(static_cast<char>((i * 7919) % 251));
      writeBytes(bytes);
      break;
    }
    case Damage::Empty: writeBytes({}); break;
    case Damage::Missing: break;
    case Damage::AudioOnly: test::WriteAudioOnlyAvi(QFile::encodeName(path).toStdString()); break;
    case Damage::UnknownCodec:
    case Damage::Truncated: {
      // Starts from a valid 40-frame MJPEG AVI and damages it below.
      make("damaged.avi", {"avi", AV_CODEC_ID_MJPEG, 40, 5});
      QFile f(path);
      EXPECT_TRUE(f.open(QIODevice::ReadOnly));
      QByteArray bytes = f.readAll();
      f.close();
      if (damage == Damage::UnknownCodec) {
        // A FourCC no decoder knows, in the stream header and the format block.
        const qsizetype headers = bytes.indexOf("movi");
        // Only the hits before movi are replaced, so the frame data stays as it was. Each search
        // resumes after the previous hit, and if movi is absent, headers is -1 and nothing is
        // replaced.
        for (qsizetype at = bytes.indexOf("MJPG"); at >= 0 && at < headers; at = bytes.indexOf("MJPG", at + 4))
          bytes.replace(at, 4, "QQQQ");
      } else {
        // Halving keeps the start of the file but loses later frames, so decoding fails part way
        // through.
        bytes.truncate(bytes.size() / 2);
      }
      writeBytes(bytes);
      break;
    }
    }
    return path;
  }
};

TEST_P(DamagedFiles, GiveTheirErrorBoxAndKeepWhatWasListed) {
  const DamageCase& c = GetParam();
  const QString path = damagedFile(c.damage);
  const AviExtractResult r = run(path, true, c.language);
  EXPECT_EQ(r.outcome, c.outcome);
  ASSERT_EQ(prompter.messages.size(), 1) << prompter.texts().join('|').toStdString();
  const auto& m = prompter.messages[0];
  EXPECT_EQ(m.kind, c.kind);
  // For a frame error the message counts the frame files written, which can vary by decoder, so it
  // is built from the result.
  const QString text = *c.text ? QString::fromUtf8(c.text) : "Error creating frame " + QString::number(r.frameFiles.size());
  EXPECT_EQ(m.text, text);
  // Error boxes must carry the Error caption; the others must have an empty one.
  EXPECT_EQ(m.caption, c.errorCaption ? QString("Error") : QString());
  ASSERT_GE(r.lines.size(), c.infoLines);
  // Every line after the info lines is a frame file path.
  EXPECT_EQ(r.lines.size(), c.infoLines + r.frameFiles.size());
  if (c.outcome == AviOutcome::FrameError) {
    // The frames before the broken one stay on disk and in the list.
    EXPECT_GT(r.frameFiles.size(), 0);
    // Fewer than the file's 40 frames, because the cut lost the rest.
    EXPECT_LT(r.frameFiles.size(), 40);
    EXPECT_EQ(framesOnDisk().size(), r.frameFiles.size());
  } else {
    EXPECT_TRUE(r.frameFiles.isEmpty());
    // Failures before the save question never ask it.
    EXPECT_TRUE(prompter.questions.isEmpty());
  }
}

// AudioOnly and UnknownCodec fail after four info lines, while Garbage, Empty and Missing list
// nothing at all.
INSTANTIATE_TEST_SUITE_P(
    Files, DamagedFiles,
    ::testing::Values(
        DamageCase{"Garbage", Damage::Garbage, Language::English, AviOutcome::CannotOpen, MessageKind::Error,
                   "Could not open AVI file!", true, 0},
        DamageCase{"EmptyGerman", Damage::Empty, Language::German, AviOutcome::CannotOpen, MessageKind::Error,
                   "AVI kann nicht geöffnet werden!", true, 0},
        DamageCase{"Missing", Damage::Missing, Language::English, AviOutcome::CannotOpen, MessageKind::Error,
                   "Could not open AVI file!", true, 0},
        DamageCase{"AudioOnly", Damage::AudioOnly, Language::English, AviOutcome::NoVideoStream, MessageKind::Error,
                   "Creating AVI stream failed!", true, 4},
        DamageCase{"UnknownCodec", Damage::UnknownCodec, Language::German, AviOutcome::NoDecoder, MessageKind::Error,
                   "Decompressing video frames failed!", true, 4},
        DamageCase{"Truncated", Damage::Truncated, Language::English, AviOutcome::FrameError, MessageKind::Warning, "", false, 6}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace framora
