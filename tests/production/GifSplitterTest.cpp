// Load GIF and split: the frame files, the rows, the boxes and what a failure leaves.
#include "production/GifSplitter.h"
#include "production/GifBuilder.h"

#include "ProductionFixture.h"
#include "codec/SeenFrames.h"

#include "codec/GifModelReader.h"
#include "framelist/FrameListEditor.h"
#include "platform/TextFile.h"

#include <unistd.h>

namespace framora::test {
namespace {

// Describes one frame for writeGif. Sizes and offsets are in pixels on the logical screen. Delay
// and disposal go into the frame's graphic control block, which is only created when delay is 0 or
// more. An initializer with six values leaves transparent at -1, so the block carries no
// transparent index.
struct FrameSpec {
  int w, h, left, top;
  int delay;     // -1: no graphic control block
  int disposal;
  int transparent = -1;  // transparent index, -1 none
};

// An 8-bit frame picture whose colours tell frames apart.
Bitmap SmallPalettePicture(int w, int h, int seed) {
  // The palette has four entries: red is seed*50+i, green is i*60 and blue is always 7, so frames
  // built with different seeds share no colour. Each pixel's index is (x+y+seed)%4; for example,
  // seed 1 at (0,0) uses index 1.
  Bitmap b(w, h, 8);
  for (int i = 0; i < 4; ++i)
    b.palette().push_back(Rgb{static_cast<std::uint8_t>(seed * 50 + i), static_cast<std::uint8_t>(i * 60), 7});
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) b.row(y)[x] = static_cast<std::uint8_t>((x + y + seed) % 4);
  return b;
}

// Wires a fresh editor and splitter to the fixture's prompter. Frame files go into out, and the
// GIFs the tests write go into the fixture's dir.
class SplitTest : public ProductionTest {
protected:
  FrameListEditor editor;
  // The splitter holds the editor, and editor is declared first, so it is fully constructed before
  // the splitter receives it.
  GifSplitter splitter{editor, prompter};
  QTemporaryDir out;
  // Records what the splitter tells the window.
  struct Recorder : SplitObserver {
    QStringList events;
    bool newRan = false;
    // Calls the base after setting the flag, so the list is still reset when a test checks whether
    // New ran.
    void newList(FrameListEditor& e) override {
      newRan = true;
      SplitObserver::newList(e);
    }
    // Records the path and the frame count of the preview image, for example "play <path> 3".
    void playAnimation(const QString& p, const std::shared_ptr<PreviewGIFImage>& image) override {
      events << QStringLiteral("play %1 %2").arg(p).arg(image->Count());
    }
    void status(const QString& p, const QString& s) override { events << "status " + p + " " + s; }
    void clearAnimation() override { events << "clear"; }
    void hideStopButton() override { events << "hideStop"; }
  } told;
  // An alias, so tests can read and clear the recorder's events directly.
  QStringList& events = told.events;

  // The observer is attached here, before any test body runs, so every event from the first call
  // is recorded.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid() && out.isValid());
    splitter.observer = &told;
  }

  // Frames get seeds 0, 1, 2 and so on in order, so each frame has its own colours. screenW and
  // screenH default to 0 and are only the starting screen size.
  QString writeGif(const QString& name, const std::vector<FrameSpec>& frames, int screenW = 0, int screenH = 0) {
    GIFImage image;
    image.SetWidth(screenW);
    image.SetHeight(screenH);
    int seed = 0;
    for (const FrameSpec& f : frames) {
      GIFFrame& frame = image.Add(SmallPalettePicture(f.w, f.h, seed++));
      frame.SetLeft(f.left);
      frame.SetTop(f.top);
      // This runs after SetLeft/SetTop, so it sees the frame's final position.
      image.GrowScreenFor(frame);
      if (f.delay >= 0) {
        auto& gce = GIFGraphicControlExtension::Create(frame);
        gce.SetDelay(f.delay);
        gce.SetDisposal(f.disposal);
        if (f.transparent >= 0) {
          gce.SetTransparentColorIndex(f.transparent);
          gce.SetTransparent(true);
        }
      }
    }
    // The file is written through local(), but the path() form is returned, because that form is
    // what the splitter is given.
    image.SaveToFile(local(path(name)));
    return path(name);
  }
  // Copies every model row, including rows not in use, so a comparison also fixes how many rows
  // the model holds.
  std::vector<FrameRow> rows() const {
    std::vector<FrameRow> r;
    for (int i = 0; i < editor.model().rowCount(); ++i) r.push_back(editor.model().row(i));
    return r;
  }
  // The model can keep rows after a reset, so emptiness means that no row is in use, not that
  // rowCount is 0.
  bool listIsEmpty() const {
    for (int i = 0; i < editor.model().rowCount(); ++i)
      if (editor.model().inUse(i)) return false;
    return true;
  }
};

