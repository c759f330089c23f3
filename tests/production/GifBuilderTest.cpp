// Create animated GIF: the boxes, the rows taken, the blocks written, the save step.
#include "production/GifBuilder.h"
#include "production/ProductionTexts.h"

#include "codec/GifDecode.h"
#include "ProductionFixture.h"
#include "codec/SeenFrames.h"

#include "platform/Convert.h"
#include "platform/TextFile.h"

#include <QDir>
#include <QDirIterator>

namespace framora::test {
namespace {

// Hands what the build tells to the functions a test sets.
struct TestObserver : BuildObserver {
  // Each callback stays empty unless a test sets it, and an empty one makes its override do
  // nothing, so a test hooks only the events it checks.
  std::function<void()> stopAnimation, idleCall;
  std::function<void(bool)> busyCursor;
  std::function<void(const QString&)> panelInfo, playAnimation;
  std::function<void(int, int)> progressCall;
  std::function<void(const std::shared_ptr<const Picture>&)> stillPicture;
  std::function<void(const QString&, const QString&)> statusCall;

  // started is reported through stopAnimation; the empty-list test uses it to see that the build
  // signalled its start.
  void started() override { if (stopAnimation) stopAnimation(); }
  void busy(bool on) override { if (busyCursor) busyCursor(on); }
  void activity(const QString& text) override { if (panelInfo) panelInfo(text); }
  void progress(int done, int total) override { if (progressCall) progressCall(done, total); }
  void picture(const std::shared_ptr<const Picture>& p) override { if (stillPicture) stillPicture(p); }
  void written(const QString& path) override { if (playAnimation) playAnimation(path); }
  void status(const QString& path, const QString& size) override { if (statusCall) statusCall(path, size); }
  void idle() override { if (idleCall) idleCall(); }
};

class BuildTest : public ProductionTest {
protected:
  FrameListModel model;
  GifBuilder builder{model, prompter};
  TestObserver observer;
  BuildInputs in;
  // The answers to the build's question for the file, in order (none left: cancel), and the
  // names it proposed.
  QQueue<QString> pathAnswers;
  QStringList proposedNames;

  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    in.EditPfad = dir.path();
    in.EditWidth = QStringLiteral("0");
    in.EditHeight = QStringLiteral("0");
    builder.threadCount = 2;
    builder.observer = &observer;
  }
  // Frames f0.bmp, f1.bmp, ... of 8 x 6 true-colour pixels.
  QString frame(int i, int w = 8, int h = 6) { return writeBmp(QStringLiteral("f%1.bmp").arg(i), TrueColourPicture(w, h, i)); }
  BuildResult build() {
    return builder.CreateAnimatedGif(in, [this](const QString& proposed) {
      proposedNames << proposed;
      // proposedNames lets tests check afterwards that a failing build never reached the question
      // for the file.
      return pathAnswers.isEmpty() ? QString() : pathAnswers.dequeue();
    });
  }
  BuildResult buildSavingAs(const QString& name) {
    // Only one answer is queued, so a second question in the same build would be answered with
    // cancel.
    pathAnswers.enqueue(path(name));
    return build();
  }
  // Lists only .gif files, to see that nothing was written or that the chosen extension was
  // replaced.
  QStringList gifsInFolder() const { return QDir(dir.path()).entryList({QStringLiteral("*.gif")}, QDir::Files); }
};

// ---- delays ------------------------------------------------------------------------------

struct DelayCase {
  // The text in the delay cell, the hundredths the GIF must carry, and the one box expected for it
  // with its kind.
  const char* cell;
  int hundredths;
  const char* box;  // "" = none
  MessageKind kind;
};

class DelayTest : public BuildTest, public ::testing::WithParamInterface<DelayCase> {};

TEST_P(DelayTest, CellBecomesHundredthsWithTheRightBox) {
  const DelayCase& c = GetParam();
  setRows(model, {{frame(0), QString::fromUtf8(c.cell), QStringLiteral("0")}});
  const BuildResult r = buildSavingAs(QStringLiteral("out.gif"));
  ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved);
  // A non-empty box text means exactly one message; otherwise there must be none.
  if (*c.box) {
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].text, QString::fromUtf8(c.box));
    EXPECT_EQ(prompter.messages[0].kind, c.kind);
  } else {
    EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'|').toStdString();
  }
  const DecodedGif gif = DecodeWithGiflib(local(r.savedPath));
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 1u);
  EXPECT_EQ(gif.frames[0].delay, c.hundredths);
}

