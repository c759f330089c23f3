// File > Export animation: the name first, then the build of the same rows into the chosen
// format, shown where Qt reads it, its path in the status bar.
#include "app/AnimationView.h"
#include "app/ProgramFixture.h"
#include "app/StillView.h"
#include "codec/AnimationInfo.h"
#include "production/FFmpegEncoders.h"

#include <QAction>
#include <QFile>
#include <QImage>
#include <QImageReader>
#include <QToolButton>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

class ExportAnimationTest : public ProgramFixture<> {
protected:
  // Three pictures of different sizes; the frame list takes the largest.
  void loadFrames() {
    QStringList files;
    const QSize sizes[] = {{40, 30}, {60, 20}, {30, 50}};
    for (int i = 0; i < 3; ++i) {
      QImage image(sizes[i], QImage::Format_RGB32);
      image.fill(qRgb(60 * i, 200 - 50 * i, 90));
      files << path(QStringLiteral("pics/f%1.png").arg(i));
      EXPECT_TRUE(image.save(files.last()));
    }
    prompter.openAnswers.enqueue(files);
    form().SpeedButton1->click();
  }

  std::vector<std::uint8_t> bytes(const QString& file) {
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    const QByteArray b = f.readAll();
    return {b.begin(), b.end()};
  }
};

TEST_F(ExportAnimationTest, WritesTheChosenFormatAndShowsWhereItIs) {
  struct Case {
    const char* name;
    const char* format;  // as ReadAnimationInfo names it; nullptr: a video
  };
  for (const Case c : {Case{"clip.webp", "WebP"}, Case{"clip.png", "APNG"}, Case{"clip.mp4", nullptr}}) {
    SCOPED_TRACE(c.name);
    loadFrames();
    prompter.filters.clear();
    prompter.proposedNames.clear();
    const QString target = path(QStringLiteral("out/")) + QString::fromLatin1(c.name);
    prompter.saveAnswers.enqueue(target);
    form().Export1->trigger();
    EXPECT_EQ(prompter.filters, QStringList{ExportSaveFilter()});
    EXPECT_EQ(prompter.proposedNames, QStringList{"animation.webp"});
    EXPECT_EQ(prompter.texts(), QStringList{});
    ASSERT_TRUE(QFile::exists(target));
    EXPECT_EQ(form().statusPath(), target);
    const std::vector<std::uint8_t> written = bytes(target);
    if (c.format) {
      const std::optional<AnimationInfo> info = ReadAnimationInfo(written);
      ASSERT_TRUE(info);
      EXPECT_EQ(info->format, c.format);
      EXPECT_EQ(info->delaysMs.size(), 3u);
      EXPECT_EQ(std::make_pair(info->width, info->height), std::make_pair(60, 50));
    } else {
      ASSERT_GT(written.size(), 8u);
      EXPECT_EQ(std::string(written.begin() + 4, written.begin() + 8), "ftyp");
    }
    // The GIF player never gets a file it cannot read; Qt's readers show what they can.
    EXPECT_FALSE(program->animator().isVisible());
    const bool qtReads = c.format && QImageReader::supportedImageFormats().contains(c.format == std::string("WebP") ? "webp" : "png");
    if (qtReads) EXPECT_EQ(program->stillView().pixmap().size(), QSize(60, 50)) << "the export is shown";
  }
}

TEST_F(ExportAnimationTest, CancellingTheNameBuildsNothing) {
  loadFrames();
  form().editor().model().setCell(1, FrameListModel::DelayColumn, "abc");  // the build would say so
  form().Export1->trigger();
  EXPECT_EQ(prompter.texts(), QStringList{});
  EXPECT_TRUE(QDir(path("out")).isEmpty());
  EXPECT_EQ(form().statusPath(), "");
}

TEST_F(ExportAnimationTest, ANameOfNoFormatBecomesAWebP) {
  loadFrames();
  prompter.saveAnswers.enqueue(path("out/clip"));
  form().Export1->trigger();
  EXPECT_TRUE(QFile::exists(path("out/clip.webp")));
  EXPECT_FALSE(QFile::exists(path("out/clip")));
}

} // namespace
} // namespace framora::test