// Stored delays 10, 50 and 100 become "100", "500" and "1000" in the list (times ten). Disposals
// 0, 2 and 1 pass through unchanged.
TEST_F(SplitTest, ThreeFramesGiveThreeFilesAndRows) {
  const QString gif = writeGif("three.gif", {{5, 4, 0, 0, 10, 0}, {5, 4, 0, 0, 50, 2}, {5, 4, 0, 0, 100, 1}});
  prompter.openAnswers.enqueue({gif});
  const SplitResult r = splitter.Button2Click(out.path(), Language::English);
  ASSERT_EQ(r.outcome, SplitResult::Outcome::Split);
  EXPECT_EQ(rows(), (std::vector<FrameRow>{{"img0.bmp", "100", "0"}, {"img1.bmp", "500", "2"}, {"img2.bmp", "1000", "1"}}));
  EXPECT_EQ(editor.countText(), "3");
  EXPECT_EQ(editor.folderText(), out.path() + "/");
  EXPECT_EQ(editor.widthText(), "5");
  EXPECT_EQ(editor.heightText(), "4");
  EXPECT_EQ(prompter.filters, QStringList{GifSplitter::OpenGifFilter()});
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
  EXPECT_EQ(prompter.messages[0].text, "Frames saved in: " + out.path());
  // Exactly two events are expected, in order: the preview playing all 3 frames, then the status
  // text with the file's size in kilobytes.
  EXPECT_EQ(events, (QStringList{"play " + gif + " 3", "status " + gif + " " + KilobyteText(FileSizeBytes(gif))}));

  // The files are the frames' own 8-bit pictures with their own colours.
  GIFImage model;
  // Reloads the written GIF independently, so each frame file can be compared with the frame as
  // stored.
  model.LoadFromFile(local(gif));
  for (int i = 0; i < 3; ++i) {
    const Bitmap bmp = LoadBmpFile(local(out.filePath(QStringLiteral("img%1.bmp").arg(i))));
    const Bitmap expected = FrameToBitmap(model.Images()[i]);
    EXPECT_EQ(bmp.bitsPerPixel(), 8);
    EXPECT_EQ(bmp.data(), expected.data());
    EXPECT_EQ(bmp.palette(), expected.palette());
  }
}

// Disposals 5, 7 and 4 are listed as 0, while 3 is kept. A delay of 65535 gives "655350", so the
// times-ten result is not cut to 16 bits.
TEST_F(SplitTest, DelaysTimesTenAndUnknownDisposalsBecomeNone) {
  const QString gif = writeGif("d.gif", {{3, 3, 0, 0, 0, 5}, {3, 3, 0, 0, 0, 7}, {3, 3, 0, 0, 0, 3}, {3, 3, 0, 0, 65535, 4}});
  ASSERT_EQ(splitter.LoadGif(gif, out.path(), Language::English).outcome, SplitResult::Outcome::Split);
  EXPECT_EQ(rows(), (std::vector<FrameRow>{{"img0.bmp", "0", "0"}, {"img1.bmp", "0", "0"}, {"img2.bmp", "0", "3"},
                                           {"img3.bmp", "655350", "0"}}));
}

// The screen is 40x30, but with keepStoredFrames each file keeps its stored size (6x4 and 9x2) and
// nothing is composed. The editor's size comes from the first frame.
TEST_F(SplitTest, KeepingStoredFramesGivesFramesSmallerThanTheScreenTheirOwnSize) {
  const QString gif = writeGif("small.gif", {{6, 4, 2, 3, 10, 0}, {9, 2, 0, 0, 10, 0}}, 40, 30);
  splitter.keepStoredFrames = true;
  const SplitResult r = splitter.LoadGif(gif, out.path(), Language::English);
  ASSERT_EQ(r.outcome, SplitResult::Outcome::Split);
  EXPECT_FALSE(r.composed);
  EXPECT_EQ(editor.widthText(), "6");
  EXPECT_EQ(editor.heightText(), "4");
  const Bitmap b0 = LoadBmpFile(local(out.filePath("img0.bmp")));
  const Bitmap b1 = LoadBmpFile(local(out.filePath("img1.bmp")));
  EXPECT_EQ(std::make_pair(b0.width(), b0.height()), std::make_pair(6, 4));
  EXPECT_EQ(std::make_pair(b1.width(), b1.height()), std::make_pair(9, 2));
}

