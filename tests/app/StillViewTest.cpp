// The still view: pictures at their own size or stretched, transparency showing the panel,
// the self-animation of multi-image GIF pictures and its end.
#include "app/StillView.h"
#include "codec/Error.h"
#include "messages/Messages.h"

#include "AnimatedGifs.h"

#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

#include <memory>

namespace framora {
namespace {

using test::animatedGif;
using test::solid;
using Rows = std::vector<std::string>;

using test::kPanel;

// Builds an 8 x 8 panel with the StillView as its child covering it. The panel is owned by the
// unique_ptr, and the view is owned by the panel as its parent.
class StillViewTest : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    panel = test::makePanel(8);
    view = new widgets::StillView(panel.get());
    view->setGeometry(0, 0, 8, 8);
    panel->show();
  }
  // Writes a 4 x 4 animated GIF built from the given frames, with the given loop count, into the
  // temporary folder.
  QString gif(const char* name, const std::vector<test::GifFrame>& frames, int loop = 0) {
    return test::writeFile(dir.filePath(QString::fromLatin1(name)), animatedGif(4, 4, frames, loop));
  }
  // A 2 x 2 PNG: red, transparent / green, blue.
  QString png() {
    QImage img(2, 2, QImage::Format_ARGB32);
    img.setPixelColor(0, 0, test::kGifColours[0]);
    img.setPixelColor(1, 0, QColor(0, 0, 0, 0));
    img.setPixelColor(0, 1, test::kGifColours[1]);
    img.setPixelColor(1, 1, test::kGifColours[2]);
    const QString path = dir.filePath("p.png");
    return img.save(path) ? path : QString();
  }
  // Every other pixel of the 8 x 8 view: 4 x 4 samples at (0, 0), (2, 0) ... and (1, 1), (3, 1) ...
  Rows painted(int offset = 0) {
    const QImage shot = panel->grab().toImage();
    Rows rows;
    for (int y = 0; y < 4; ++y) {
      std::string row;
      for (int x = 0; x < 4; ++x)
        row += test::letters(shot, QRect(2 * x + offset, 2 * y + offset, 1, 1), kPanel, kPanel).front();
      rows.push_back(row);
    }
    return rows;
  }
  Rows topLeft() {
    // A 5 x 5 corner, one pixel wider than a 4 x 4 GIF, so row and column 4 show the panel.
    return test::letters(panel->grab().toImage(), QRect(0, 0, 5, 5), kPanel, kPanel);
  }

  QTemporaryDir dir;
  std::unique_ptr<QWidget> panel;
  widgets::StillView* view = nullptr;
};

TEST_F(StillViewTest, ShowsPictureAtOwnSizeOrStretchedWithPanelBehindTransparency) {
  view->LoadFromFile(png());
  EXPECT_EQ((std::tuple(view->pictureWidth(), view->pictureHeight())), std::tuple(2, 2));
  // The 2 x 2 picture is drawn at its own size in the corner. Its transparent pixel shows the
  // panel (P).
  EXPECT_EQ(topLeft(), (Rows{"RPPPP", "GBPPP", "PPPPP", "PPPPP", "PPPPP"}));
  view->setStretch(true);
  // Stretched to 8 x 8, each picture pixel becomes a 4 x 4 block, so each letter shows twice in
  // each direction.
  EXPECT_EQ(painted(1), (Rows{"RRPP", "RRPP", "GGBB", "GGBB"}));
  view->setStretch(false);
  view->clearPicture();
  EXPECT_FALSE(view->hasPicture());
  EXPECT_EQ((std::tuple(view->pictureWidth(), view->pictureHeight())), std::tuple(0, 0));
  EXPECT_EQ(topLeft(), (Rows{"PPPPP", "PPPPP", "PPPPP", "PPPPP", "PPPPP"}));
  EXPECT_EQ(view->objectName(), QStringLiteral("Image1"));
}

TEST(PreviewRect, OwnSizeWhenItFitsScaledDownKeepingProportionsWhenNotStretchedOnF4) {
  const QRect area(2, 3, 420, 400);
  struct Case {
    QSize picture;
    bool stretch;
    QRect want;
  } cases[] = {
      {{160, 120}, false, {2, 3, 160, 120}},   // fits: as ever, from the top-left corner
      {{420, 400}, false, {2, 3, 420, 400}},   // exactly the area
      {{1920, 1080}, false, {2, 3, 420, 236}}, // wide: the width decides
      {{300, 800}, false, {2, 3, 150, 400}},   // tall: the height decides
      {{160, 120}, true, area},                // F4: the whole area, small or large
      {{1920, 1080}, true, area},
  };
  // Worked numbers: 1920 x 1080 scales by 420 / 1920 to 420 x 236.25, kept as 236. 300 x 800
  // scales by 400 / 800 to 150 x 400.
  for (const Case& c : cases)
    EXPECT_EQ(widgets::PreviewRect(c.picture, area, c.stretch), c.want) << c.picture.width() << "x" << c.picture.height();
}