constexpr auto Info = MessageKind::Information;
// Below 100 ms the delay becomes 10 hundredths with the minimum box; 100 to 109 also give 10,
// silently, since ms are cut to hundredths. Above 5000 hundredths it is held at 5000: 50009 cuts
// to 5000 with no box, while 50010 gives 5001 and so the box. Cell text is trimmed. Text that is
// no number, is empty or is as long as 99999999999 falls back to 500 hundredths with an error box.
INSTANTIATE_TEST_SUITE_P(
    Cells, DelayTest,
    ::testing::Values(DelayCase{"50", 10, "Minimum delay 10ms!", Info}, DelayCase{"5", 10, "Minimum delay 10ms!", Info},
                      DelayCase{"0", 10, "Minimum delay 10ms!", Info}, DelayCase{"-20", 10, "Minimum delay 10ms!", Info},
                      DelayCase{"99", 10, "Minimum delay 10ms!", Info}, DelayCase{"100", 10, "", Info},
                      DelayCase{"60000", 5000, "Maximum delay 5000ms!", Info}, DelayCase{"6000", 600, "", Info},
                      DelayCase{"105", 10, "", Info}, DelayCase{"109", 10, "", Info}, DelayCase{"500", 50, "", Info},
                      DelayCase{"50009", 5000, "", Info}, DelayCase{"50010", 5000, "Maximum delay 5000ms!", Info},
                      DelayCase{" 700 ", 70, "", Info},
                      DelayCase{"abc", 500, "Invalid frame delay!", MessageKind::Error},
                      DelayCase{"", 500, "Invalid frame delay!", MessageKind::Error},
                      DelayCase{"99999999999", 500, "Invalid frame delay!", MessageKind::Error}));

TEST_F(BuildTest, TheBoxComesOncePerFrameConcerned) {
  // Every row with a too short or invalid delay gets its own box, in row order; the 700 ms row
  // gets none.
  setRows(model, {{frame(0), "50", "0"}, {frame(1), "50", "0"}, {frame(2), "50", "0"}, {frame(3), "700", "0"},
                  {frame(4), "x", "0"}});
  ASSERT_EQ(buildSavingAs("out.gif").outcome, BuildResult::Outcome::Saved);
  EXPECT_EQ(prompter.texts(), (QStringList{"Minimum delay 10ms!", "Minimum delay 10ms!", "Minimum delay 10ms!",
                                           "Invalid frame delay!"}));
}

// ---- rows, loop, disposal ------------------------------------------------------------------

TEST_F(BuildTest, AnEmptyRowEndsTheList) {
  // A row whose file cell is only blanks ends the list, so the fourth row is never read.
  setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "0"}, {"  ", "500", "0"}, {frame(3), "500", "0"}});
  const BuildResult r = buildSavingAs("out.gif");
  ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved);
  const DecodedGif gif = DecodeWithGiflib(local(r.savedPath));
  ASSERT_EQ(gif.frames.size(), 2u);
  const Bitmap b = TrueColourPicture(8, 6, 1);  // the second frame is B
  // The second frame shows f1.bmp; colour reduction may shift its value, hence the tolerance of
  // 24.
  EXPECT_NEAR(gif.frames[1].rgb[0], b.row(0)[0], 24);
}

TEST_F(BuildTest, LoopBlockOnlyOnTheFirstFrameAndOnlyWhenAsked) {
  for (const bool loop : {true, false}) {
    SCOPED_TRACE(loop);
    in.loop = loop;
    setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "0"}, {frame(2), "500", "0"}});
    const DecodedGif gif = DecodeWithGiflib(local(buildSavingAs("out.gif").savedPath));
    ASSERT_EQ(gif.frames.size(), 3u);
    // A loop count of 0 in the loop block means repeat without end.
    EXPECT_EQ(gif.frames[0].loopBlocks, loop ? 1 : 0);
    if (loop) EXPECT_EQ(gif.frames[0].loopCount, 0);
    EXPECT_EQ(gif.frames[1].loopBlocks + gif.frames[2].loopBlocks, 0);
  }
}