// Frames at offsets, transparent pixels, all three disposals, and a first frame that is
// transparent itself: each file is the frame as a viewer sees it, on the logical screen.
TEST_F(SplitTest, PartialAndTransparentFramesAreWrittenAsSeen) {
  // An 8x6 screen. The first frame covers it all, has transparent index 3 and disposal 1. The
  // later frames sit at offsets with disposals 2, 3, 0 and 1. The last frame has no transparent
  // index.
  const QString gif = writeGif("pieces.gif",
                               {{8, 6, 0, 0, 10, 1, 3}, {3, 2, 1, 1, 20, 2, 0}, {4, 3, 4, 3, 30, 3, 1},
                                {2, 2, 0, 0, 40, 0, 2}, {5, 1, 3, 0, 50, 1}},
                               8, 6);
  const SplitResult r = splitter.LoadGif(gif, out.path(), Language::English);
  ASSERT_EQ(r.outcome, SplitResult::Outcome::Split) << prompter.texts().join(" | ").toStdString();
  EXPECT_TRUE(r.composed);
  EXPECT_EQ(editor.widthText(), "8");
  EXPECT_EQ(editor.heightText(), "6");
  // Whole frames with see-through pixels: each is cleared before the next, so nothing of it
  // shows through the next one.
  EXPECT_EQ(rows(), (std::vector<FrameRow>{{"img0.bmp", "100", "2"}, {"img1.bmp", "200", "2"}, {"img2.bmp", "300", "2"},
                                           {"img3.bmp", "400", "2"}, {"img4.bmp", "500", "2"}}));
  // Decodes the file with giflib as an independent reference. SeenFrames gives each frame as it is
  // displayed, one 32-bit value per screen pixel.
  const DecodedGif decoded = DecodeWithGiflib(local(gif));
  ASSERT_TRUE(decoded.ok) << decoded.error;
  ASSERT_TRUE(HasPartialOrTransparentFrames(decoded));
  const auto seen = SeenFrames(decoded);
  // Where nothing shows, the first frame's transparent colour, which no drawn pixel has.
  const Rgb key = SmallPalettePicture(1, 1, 0).palette()[3];
  EXPECT_EQ(r.transparentColour, std::optional<Rgb>(key));
  int keyed = 0;
  for (std::size_t k = 0; k < seen.size(); ++k) {
    SCOPED_TRACE(k);
    const Bitmap bmp = LoadBmpFile(local(out.filePath(QStringLiteral("img%1.bmp").arg(k))));
    ASSERT_EQ(std::make_pair(bmp.width(), bmp.height()), std::make_pair(8, 6));
    EXPECT_EQ(bmp.bitsPerPixel(), 8);
    for (int y = 0; y < 6; ++y)
      for (int x = 0; x < 8; ++x) {
        // Row-major over the 8-pixel-wide screen: pixel (x,y) sits at y*8+x.
        const std::uint32_t v = seen[k][std::size_t(y) * 8 + std::size_t(x)];
        // A zero top byte means nothing shows there, so the file must hold the key colour.
        // Otherwise the lower three bytes are red, green and blue.
        const Rgb expected = v >> 24 ? Rgb{std::uint8_t(v >> 16), std::uint8_t(v >> 8), std::uint8_t(v)} : key;
        keyed += v >> 24 ? 0 : 1;
        ASSERT_EQ(bmp.pixel(x, y), expected) << x << "," << y;
      }
  }
  // Without this check, the keyed branch could go untested if the fixture left no pixel
  // transparent.
  EXPECT_GT(keyed, 0);  // the fixture does leave pixels transparent
}

