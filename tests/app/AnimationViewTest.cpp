// The animation view: frames advance on ticks, composed by disposal, painted at the top-left
// with transparent parts showing the panel.
#include "app/AnimationView.h"
#include "codec/Error.h"
#include "messages/Messages.h"

#include "AnimatedGifs.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace framora {
namespace {

using test::animatedGif;
using test::GifFrame;
using test::solid;
using Rows = std::vector<std::string>;

using test::kPanel;

// Each test gets an 8 x 8 view on a fresh panel that is shown, so grab() paints real pixels; the
// temporary directory holds the GIF files each test writes.
class AnimationViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    panel = test::makePanel(10);
    view = new widgets::AnimationView(panel.get());
    // The view is larger than the 4 x 4 images, so the pixel read at (6, 6) in painted() lies
    // inside the view but outside the image.
    view->setGeometry(0, 0, 8, 8);
    panel->show();
  }
  // Writes the bytes under the test's temporary directory and returns the path that the view then
  // loads.
  QString file(const char* name, const std::vector<std::uint8_t>& bytes) {
    return test::writeFile(dir.filePath(QString::fromLatin1(name)), bytes);
  }
  // The 4 x 4 logical screen as painted, and one pixel beyond it.
  Rows painted() {
    // grab() renders the panel together with its child view, so the shot shows what the view
    // paints over the panel's own colour.
    const QImage shot = panel->grab().toImage();
    Rows rows = test::letters(shot, QRect(0, 0, 4, 4), kPanel, QApplication::palette().color(QPalette::Base));
    // The extra row is a single letter for the pixel at (6, 6), beyond the image, and every case
    // expects it to show the panel.
    rows.push_back(test::letters(shot, QRect(6, 6, 1, 1), kPanel, kPanel).front());
    return rows;
  }

  QTemporaryDir dir;
  std::unique_ptr<QWidget> panel;
  widgets::AnimationView* view = nullptr;
};

// One playback scenario: `shown` holds one expected 4 x 4 picture plus the beyond-pixel for each
// step, so its size sets how many ticks run.
struct PlayCase {
  const char* name;
  std::vector<GifFrame> frames;
  std::vector<Rows> shown;  // frame 0 after the load, then after each tick
};

// Takes a frame by value and replaces its pixel indices, so a case can start from solid() and then
// change single pixels.
GifFrame withPixels(GifFrame f, std::vector<std::uint8_t> px) {
  f.pixels = std::move(px);
  return f;
}

// Each case has three frames and four expected pictures, so the last step wraps to frame 0 and
// checks that a new loop starts from the composed first frame, not from the last picture shown.
const PlayCase kPlayCases[] = {
    {"RestoreBackgroundFillsWithWindowColour",
     {solid(0, 0, 4, 4, 0), solid(0, 0, 2, 2, 1, 10, 2), solid(2, 2, 2, 2, 2)},
     {{"RRRR", "RRRR", "RRRR", "RRRR", "P"},
      {"GGRR", "GGRR", "RRRR", "RRRR", "P"},
      {"WWRR", "WWRR", "RRBB", "RRBB", "P"},
      {"RRRR", "RRRR", "RRRR", "RRRR", "P"}}},
    // Column 0 of frame 0 is transparent: the panel shows there; disposal 3 then brings back
    // what lay under frame 1 for frame 2.
    {"TransparencyShowsPanelAndRestorePreviousRecomposes",
     {withPixels(solid(0, 0, 4, 4, 0, 10, 0, 3), {3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0, 3, 0, 0, 0}),
      solid(0, 0, 2, 2, 1, 10, 3), solid(2, 2, 2, 2, 2)},
     {{"PRRR", "PRRR", "PRRR", "PRRR", "P"},
      {"GGRR", "GGRR", "PRRR", "PRRR", "P"},
      {"PRRR", "PRRR", "PRBB", "PRBB", "P"},
      {"PRRR", "PRRR", "PRRR", "PRRR", "P"}}},
    // A transparent frame with disposal 2 clears to the transparent fill: the panel again.
    {"RestoreBackgroundOfTransparentImageShowsPanel",
     {solid(0, 0, 4, 4, 3, 10, 0, 3), solid(1, 1, 2, 2, 1, 10, 2, 3), solid(0, 0, 1, 1, 2, 10, 0, 3)},
     {{"PPPP", "PPPP", "PPPP", "PPPP", "P"},
      {"PPPP", "PGGP", "PGGP", "PPPP", "P"},
      {"BPPP", "PPPP", "PPPP", "PPPP", "P"},
      {"PPPP", "PPPP", "PPPP", "PPPP", "P"}}},
};