TEST_F(BuildTest, DisposalOneToThreeKeptOthersBecomeNone) {
  // Cell text is trimmed; 1 to 3 pass, and anything else that parses, even 65537, becomes 0.
  const std::vector<std::pair<QString, int>> cases = {{"0", 0}, {"1", 1}, {"2", 2}, {"3", 3},
                                                      {"7", 0}, {"-1", 0}, {"65537", 0}, {" 2 ", 2}};
  std::vector<FrameRow> rows;
  for (int i = 0; i < int(cases.size()); ++i) rows.push_back({frame(i), "500", cases[std::size_t(i)].first});
  setRows(model, rows);
  const DecodedGif gif = DecodeWithGiflib(local(buildSavingAs("out.gif").savedPath));
  ASSERT_EQ(gif.frames.size(), cases.size());
  for (std::size_t i = 0; i < cases.size(); ++i)
    EXPECT_EQ(gif.frames[i].disposal, cases[i].second) << cases[i].first.toStdString();
}

TEST_F(BuildTest, ADisposalThatIsNoNumberEndsTheBuildWithItsError) {
  setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "x"}, {frame(2), "500", "0"}});
  const BuildResult r = build();
  EXPECT_EQ(r.outcome, BuildResult::Outcome::Failed);
  // The only box is the integer parser's own message for "x".
  EXPECT_EQ(prompter.texts(), QStringList{invalidIntegerMessage("x")});
  // The first frame was added before the second row failed, and no file name was asked.
  EXPECT_EQ(builder.CurrentGif()->Images().Count(), 1);
  EXPECT_TRUE(proposedNames.isEmpty());
}

TEST_F(BuildTest, AFrameThatDoesNotLoadEndsTheBuildKeepingEarlierFrames) {
  QStringList events;
  observer.busyCursor = [&](bool b) { events << QStringLiteral("busy %1").arg(b); };
  observer.panelInfo = [&](const QString& t) { events << "info " + t; };
  setRows(model, {{frame(0), "50", "0"}, {"missing.bmp", "50", "0"}, {frame(2), "50", "0"}});
  const BuildResult r = build();
  EXPECT_EQ(r.outcome, BuildResult::Outcome::Failed);
  ASSERT_EQ(prompter.messages.size(), 2);  // the first frame's delay box, then the loader's error
  EXPECT_EQ(prompter.messages[1].kind, MessageKind::Error);
  EXPECT_FALSE(prompter.messages[1].text.isEmpty());
  EXPECT_EQ(builder.CurrentGif()->Images().Count(), 1);
  EXPECT_TRUE(proposedNames.isEmpty());
  // The busy cursor goes on along with the activity text, and both are cleared when the build
  // fails.
  EXPECT_EQ(events, (QStringList{"busy 1", "info Creating animated GIF", "busy 0", "info "}));
}

// Errors about a file name it, in the interface language where the text is the program's;
// a loader's own message keeps its words and gets the file in front.
TEST_F(BuildTest, FileErrorsNameTheFileInTheInterfaceLanguage) {
  {
    QFile bad(path("bad.bmp"));
    ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
    // Starts with BM but holds no bitmap, so the loader rejects it with its own message.
    bad.write("BM, but no bitmap follows");
  }
  const QString missing = path("missing.bmp"), damaged = path("bad.bmp"), blocked = path("no/such/folder/out.gif");
  struct Case {
    const char* name;
    QString frame, saveAs;
    Language language;
    QString start;
  };
  const QString good = frame(0);
  // Each expected text is only the opening of the message; startsWith leaves what follows it
  // unchecked.
  const Case cases[] = {
      {"missing frame, English", "missing.bmp", "", Language::English, "Cannot open file \"" + missing + "\". "},
      {"missing frame, German", "missing.bmp", "", Language::German, "Datei \"" + missing + "\" kann nicht geöffnet werden. "},
      {"damaged frame, English", "bad.bmp", "", Language::English, damaged + ": Invalid bitmap"},
      {"damaged frame, German", "bad.bmp", "", Language::German, damaged + ": Invalid bitmap"},
      {"failed save, English", good, blocked, Language::English, "Cannot create file \"" + blocked + "\". "},
      {"failed save, German", good, blocked, Language::German, "Datei \"" + blocked + "\" kann nicht erstellt werden. "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    prompter.messages.clear();
    in.wording = c.language;
    setRows(model, {{c.frame, "500", "0"}});
    // Without a queued path a save question would be cancelled; the frame cases fail before any
    // question.
    if (!c.saveAs.isEmpty()) pathAnswers.enqueue(c.saveAs);
    EXPECT_EQ(build().outcome, BuildResult::Outcome::Failed);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_TRUE(prompter.messages[0].text.startsWith(c.start)) << prompter.messages[0].text.toStdString();
  }
}

// ---- nothing to build -------------------------------------------------------------------------

TEST_F(BuildTest, EmptyListShowsTheNoImagesBoxInTheInterfaceLanguage) {
  for (const Language language : {Language::English, Language::German}) {
    prompter.messages.clear();
    setRows(model, {{frame(0), "500", "0"}});
    // A first build leaves a current GIF, so the empty build can be seen to release it.
    ASSERT_EQ(buildSavingAs("out.gif").outcome, BuildResult::Outcome::Saved);
    setRows(model, {});
    in.wording = language;
    bool stopped = false;
    observer.stopAnimation = [&] { stopped = true; };
    EXPECT_EQ(build().outcome, BuildResult::Outcome::NoImageFiles);
    EXPECT_TRUE(stopped);
    EXPECT_EQ(builder.CurrentGif(), nullptr);  // the previous image is released
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].text, language == Language::English ? "No image files loaded!" : "Keine Bilddateien geladen!");
  }
}