TEST_F(SplitTest, AComposedFrameOfMoreThan256ColoursIsWrittenWith24Bits) {
  // Two frames with 200 colours each in their own tables: the second one's piece brings the
  // picture to 400.
  GIFImage image;
  image.SetWidth(20);
  image.SetHeight(20);
  for (int f = 0; f < 2; ++f) {
    // The first frame is 20x20; the second is 10x20 and is placed at left 10. Both heights are 20.
    Bitmap b(f == 0 ? 20 : 10, f == 0 ? 20 : 20, 8);
    for (int i = 0; i < 200; ++i) b.palette().push_back(Rgb{std::uint8_t(i), std::uint8_t(f * 100), 9});
    for (int y = 0; y < b.height(); ++y)
      for (int x = 0; x < b.width(); ++x) b.row(y)[x] = std::uint8_t((y * b.width() + x) % 200);
    GIFFrame& frame = image.Add(b);
    frame.SetLeft(f * 10);
    GIFGraphicControlExtension::Create(frame).SetDelay(10);
  }
  image.SaveToFile(local(path("many.gif")));
  ASSERT_EQ(splitter.LoadGif(path("many.gif"), out.path(), Language::English).outcome, SplitResult::Outcome::Split);
  EXPECT_EQ(LoadBmpFile(local(out.filePath("img0.bmp"))).bitsPerPixel(), 8);
  const Bitmap second = LoadBmpFile(local(out.filePath("img1.bmp")));
  // The left half of the first frame shows 100 of its colours, and the second frame adds 200
  // others (green 100), so the composed picture has 300 colours and cannot fit 8 bits.
  EXPECT_EQ(second.bitsPerPixel(), 24);
  EXPECT_EQ(second.pixel(0, 0), (Rgb{0, 0, 9}));      // left: the first frame
  EXPECT_EQ(second.pixel(10, 0), (Rgb{0, 100, 9}));   // right: the second one's piece
  // Local (9,19) in the second frame has index (19*10+9)%200 = 199, giving Rgb{199,100,9}.
  EXPECT_EQ(second.pixel(19, 19), (Rgb{199, 100, 9}));
}

// The first load proves that the upper-case ".GIF" is accepted before the copy is tried.
TEST_F(SplitTest, ExtensionTestIgnoresCaseAndLooksAtTheLastOne) {
  const QString good = writeGif("ANIM.GIF", {{3, 3, 0, 0, 10, 0}, {3, 3, 0, 0, 10, 0}});
  EXPECT_EQ(splitter.LoadGif(good, out.path(), Language::English).outcome, SplitResult::Outcome::Split);

  // The same bytes with a final ".bak" extension must be rejected, because only the last extension
  // counts.
  QFile::copy(good, path("anim.gif.bak"));
  for (const Language language : {Language::English, Language::German}) {
    prompter.messages.clear();
    events.clear();
    EXPECT_EQ(splitter.LoadGif(path("anim.gif.bak"), out.path(), language).outcome, SplitResult::Outcome::InvalidFormat);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].text, language == Language::English ? "Invalid file format!" : QString::fromUtf8("Ungültiges Dateiformat!"));
    EXPECT_TRUE(listIsEmpty());  // New ran first
    EXPECT_TRUE(events.isEmpty());
  }
}

// A single frame plays and sets the size, but writes no files and leaves no rows in use.
TEST_F(SplitTest, StaticGifPlaysWarnsAndLeavesTheListEmpty) {
  const QString gif = writeGif("one.gif", {{7, 5, 0, 0, 10, 0}});
  for (const Language language : {Language::English, Language::German}) {
    prompter.messages.clear();
    events.clear();
    EXPECT_EQ(splitter.LoadGif(gif, out.path(), language).outcome, SplitResult::Outcome::Static);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(prompter.messages[0].text, language == Language::English ? "This file seems to be a static not an animated Gif!"
                                                  : "Diese Datei scheint ein statisches, kein animertes Gif zu sein!");
    EXPECT_TRUE(listIsEmpty());
    EXPECT_EQ(editor.widthText(), "7");
    EXPECT_EQ(editor.heightText(), "5");
    // Both the preview and the status bar are updated before the warning is given.
    EXPECT_EQ(events.size(), 2);  // playing and the status bar
    EXPECT_FALSE(QFile::exists(out.filePath("img0.bmp")));
  }
}