// A picture larger than the view is seen whole: its bottom-right corner lies inside the view.
TEST_F(StillViewTest, PictureLargerThanTheViewIsScaledDownToFit) {
  QImage img(32, 16, QImage::Format_RGB32);
  img.fill(test::kGifColours[0]);
  for (int y = 8; y < 16; ++y)
    for (int x = 16; x < 32; ++x) img.setPixelColor(x, y, test::kGifColours[2]);
  const QString path = dir.filePath("big.png");
  ASSERT_TRUE(img.save(path));
  view->LoadFromFile(path);
  // 32 x 16 into 8 x 8: 8 x 4 at the top, red with a blue bottom-right quarter, panel below.
  EXPECT_EQ(painted(1), (Rows{"RRRR", "RRBB", "PPPP", "PPPP"}));
}

TEST_F(StillViewTest, MultiImageGifAnimatesFromFirstDrawingUntilReplaced) {
  // Frame 1 is cleared (disposal 2) to transparency before frame 2.
  view->LoadFromFile(gif("a.gif", {solid(0, 0, 4, 4, 0, 0), solid(0, 0, 2, 2, 1, 2, 2), solid(2, 2, 2, 2, 2, 10)}));
  // The animation starts only once the picture is first painted; the grab in topLeft paints it.
  EXPECT_FALSE(view->isAnimating()) << "not drawn yet";
  EXPECT_EQ(topLeft(), (Rows{"RRRRP", "RRRRP", "RRRRP", "RRRRP", "PPPPP"}));
  ASSERT_TRUE(view->isAnimating());
  EXPECT_EQ(view->nextWait(), 120) << "a delay of 0 plays as 10 hundredths, 12 ms each";
  ASSERT_TRUE(view->tick());
  EXPECT_EQ(view->nextWait(), 36);
  EXPECT_EQ(topLeft(), (Rows{"GGRRP", "GGRRP", "RRRRP", "RRRRP", "PPPPP"}));
  ASSERT_TRUE(view->tick());
  EXPECT_EQ(topLeft(), (Rows{"PPRRP", "PPRRP", "RRBBP", "RRBBP", "PPPPP"}));
  // The third tick wraps from the last frame back to frame 0.
  ASSERT_TRUE(view->tick()) << "loop count 0 repeats";
  EXPECT_EQ(view->animationFrame(), 0);
  // Without manual ticks, the view's own timer advances it to frame 1.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->animationFrame() == 1; }, 5000)) << "its timer drives it";

  view->LoadFromFile(png());
  EXPECT_FALSE(view->isAnimating()) << "replaced";
  EXPECT_FALSE(view->tick());
  view->LoadFromFile(gif("b.gif", {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)}));
  // The grab paints the picture, which starts the animation of the new GIF.
  view->grab();
  ASSERT_TRUE(view->isAnimating());
  view->clearPicture();
  EXPECT_FALSE(view->isAnimating()) << "removed";
}

TEST_F(StillViewTest, AnimationEndsOnLastFrameWhenLoopsAreUsedUp) {
  // -1: no loop block, the animation plays once; 2: twice in all.
  for (const auto& [loop, ticks] : {std::pair(-1, 1), std::pair(2, 3)}) {
    view->LoadFromFile(gif("l.gif", {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 3)}, loop));
    view->grab();
    for (int i = 0; i < ticks; ++i) ASSERT_TRUE(view->tick()) << "loop " << loop << " tick " << i;
    EXPECT_FALSE(view->tick()) << "loop " << loop;
    EXPECT_TRUE(view->animationFinished());
    EXPECT_FALSE(view->isAnimating());
    EXPECT_EQ(topLeft()[0], "YYYYP") << "stays on the last frame";
  }
}

TEST_F(StillViewTest, FailedLoadKeepsPreviousPictureAndItsAnimation) {
  view->LoadFromFile(gif("a.gif", {solid(0, 0, 4, 4, 0), solid(0, 0, 4, 4, 1)}));
  view->grab();
  ASSERT_TRUE(view->tick());
  // An empty message matches any error text, because every string contains "".
  const struct {
    QString path;
    const char* message;
  } cases[] = {
      {test::writeFile(dir.filePath("x.xyz"), {1, 2, 3}), "Unbekannte Bilddateierweiterung (.xyz)"},
      {dir.filePath("missing.png"), "Cannot open file"},
      {test::writeFile(dir.filePath("bad.gif"), {'G', 'I', 'F'}), ""},
      {test::writeFile(dir.filePath("bad.png"), {0x89, 'P', 'N', 'G'}), ""},
  };
  for (const auto& c : cases) {
    // The error text is checked inside the catch and then rethrown, so EXPECT_THROW still sees the
    // CodecError.
    EXPECT_THROW(
        {
          try {
            view->LoadFromFile(c.path);
          } catch (const CodecError& e) {
            EXPECT_TRUE(ErrorText(e, Language::English).contains(QString::fromUtf8(c.message))) << e.what();
            throw;
          }
        },
        CodecError)
        << c.path.toStdString();
    // After each failed load the GIF is still there, 4 px wide, on frame 1, still animating and
    // showing green.
    EXPECT_EQ((std::tuple(view->pictureKind(), view->pictureWidth(), view->animationFrame())),
              std::tuple(Picture::Kind::Gif, 4, 1));
    EXPECT_TRUE(view->isAnimating());
    EXPECT_EQ(topLeft()[0], "GGGGP");
  }
}

} // namespace
} // namespace framora