TEST_F(BuildTest, SizeThatIsNoNumberStopsWithABoxNamingIt) {
  setRows(model, {{frame(0), "500", "0"}});
  // An inner blank as in "1 0" makes the text no number; the box quotes both fields as typed, an
  // empty one as "".
  for (const auto& [w, h] : std::vector<std::pair<QString, QString>>{{"x", "10"}, {"10", "ab"}, {"1 0", ""}}) {
    prompter.messages.clear();
    in.EditWidth = w;
    in.EditHeight = h;
    EXPECT_EQ(build().outcome, BuildResult::Outcome::BadSize);
    ASSERT_NE(builder.CurrentGif(), nullptr);
    // After the size is refused a GIF object exists but holds no frame.
    EXPECT_EQ(builder.CurrentGif()->Images().Count(), 0);
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
    EXPECT_EQ(prompter.messages[0].text,
              QStringLiteral("Width and height must be whole numbers, not \"%1\" x \"%2\"!").arg(w, h));
  }
}

TEST_F(BuildTest, EmptySizeEditsTakeTheLargestFrame) {
  // Blank or null sizes take the largest width and the largest height separately: 8 x 6 and 20 x 4
  // give 20 x 6.
  setRows(model, {{frame(0, 8, 6), "500", "0"}, {frame(1, 20, 4), "500", "0"}});
  in.EditWidth = QString();
  in.EditHeight = QStringLiteral("  ");
  const BuildResult r = buildSavingAs(QStringLiteral("out.gif"));
  ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved) << prompter.texts().join(u'|').toStdString();
  EXPECT_EQ(r.width, 20);
  EXPECT_EQ(r.height, 6);
  const DecodedGif gif = DecodeWithGiflib(local(r.savedPath));
  EXPECT_EQ(gif.width, 20);
  EXPECT_EQ(gif.height, 6);
}

TEST_F(BuildTest, ScreenSizeFromTheEditsGrowsToTheLargestFrame) {
  setRows(model, {{frame(0, 8, 6), "500", "0"}, {frame(1, 20, 4), "500", "0"}});
  // " 10 " is trimmed; the 20-wide frame widens the screen to 20, while the asked height 12
  // already holds both frames.
  in.EditWidth = " 10 ";
  in.EditHeight = "12";
  const DecodedGif gif = DecodeWithGiflib(local(buildSavingAs("out.gif").savedPath));
  EXPECT_EQ(gif.width, 20);
  EXPECT_EQ(gif.height, 12);
}

// ---- transparency --------------------------------------------------------------------------------

TEST_F(BuildTest, TransparentColourFoundOrAppendedInEveryFrame) {
  in.transparent = true;
  // With optimize off each frame keeps a local colour map, so every frame's control block is
  // checked on its own.
  in.optimize = false;
  in.transparentColour = Rgb{255, 251, 240};
  setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "0"}});
  ASSERT_EQ(buildSavingAs("out.gif").outcome, BuildResult::Outcome::Saved);
  for (const auto& f : builder.CurrentGif()->Images()) {
    const auto* gce = f->GraphicControlExtension();
    ASSERT_NE(gce, nullptr);
    EXPECT_TRUE(gce->Transparent());
    // Each frame's control extension marks transparency with exactly the chosen colour.
    EXPECT_EQ(gce->TransparentColor(), (Rgb{255, 251, 240}));
  }
}