// Makes gtest print a failing parameter by its name instead of its raw bytes.
void PrintTo(const PlayCase& c, std::ostream* os) { *os << c.name; }

// Joins the fixture with the parameter interface, so each PlayCase runs with its own panel and
// view.
class AnimationViewPlayTest : public AnimationViewTest, public ::testing::WithParamInterface<PlayCase> {};

TEST_P(AnimationViewPlayTest, TicksShowComposedFrames) {
  const PlayCase& c = GetParam();
  view->LoadFromFile(file("a.gif", animatedGif(4, 4, c.frames)));
  view->setAnimate(true);
  for (std::size_t step = 0; step < c.shown.size(); ++step) {
    if (step > 0) {
      // Step 0 checks the picture right after loading; each later step first needs tick() to
      // report that a frame was advanced.
      ASSERT_TRUE(view->tick());
    }
    // With three frames, step 3 expects index 0: the index wraps rather than running past the last
    // frame.
    EXPECT_EQ(view->frameIndex(), static_cast<int>(step % c.frames.size()));
    EXPECT_EQ(painted(), c.shown[step]) << "step " << step;
  }
}

// The lambda names each instance after its case, so case names must stay letters and digits only
// for gtest to accept them.
INSTANTIATE_TEST_SUITE_P(Frames, AnimationViewPlayTest, ::testing::ValuesIn(kPlayCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(AnimationViewTest, TicksAreIgnoredWhenStoppedHiddenOrSingleImage) {
  view->LoadFromFile(file("two.gif", animatedGif(4, 4, {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)})));
  EXPECT_FALSE(view->tick()) << "not animating";
  view->setAnimate(true);
  view->hide();
  EXPECT_FALSE(view->tick()) << "hidden";
  EXPECT_EQ(view->frameIndex(), 0);
  EXPECT_TRUE(view->Animate()) << "hiding keeps the animation switched on";
  // Once the view is shown again, the same switch works without being set anew.
  view->show();
  EXPECT_TRUE(view->tick());
  EXPECT_EQ(view->frameIndex(), 1);

  // Loading a one-frame file while animation is on leaves the timer stopped, and tick() stays
  // false.
  view->LoadFromFile(file("one.gif", animatedGif(4, 4, {solid(0, 0, 4, 4, 2)})));
  EXPECT_FALSE(view->tick());
  EXPECT_FALSE(view->frameTimer().isActive()) << "a single image plays nothing";
  EXPECT_EQ(painted(), (Rows{"BBBB", "BBBB", "BBBB", "BBBB", "P"}));
}

TEST_F(AnimationViewTest, NewImageKeepsRunningFromItsFirstFrame) {
  view->LoadFromFile(file("a.gif", animatedGif(4, 4, {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)})));
  view->setAnimate(true);
  // One tick comes first, so the reload below must reset the index from 1 to 0.
  ASSERT_TRUE(view->tick());
  view->LoadFromFile(file("b.gif", animatedGif(2, 2, {solid(0, 0, 2, 2, 2), solid(0, 0, 2, 2, 3),
                                                      solid(0, 0, 2, 2, 0)})));
  EXPECT_TRUE(view->Animate());
  EXPECT_TRUE(view->frameTimer().isActive());
  EXPECT_EQ(view->frameIndex(), 0);
  // The frame count and size now come from the new file: three frames of 2 x 2.
  EXPECT_EQ((std::tuple(view->frameCount(), view->imageWidth(), view->imageHeight())), std::tuple(3, 2, 2));
  ASSERT_TRUE(view->tick());
  // Frame 1 of the new file fills only its 2 x 2 corner; the cells beyond it show the panel, not
  // the old 4 x 4 image.
  EXPECT_EQ(painted(), (Rows{"YYPP", "YYPP", "PPPP", "PPPP", "P"}));
}