TEST_F(SplitTest, AFrameWithoutControlBlockSplitsWithDelayAndDisposalZero) {
  const QString gif = writeGif("nogce.gif", {{3, 3, 0, 0, 20, 1}, {3, 3, 0, 0, -1, 0}, {3, 3, 0, 0, 20, 2}});
  EXPECT_EQ(splitter.LoadGif(gif, out.path(), Language::English).outcome, SplitResult::Outcome::Split);
  EXPECT_EQ(rows(), (std::vector<FrameRow>{{"img0.bmp", "200", "1"}, {"img1.bmp", "0", "0"}, {"img2.bmp", "200", "2"}}));
  // A missing control block is not reported: the only message is the final information box.
  EXPECT_EQ(prompter.texts(), QStringList{"Frames saved in: " + out.path()});
}

TEST_F(SplitTest, AControlBlockTooShortToReadStopsTheSplitKeepingEarlierFrames) {
  const QString good = writeGif("good.gif", {{3, 3, 0, 0, 20, 1}, {3, 3, 0, 0, 20, 0}, {3, 3, 0, 0, 20, 0}});
  // The second frame's block holds 3 bytes instead of 4: 21 F9 04 p d d t 00 -> 21 F9 03 p d d 00.
  QByteArray b = bytes(good);
  // Looks for the graphic control block's introducer, label and size 4. The second search starts
  // after the first hit, so it finds the second frame's block.
  const qsizetype first = b.indexOf(QByteArray("\x21\xF9\x04", 3));
  const qsizetype second = b.indexOf(QByteArray("\x21\xF9\x04", 3), first + 1);
  ASSERT_GT(second, first);
  // Offset +2 is the size byte and +6 is the transparent index. Dropping that index keeps the
  // block's terminator, so only the declared size and the length change.
  b[second + 2] = 3;
  b.remove(second + 6, 1);
  writeFileReplacing(path("bad.gif"), b);
  const QString gif = path("bad.gif");
  // The first frame was already written when the short block is reached, so its file and row stay.
  // The second frame gets neither.
  EXPECT_EQ(splitter.LoadGif(gif, out.path(), Language::English).outcome, SplitResult::Outcome::Failed);
  EXPECT_EQ(prompter.texts(), QStringList{"Invalid animation file!"});
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_EQ(editor.model().row(0), (FrameRow{"img0.bmp", "200", "1"}));
  EXPECT_FALSE(editor.model().inUse(1));
  EXPECT_TRUE(QFile::exists(out.filePath("img0.bmp")));
  EXPECT_FALSE(QFile::exists(out.filePath("img1.bmp")));
  // Skips the play and status events; after the failure the preview is cleared and the stop button
  // hidden, in that order.
  EXPECT_EQ(events.mid(2), (QStringList{"clear", "hideStop"}));
}