// The picked colour of a true-colour frame's flat background: exactly those pixels become
// transparent, although the gradient beside them shares the colour's octree leaf.
TEST_F(BuildTest, TransparentColourOfATrueColourFrameCoversExactlyItsPixels) {
  const Rgb key{0x87, 0xCE, 0xEB};
  Bitmap picture(40, 30, 24);
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 10 && x < 30 && y >= 8 && y < 22;
      // Inside, red runs from 0x82 to 0x95 and so meets the key's 0x87, but green stays between
      // 0xC4 and 0xCA, below the key's 0xCE, so no inner pixel equals the key.
      const Rgb c = inside ? Rgb{std::uint8_t(0x78 + x), std::uint8_t(0xC4 + (y - 8) / 2), std::uint8_t(0xE0 + x / 3)} : key;
      std::uint8_t* p = picture.row(y) + 3 * x;
      p[0] = c.r;
      p[1] = c.g;
      p[2] = c.b;
    }
  in.transparent = true;
  in.transparentColour = key;
  // The second row reuses the sky.bmp that the first row wrote.
  setRows(model, {{writeBmp("sky.bmp", picture), "500", "0"}, {"sky.bmp", "500", "0"}});
  for (const bool optimize : {false, true}) {
    SCOPED_TRACE(optimize ? "optimized" : "local maps");
    in.optimize = optimize;
    const BuildResult r = buildSavingAs("sky.gif");
    ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved);
    const DecodedGif gif = DecodeWithGiflib(local(r.savedPath));
    ASSERT_TRUE(gif.ok) << gif.error;
    ASSERT_EQ(gif.frames.size(), 2u);
    for (const DecodedFrame& f : gif.frames) {
      ASSERT_GE(f.transparentIndex, 0);
      for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
          ASSERT_EQ(f.indices[std::size_t(y * 40 + x)] == f.transparentIndex, picture.pixel(x, y) == key) << x << "," << y;
    }
  }
}

// ---- the best GIF writer -----------------------------------------------------------------

TEST_F(BuildTest, BestWriterTakesTheRowsAndShowsTheKeyedColourTransparent) {
  const Rgb key{0x87, 0xCE, 0xEB};
  Bitmap first(12, 10, 24), second(20, 8, 24);  // the canvas becomes 20 x 10
  for (Bitmap* b : {&first, &second})
    for (int y = 0; y < b->height(); ++y)
      for (int x = 0; x < b->width(); ++x) {
        // Every pixel with x + y divisible by 3 is the key, so keyed pixels are scattered across
        // both pictures.
        const Rgb c = (x + y) % 3 == 0 ? key : Rgb{std::uint8_t(10 * x), std::uint8_t(20 * y), 99};
        std::uint8_t* p = b->row(y) + 3 * x;
        p[0] = c.r, p[1] = c.g, p[2] = c.b;
      }
  in.EditWidth.clear();
  in.EditHeight.clear();
  in.transparent = true;
  in.transparentColour = key;
  in.bestGif = BestGifOptions{};
  // The third row shows the second picture again: its time goes to the frame before.
  setRows(model, {{writeBmp("a.bmp", first), "15", "2"}, {writeBmp("b.bmp", second), "abc", "0"}, {"b.bmp", "60000", "0"}});
  const BuildResult r = buildSavingAs("best.gif");
  ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved);
  // The best writer keeps its own delay range, so its boxes name 20 ms and 50000 ms.
  EXPECT_EQ(prompter.texts(), (QStringList{QStringLiteral("Minimum delay 20ms!"), prodmsg::InvalidDelay,
                                          QStringLiteral("Maximum delay 50000ms!")}));
  EXPECT_EQ(std::pair(r.width, r.height), std::pair(20, 10));
  const DecodedGif gif = DecodeWithGiflib(local(r.savedPath));
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(gif.frames[0].delay, 2);
  // The 500 from the abc row, plus 5000 from the third row's 60000 ms held at 50000.
  EXPECT_EQ(gif.frames[1].delay, 500 + 5000);
  const auto seen = SeenFrames(gif);
  for (int i = 0; i < 2; ++i) {
    const Bitmap& b = i == 0 ? first : second;
    for (int y = 0; y < 10; ++y)
      for (int x = 0; x < 20; ++x) {
        const bool covered = x < b.width() && y < b.height();
        const bool clear = !covered || b.pixel(x, y) == key;
        // A seen value of 0 marks a clear pixel: one outside the picture's own area, or one
        // showing the key.
        ASSERT_EQ(seen[std::size_t(i)][std::size_t(y * 20 + x)] == 0, clear) << i << ": " << x << "," << y;
      }
  }
}