TEST_F(AnimationViewTest, TimerRunsAtOnceThenAtTheShownFramesInterval) {
  // Delays in hundredths and the interval they play at.
  const std::pair<int, int> delays[] = {{7, 70}, {0, 50}, {1500, 10000}};
  std::vector<GifFrame> frames;
  // Only the delay differs between frames: 7 plays at 70 ms, 0 at 50 ms, and 1500, which would be
  // 15000 ms, at 10000 ms.
  for (const auto& d : delays) frames.push_back(solid(0, 0, 4, 4, 0, d.first));
  view->LoadFromFile(file("t.gif", animatedGif(4, 4, frames)));
  // Loading alone does not start the timer; setAnimate(true) does.
  EXPECT_FALSE(view->frameTimer().isActive());
  view->setAnimate(true);
  ASSERT_TRUE(view->frameTimer().isActive());
  EXPECT_EQ(view->frameTimer().interval(), 0) << "the first tick is due at once";
  // qWaitFor runs the event loop, so the interval-0 timer fires by itself and moves to frame 1
  // within five seconds.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->frameIndex() == 1; }, 5000)) << "the timer drives the frames";
  // Starting at frame 1, the four manual ticks visit frames 1, 2, 0 and 1, each time checking that
  // the interval is the delay of the frame now shown, not of the one just left.
  for (int step = 0; step < 4; ++step) {
    const int shown = view->frameIndex();
    EXPECT_EQ(view->frameTimer().interval(), delays[shown].second) << "frame " << shown;
    view->tick();
  }
  // Switching animation off stops the timer at once.
  view->setAnimate(false);
  EXPECT_FALSE(view->frameTimer().isActive());
  const int stoppedAt = view->frameIndex();
  EXPECT_FALSE(view->tick());
  EXPECT_EQ(view->frameIndex(), stoppedAt) << "stopping keeps the frame shown";
}

TEST_F(AnimationViewTest, FailedLoadThrowsReadersMessageAndLeavesViewEmpty) {
  const struct {
    const char* name;
    std::vector<std::uint8_t> bytes;
    const char* message;
  } cases[] = {
      {"version.gif", {'G', 'I', 'F', '8', '8', 'a', 1, 0, 1, 0, 0, 0, 0, 0x3B}, "Unknown GIF version"},
      {"missing.gif", {}, "Cannot open file"},
  };
  for (const auto& c : cases) {
    // Each case starts from a playing two-frame view, so the failed load must also stop playback
    // and drop the old image.
    view->LoadFromFile(file("ok.gif", animatedGif(4, 4, {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)})));
    view->setAnimate(true);
    // An empty byte list means a path that is never written, which gives the open failure.
    const QString path = c.bytes.empty() ? dir.filePath("nothing-here.gif") : file(c.name, c.bytes);
    // LoadFromFile must throw; reaching the next line counts as a failure.
    try {
      view->LoadFromFile(path);
      ADD_FAILURE() << c.name << " loaded";
    } catch (const CodecError& e) {
      // Only part of the English text is required, so the reader may surround it with detail such
      // as the path.
      EXPECT_TRUE(ErrorText(e, Language::English).contains(QString::fromUtf8(c.message))) << e.what();
    }
    EXPECT_TRUE(view->isEmpty()) << c.name;
    EXPECT_FALSE(view->tick());
    // With nothing loaded, the whole screen and the pixel beyond it show the panel.
    EXPECT_EQ(painted(), (Rows{"PPPP", "PPPP", "PPPP", "PPPP", "P"})) << c.name;
  }
}

TEST_F(AnimationViewTest, ClearEmptiesTheView) {
  view->LoadFromFile(file("a.gif", animatedGif(4, 4, {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)})));
  view->setAnimate(true);
  // Clear() is called while playing, so it must also stop the timer.
  view->Clear();
  EXPECT_EQ((std::tuple(view->isEmpty(), view->frameCount(), view->imageWidth())), std::tuple(true, 0, 0));
  EXPECT_FALSE(view->frameTimer().isActive());
  EXPECT_EQ(painted(), (Rows{"PPPP", "PPPP", "PPPP", "PPPP", "P"}));
  // Clear() keeps the view's object name.
  EXPECT_EQ(view->objectName(), QStringLiteral("GIFAnimator"));
}

} // namespace
} // namespace framora