// Data cut short or damaged is reported; what could be read is split.
TEST_F(SplitTest, DamagedDataIsReportedWithTheFramesThatCouldBeRead) {
  const QString gif = writeGif("whole.gif", {{6, 5, 0, 0, 10, 0}, {6, 5, 0, 0, 10, 0}, {6, 5, 0, 0, 10, 0}});
  const QByteArray whole = bytes(gif);
  // The last frame's first code made one the decoder cannot know yet.
  const qsizetype descriptor = whole.lastIndexOf(QByteArray("\x21\xF9\x04", 3)) + 8;
  ASSERT_EQ(whole[descriptor], char(0x2C));
  // The descriptor is 10 bytes, and its last byte packs the local colour table flag (0x80) and the
  // table size (low 3 bits).
  const int packed = std::uint8_t(whole[descriptor + 9]);
  QByteArray badCode = whole;
  // Skips any local table of 3*(2<<n) bytes; for a 4-entry table n is 1, which gives 12 bytes.
  // Then +0 is the minimum code size, +1 the first sub-block length and +2 the first data byte.
  badCode[descriptor + 10 + ((packed & 0x80) ? 3 * (2 << (packed & 7)) : 0) + 2] = char(0xFF);
  QByteArray comment = whole;
  // Inserted before the final trailer byte: a comment extension 21 FE with one 2-byte sub-block
  // "hi" and a 00 terminator.
  comment.insert(comment.size() - 1, QByteArray("\x21\xFE\x02hi\x00", 6));  // after the last image
  struct Case {
    const char* name;
    QByteArray data;
    int frames;
    QString damage;
  };
  // Every case still splits all 3 frames. Only the damage text differs, and it is empty for a file
  // that is intact or merely has a trailing comment.
  const std::vector<Case> cases = {
      {"undamaged", whole, 3, {}},
      {"comment after the last image", comment, 3, {}},
      {"trailer missing", whole.left(whole.size() - 1), 3, "Invalid image trailer"},
      {"cut in the last frame", whole.left(whole.size() - 6), 3, "Premature end of data"},
      {"bad image data", badCode, 3, "Invalid GIF data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFileReplacing(path("damaged.gif"), c.data);
    prompter.messages.clear();
    const SplitResult r = splitter.LoadGif(path("damaged.gif"), out.path(), Language::English);
    ASSERT_EQ(r.outcome, SplitResult::Outcome::Split) << prompter.texts().join(" | ").toStdString();
    EXPECT_EQ(r.frameCount, c.frames);
    EXPECT_EQ(editor.countText(), QString::number(c.frames));
    EXPECT_EQ(r.damage, c.damage);
  }
}

// The temp path is redirected, so the expected folder can be built from tmp.
TEST_F(SplitTest, AnEmptyDefaultFolderMeansTheTemporaryFolderNotTheRoot) {
  QTemporaryDir tmp;
  TempPathOverride redirect(tmp.path());
  const QString gif = writeGif("two.gif", {{3, 3, 0, 0, 10, 0}, {3, 3, 0, 0, 10, 0}});
  const SplitResult r = splitter.LoadGif(gif, QString(), Language::English);
  ASSERT_EQ(r.outcome, SplitResult::Outcome::Split);
  // The private folder below TMPDIR, not fixed names in the shared one.
  const QString folder = tmp.filePath(QStringLiteral("framora-%1").arg(::getuid()));
  EXPECT_EQ(r.folder, folder);
  EXPECT_TRUE(QFile::exists(folder + "/img0.bmp"));
  EXPECT_TRUE(QFile::exists(folder + "/img1.bmp"));
  EXPECT_FALSE(QFile::exists(tmp.filePath("img0.bmp")));
  // The editor shows the folder with a trailing "/", while the message shows it without one.
  EXPECT_EQ(editor.folderText(), folder + "/");
  EXPECT_EQ(prompter.texts().last(), "Frames saved in: " + folder);
}

// The reader's error reaches the user prefixed with the file's path and ": ". No play or status
// events happen, because nothing was loaded.
TEST_F(SplitTest, AFileThatIsNoGifReportsTheReadersErrorWithAnEmptyList) {
  writeFileReplacing(path("fake.gif"), QByteArray("this is not a picture at all"));
  EXPECT_EQ(splitter.LoadGif(path("fake.gif"), out.path(), Language::English).outcome, SplitResult::Outcome::Unreadable);
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(prompter.messages[0].text.startsWith(path("fake.gif") + ": ")) << prompter.messages[0].text.toStdString();
  EXPECT_TRUE(listIsEmpty());
  EXPECT_TRUE(events.isEmpty());
}

TEST_F(SplitTest, AnUnwritableFolderStopsAtTheFirstFrameWithoutTheFinalBox) {
  const QString gif = writeGif("two.gif", {{3, 3, 0, 0, 10, 0}, {3, 3, 0, 0, 10, 0}});
  // The target is a subfolder that does not exist inside out, so writing the first frame fails.
  EXPECT_EQ(splitter.LoadGif(gif, out.filePath("missing/folder"), Language::English).outcome, SplitResult::Outcome::Failed);
  // Only the error is shown; the "Frames saved in" box never follows a failed write.
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(listIsEmpty());
}

TEST_F(SplitTest, CancellingTheOpenDialogChangesNothing) {
  // A row in use before the click shows that nothing is reset.
  editor.model().setRow(0, {"keep.bmp", "500", "0"});
  // No open answer is queued for the prompter, and the test expects this to count as cancelling.
  EXPECT_EQ(splitter.Button2Click(out.path(), Language::English).outcome, SplitResult::Outcome::Cancelled);
  EXPECT_FALSE(told.newRan);
  EXPECT_EQ(editor.model().row(0).fileName, "keep.bmp");
  EXPECT_TRUE(events.isEmpty());
}

} // namespace
} // namespace framora::test