TEST_F(BuildTest, FullColourTablesFallBackToTheSecondFramesBottomLeftIndex) {
  in.transparent = true;
  in.optimize = false;
  // Single frame: no detection, index 255.
  setRows(model, {{writeBmp("p0.bmp", FullPalettePicture(6, 5, 40)), "500", "0"}});
  ASSERT_EQ(buildSavingAs("one.gif").outcome, BuildResult::Outcome::Saved);
  EXPECT_EQ(builder.CurrentGif()->Images()[0].GraphicControlExtension()->TransparentColorIndex(), 255);
  // A single frame leaves no automatic index, reported as -1.
  EXPECT_EQ(builder.AutoTransIndex(), -1);

  // With three frames the first keeps 255, and the later two take the index read from the second
  // picture.
  setRows(model, {{"p0.bmp", "500", "0"},
                  {writeBmp("p1.bmp", FullPalettePicture(6, 5, 17)), "500", "0"},
                  {writeBmp("p2.bmp", FullPalettePicture(6, 5, 99)), "500", "0"}});
  ASSERT_EQ(buildSavingAs("three.gif").outcome, BuildResult::Outcome::Saved);
  const DecodedGif gif = DecodeWithGiflib(local(path("three.gif")));
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].transparentIndex, 255);
  EXPECT_EQ(gif.frames[1].transparentIndex, 17);
  EXPECT_EQ(gif.frames[2].transparentIndex, 17);
}

// ---- saving -------------------------------------------------------------------------------------------

TEST_F(BuildTest, SavedUnderTheChosenNameWithGifExtensionAndShownInTheStatusBar) {
  QStringList events;
  observer.playAnimation = [&](const QString& p) { events << "play " + p; };
  observer.statusCall = [&](const QString& p, const QString& s) { events << "status " + p + " " + s; };
  observer.panelInfo = [&](const QString& t) { events << "info " + t; };
  setRows(model, {{frame(0), "500", "0"}});
  // The .bmp of the chosen name is replaced, so only clip.gif is written.
  const BuildResult r = buildSavingAs("clip.bmp");
  ASSERT_EQ(r.outcome, BuildResult::Outcome::Saved);
  EXPECT_EQ(r.savedPath, path("clip.gif"));
  EXPECT_EQ(gifsInFolder(), QStringList{"clip.gif"});
  EXPECT_FALSE(QFile::exists(path("clip.bmp")));
  // With outputName as SetUp leaves it, the one proposal is animation.gif.
  EXPECT_EQ(proposedNames, QStringList{"animation.gif"});
  const QString size = KilobyteText(FileSizeBytes(path("clip.gif")));
  // In order: the activity text, then the file is played, then the status bar gets path and size,
  // and last the activity text is cleared.
  EXPECT_EQ(events, (QStringList{"info Creating animated GIF", "play " + path("clip.gif"),
                                 "status " + path("clip.gif") + " " + size, "info "}));
}

TEST(GifExtension, ReplacesOrAddsTheExtension) {
  // Only the file name's last extension is replaced: a dot in a folder does not count, .gif.bak
  // becomes .gif.gif, and GIF in capitals is written in lower case.
  const std::vector<std::pair<QString, QString>> cases = {{"/a/clip.bmp", "/a/clip.gif"}, {"/a/clip", "/a/clip.gif"},
                                                          {"/a.b/clip", "/a.b/clip.gif"}, {"/a/x.gif.bak", "/a/x.gif.gif"},
                                                          {"/a/ANIM.GIF", "/a/ANIM.gif"}};
  for (const auto& [in, out] : cases) EXPECT_EQ(WithGifExtension(in), out) << in.toStdString();
}

TEST_F(BuildTest, FileSizeInWholeKilobytes) {
  // Whole kilobytes of 1024 bytes, rounded down: 1536 gives 1 and 1000 gives 0.
  const std::vector<std::pair<int, QString>> cases = {{1536, "1 Kb"}, {1000, "0 Kb"}, {0, "0 Kb"}, {2048, "2 Kb"}};
  for (const auto& [n, text] : cases) {
    writeFileReplacing(path("f.bin"), QByteArray(n, 'x'));
    EXPECT_EQ(FileSizeBytes(path("f.bin")), n);
    EXPECT_EQ(KilobyteText(FileSizeBytes(path("f.bin"))), text);
  }
  // A missing file throws FileError rather than giving a size.
  EXPECT_THROW(FileSizeBytes(path("missing.bin")), FileError);
}

TEST_F(BuildTest, CancellingTheSaveDialogKeepsTheOptimizedImageAndWritesNothing) {
  bool played = false;
  observer.playAnimation = [&](const QString&) { played = true; };
  setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "0"}});
  const BuildResult r = build();  // no answer queued: cancel
  EXPECT_EQ(r.outcome, BuildResult::Outcome::Cancelled);
  EXPECT_EQ(proposedNames.size(), 1);
  ASSERT_NE(builder.CurrentGif(), nullptr);
  // Even when cancelled, the GIF was optimized: one global colour map and no local ones.
  EXPECT_FALSE(builder.CurrentGif()->GlobalColorMap().Empty());
  for (const auto& f : builder.CurrentGif()->Images()) EXPECT_TRUE(f->ColorMap().Empty());
  EXPECT_TRUE(gifsInFolder().isEmpty());
  EXPECT_FALSE(played);
}

TEST_F(BuildTest, AFailedSaveReportsTheErrorAndLeavesNoFile) {
  setRows(model, {{frame(0), "500", "0"}});
  pathAnswers.enqueue(path("no/such/folder/out.gif"));
  EXPECT_EQ(build().outcome, BuildResult::Outcome::Failed);
  ASSERT_EQ(prompter.messages.size(), 1);
  // A folder that does not exist makes the save fail with one error box.
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
}

// ---- parallel build --------------------------------------------------------------------------------

TEST_F(BuildTest, ParallelBuildWritesTheSameBytesAndBoxesAsASequentialOne) {
  std::vector<FrameRow> rows;
  // Delays cycle through too short, normal, invalid, too long and normal. Sizes differ per row,
  // and disposal i % 4 runs 0 to 3.
  const char* delays[] = {"50", "700", "x", "60000", "120"};
  for (int i = 0; i < 11; ++i)
    rows.push_back({writeBmp(QStringLiteral("t%1.bmp").arg(i), TrueColourPicture(30 + 7 * i, 20 + 3 * (i % 4), i)),
                    delays[i % 5], QString::number(i % 4)});
  setRows(model, rows);
  for (const bool optimize : {true, false}) {
    for (const bool transparent : {false, true}) {
      in.optimize = optimize;
      in.transparent = transparent;
      QByteArray reference;
      QStringList referenceTexts;
      // Each later thread and look-ahead setting must write the same bytes and show the same boxes
      // as the first.
      for (const auto& [threads, window] : std::vector<std::pair<int, int>>{{1, 0}, {2, 1}, {3, 2}, {4, 0}}) {
        SCOPED_TRACE(testing::Message() << "optimize " << optimize << " transparent " << transparent << " threads "
                                        << threads << " window " << window);
        builder.threadCount = threads;
        builder.lookAhead = window;
        int idleCalls = 0;
        // The idle handler is set only with more than two threads, so runs with and without it are
        // compared as well.
        observer.idleCall = threads > 2 ? std::function<void()>([&] { ++idleCalls; }) : std::function<void()>();
        prompter.messages.clear();
        int lastDone = -1;
        // Progress must count up one frame at a time from 0 to 11, with no skip or repeat.
        observer.progressCall = [&](int done, int total) {
          EXPECT_EQ(total, 11);
          EXPECT_EQ(done, lastDone + 1);
          lastDone = done;
        };
        ASSERT_EQ(buildSavingAs("p.gif").outcome, BuildResult::Outcome::Saved);
        EXPECT_EQ(lastDone, 11);
        const QByteArray written = bytes(path("p.gif"));
        if (reference.isEmpty()) {
          reference = written;
          referenceTexts = prompter.texts();
        } else {
          EXPECT_EQ(written, reference);
          EXPECT_EQ(prompter.texts(), referenceTexts);
        }
      }
    }
  }
}

TEST_F(BuildTest, ABuildStartedWhileOneRunsIsIgnored) {
  setRows(model, {{frame(0), "500", "0"}, {frame(1), "500", "0"}});
  builder.threadCount = 2;
  BuildResult inner;
  // Called while the outer build waits; it starts a second build on each call until one comes back
  // Busy.
  observer.idleCall = [&] {
    if (inner.outcome != BuildResult::Outcome::Busy) inner = build();
  };
  EXPECT_EQ(buildSavingAs("out.gif").outcome, BuildResult::Outcome::Saved);
  EXPECT_EQ(inner.outcome, BuildResult::Outcome::Busy);
  // The refused build does not disturb the outer one: both frames are there.
  EXPECT_EQ(builder.CurrentGif()->Images().Count(), 2);
}

// ---- cancel ----------------------------------------------------------------------------------

// A build stopped while it reads the frames or while it encodes after the name was given:
// every encoder, one thread or several; the old file and the folders stay exactly as they were.
TEST_F(BuildTest, AStoppedBuildWritesNothingAndLeavesTheOldFile) {
  QTemporaryDir tmp;
  // Temporary files go to tmp, so the loop below finds anything left behind.
  TempPathOverride redirect{tmp.path()};
  std::vector<FrameRow> rows;
  for (int i = 0; i < 6; ++i) rows.push_back({frame(i, 40, 30), "500", "0"});
  setRows(model, rows);
  const QByteArray old("not touched");
  struct Case {
    const char* output;
    bool best;
    bool whileWriting;
    int dedupe = -1;  // with duplicates sought, the first reading is the one stopped
  };
  // Stopped during reading at the second progress report, or from idle once the name was given;
  // WebP and the best writer are covered too.
  for (const Case& c : {Case{"out.gif", false, false}, Case{"out.gif", false, true}, Case{"out.gif", true, false},
                        Case{"out.gif", true, true}, Case{"out.webp", false, false}, Case{"out.webp", false, true},
                        Case{"out.gif", false, false, 0}}) {
    for (const int threads : {1, 2}) {
      SCOPED_TRACE(testing::Message() << c.output << " best " << c.best << " while writing " << c.whileWriting
                                      << " threads " << threads);
      const QString target = path(QString::fromLatin1(c.output));
      {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(old);
      }
      const QStringList folderBefore = QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
      in.outputName = target;
      in.bestGif = c.best ? std::optional<BestGifOptions>(BestGifOptions{}) : std::nullopt;
      in.edits.dedupeThreshold = c.dedupe;
      builder.threadCount = threads;
      bool named = false, cursorOn = false;
      QString info = QStringLiteral("unset");
      observer.busyCursor = [&](bool on) { cursorOn = on; };
      observer.panelInfo = [&](const QString& text) { info = text; };
      observer.progressCall = [&](int done, int) {
        // Reading case: cancel once two frames are done, before any name is asked.
        if (!c.whileWriting && done == 2) builder.cancel();
      };
      observer.idleCall = [&] {
        // Writing case: once the name is given, the next idle call stops the encoder.
        if (named) builder.cancel();
      };
      prompter.messages.clear();
      const BuildResult r = builder.CreateAnimatedGif(in, [&](const QString&) {
        named = true;
        return target;
      });
      EXPECT_EQ(r.outcome, BuildResult::Outcome::Stopped);
      EXPECT_EQ(named, c.whileWriting);
      // The old file keeps its bytes and the folder keeps its listing, hidden entries included:
      // nothing is renamed, replaced or added.
      EXPECT_EQ(bytes(target), old);
      EXPECT_EQ(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), folderBefore);
      // Any file under tmp, in any subfolder, counts as a leftover.
      for (QDirIterator it(tmp.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories); it.hasNext();)
        ADD_FAILURE() << "left behind: " << it.next().toStdString();
      EXPECT_TRUE(prompter.messages.isEmpty());
      EXPECT_EQ(builder.CurrentGif(), nullptr);
      EXPECT_FALSE(cursorOn);
      EXPECT_TRUE(info.isEmpty());
    }
  }
  // The next build is not stopped by the last one's request.
  observer.progressCall = nullptr;
  observer.idleCall = nullptr;
  // The inputs go back to a plain GIF build before checking that the cancel request was cleared.
  in.outputName = QStringLiteral("animation.gif");
  in.bestGif.reset();
  in.edits = {};
  EXPECT_EQ(buildSavingAs("out.gif").outcome, BuildResult::Outcome::Saved);
  // The old content is gone, so this build did write.
  EXPECT_NE(bytes(path("out.gif")), old);
}

TEST_F(BuildTest, StillPictureFollowsEveryFrameAndKeepsTheLast) {
  setRows(model, {{frame(0, 8, 6), "500", "0"}, {frame(1, 9, 7), "500", "0"}});
  QList<int> widths;
  // Called once per frame with its picture, giving widths 8 then 9.
  observer.stillPicture = [&](const std::shared_ptr<const Picture>& p) { widths << p->Width(); };
  const BuildResult r = buildSavingAs("out.gif");
  EXPECT_EQ(widths, (QList<int>{8, 9}));
  ASSERT_TRUE(r.lastPicture);
  // The result keeps the last picture, the 9 x 7 one.
  EXPECT_EQ(r.lastPicture->Height(), 7);
}

} // namespace
} // namespace framora::test
