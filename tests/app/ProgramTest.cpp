// The whole program as main() assembles it: the main window's buttons reach the production
// core, the players and the video window through their wiring.
#include "app/AnimationView.h"
#include "app/Program.h"
#include "app/ProgramFixture.h"
#include "app/StillView.h"
#include "codec/SeenFrames.h"
#include "support/ScriptedPrompter.h"
#include "videowindow/FormAvi.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSlider>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace framora::test {
namespace {

class ProgramTest : public ProgramFixture<> {
protected:
  // Three pictures of different formats and sizes, each a left and a right half.
  QStringList writePictures() {
    struct Pic { const char* name; const char* format; int w, h; QRgb left, right; };
    const Pic pics[] = {{"a.bmp", "BMP", 40, 30, qRgb(200, 30, 30), qRgb(20, 20, 220)},
                        {"b.png", "PNG", 60, 20, qRgb(10, 160, 10), qRgb(250, 250, 250)},
                        {"c.jpg", "JPEG", 30, 50, qRgb(0, 0, 0), qRgb(255, 255, 0)}};
    QStringList files;
    for (const Pic& p : pics) {
      QImage image(p.w, p.h, QImage::Format_RGB32);
      for (int y = 0; y < p.h; ++y)
        for (int x = 0; x < p.w; ++x) image.setPixel(x, y, x < p.w / 2 ? p.left : p.right);
      const QString file = path("pics/") + p.name;
      EXPECT_TRUE(image.save(file, p.format, 100));
      files << file;
    }
    return files;
  }

  void selectRow(int row) {
    auto* m = form().StringGrid1->model();
    form().StringGrid1->selectionModel()->setCurrentIndex(
        m->index(row, 1), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
};

TEST_F(ProgramTest, CreateLoadSplitAndRebuildKeepTheFrames) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  ASSERT_EQ(form().EditWidth->text(), "60");
  ASSERT_EQ(form().EditHeight->text(), "50");

  // Saving as .bmp writes .gif, which then plays in the animation view.
  prompter.saveAnswers.enqueue(path("out/clip.bmp"));
  form().SpeedButtonCreate->click();
  const QString gif = path("out/clip.gif");
  ASSERT_TRUE(QFile::exists(gif)) << prompter.texts().join(" | ").toStdString();
  EXPECT_EQ(form().statusPath(), gif);
  EXPECT_TRUE(program->animator().isVisible());
  EXPECT_TRUE(program->animator().Animate());
  EXPECT_EQ(program->animator().frameCount(), 3);
  EXPECT_FALSE(program->progressBar().isVisible());

  const DecodedGif built = DecodeWithGiflib(gif.toStdString());
  ASSERT_TRUE(built.ok) << built.error;
  EXPECT_EQ(built.width, 60);
  EXPECT_EQ(built.height, 50);
  ASSERT_EQ(built.frames.size(), 3u);
  EXPECT_EQ(built.frames[0].loopBlocks, 1);
  EXPECT_EQ(built.frames[1].delay, 50);

  // Load GIF splits it into img0..img2 in the default folder.
  prompter.messages.clear();
  prompter.openAnswers.enqueue({gif});
  form().SpeedButtonLoad->click();
  ASSERT_EQ(form().editor().model().cell(2, FrameListModel::FileColumn), "img2.bmp");
  EXPECT_EQ(form().EditAnzahl->text(), "3");
  EXPECT_EQ(prompter.texts().last(), "Frames saved in: " + path("frames"));
  EXPECT_TRUE(program->animator().isVisible());

  // Rebuild from the frame files: every frame is seen as before. The frames are smaller than
  // the screen, so they were split composed on it; where no frame has drawn, the player's white.
  prompter.saveAnswers.enqueue(path("out/again.gif"));
  form().SpeedButtonCreate->click();
  const DecodedGif again = DecodeWithGiflib(path("out/again.gif").toStdString());
  ASSERT_TRUE(again.ok) << again.error;
  ASSERT_EQ(again.frames.size(), 3u);
  const auto before = SeenFrames(built), after = SeenFrames(again);
  for (int i = 0; i < 3; ++i)
    for (std::size_t p = 0; p < before[i].size(); ++p)
      ASSERT_EQ(after[i][p], before[i][p] >> 24 ? before[i][p] : 0xFFFFFFFFu) << "frame " << i << " pixel " << p;
}

// The window asks for the file once the frames are in: the GIF filter, "animation.gif";
// cancelling writes nothing and leaves the status bar as it was.
TEST_F(ProgramTest, CreateAsksForTheFileAfterTheFramesAndCancellingWritesNothing) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  form().editor().model().setCell(1, FrameListModel::DelayColumn, "50");
  prompter.filters.clear();
  form().SpeedButtonCreate->click();
  EXPECT_EQ(prompter.texts(), QStringList{"Minimum delay 10ms!"});
  EXPECT_EQ(prompter.proposedNames, QStringList{"animation.gif"});
  EXPECT_EQ(prompter.filters, QStringList{GifSaveFilter()});
  EXPECT_TRUE(QDir(path("out")).isEmpty());
  EXPECT_EQ(form().statusPath(), "");
  EXPECT_FALSE(program->animator().isVisible());
  ASSERT_NE(program->builder().CurrentGif(), nullptr);
  EXPECT_FALSE(program->builder().CurrentGif()->GlobalColorMap().Empty());
}

TEST_F(ProgramTest, ViewingAFrameStopsTheAnimationAndForgetsTheAnimationPath) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  prompter.saveAnswers.enqueue(path("out/clip.gif"));
  form().SpeedButtonCreate->click();
  ASSERT_TRUE(program->animator().isVisible());

  selectRow(1);
  EXPECT_TRUE(program->stillView().isVisible());
  EXPECT_FALSE(program->animator().isVisible());
  EXPECT_FALSE(program->animator().Animate());
  EXPECT_EQ(program->stillView().pictureWidth(), 60);
  EXPECT_EQ(form().statusPath(), "");

  prompter.messages.clear();
  form().SpeedButtonBrowser->click();
  EXPECT_EQ(prompter.texts(), QStringList{"No animation loaded!"});

  // Stop removes the still picture.
  form().ButtonStop->click();
  EXPECT_FALSE(program->stillView().hasPicture());
}

// The grid's empty rows are no frames: selecting one, as a click on the empty list does,
// shows nothing.
TEST_F(ProgramTest, AnEmptyRowShowsNoErrorWhenSelected) {
  for (int row : {0, 3}) {
    selectRow(row);
    form().StringGrid1->clicked(form().StringGrid1->model()->index(row, 1));
  }
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(" | ").toStdString();
}

// The progress bar of a build sits between the info text and the encoder choice.
TEST_F(ProgramTest, TheProgressBarCoversNoOtherControl) {
  const QWidget* bar = form().findChild<QWidget*>("ProgressBuild");
  ASSERT_NE(bar, nullptr);
  for (const QWidget* other : form().findChildren<QWidget*>()) {
    if (other == bar || !other->isVisibleTo(&form()) || other->parentWidget() != bar->parentWidget()) continue;
    EXPECT_FALSE(bar->geometry().intersects(other->geometry())) << other->objectName().toStdString();
  }
}

// A name the dialog confirmed may still be written with another extension: a file of that
// name is not replaced unless the user says so.
TEST_F(ProgramTest, CreateAsksBeforeReplacingTheFileItWrites) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  QFile old(path("out/clip.gif"));
  ASSERT_TRUE(old.open(QIODevice::WriteOnly));
  old.write("precious");
  old.close();
  prompter.saveAnswers.enqueue(path("out/clip"));
  prompter.yesNoAnswers.enqueue(false);
  form().SpeedButtonCreate->click();
  EXPECT_TRUE(prompter.questions.join(u' ').contains("clip.gif already exists")) << prompter.questions.join(" | ").toStdString();
  ASSERT_TRUE(old.open(QIODevice::ReadOnly));
  EXPECT_EQ(old.readAll(), "precious");
  old.close();
  prompter.saveAnswers.enqueue(path("out/clip"));
  prompter.yesNoAnswers.enqueue(true);
  form().SpeedButtonCreate->click();
  EXPECT_EQ(form().statusPath(), path("out/clip.gif"));
}

// Load GIF writes img0.bmp, ... into the default folder; frames that the list's undo history
// still uses are not overwritten: the second split goes into a folder of its own.
TEST_F(ProgramTest, LoadGifKeepsTheFramesUndoNeeds) {
  const auto makeGif = [&](const QString& name, int frames, QRgb colour) {
    QStringList files;
    for (int i = 0; i < frames; ++i) {
      QImage image(16, 12, QImage::Format_RGB32);
      image.fill(QColor::fromRgb(colour).darker(100 + 20 * i));
      files << path("pics/%1-%2.bmp").arg(name).arg(i);
      EXPECT_TRUE(image.save(files.last(), "BMP"));
    }
    prompter.openAnswers.enqueue(files);
    form().SpeedButton1->click();
    prompter.saveAnswers.enqueue(path("out/" + name + ".gif"));
    form().SpeedButtonCreate->click();
    return path("out/" + name + ".gif");
  };
  const QString a = makeGif("a", 4, qRgb(200, 20, 20)), b = makeGif("b", 3, qRgb(20, 20, 200));
  prompter.openAnswers.enqueue({a});
  form().SpeedButtonLoad->click();
  const QByteArray frame0 = [&] {
    QFile f(path("frames/img0.bmp"));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(frame0.isEmpty());
  prompter.openAnswers.enqueue({b});
  form().SpeedButtonLoad->click();
  EXPECT_EQ(form().editor().frameFolder(), path("frames/b-frames/"));
  EXPECT_TRUE(QFile::exists(path("frames/b-frames/img2.bmp")));
  form().undo();
  EXPECT_EQ(form().editor().frameFolder(), path("frames/"));
  QFile f(path("frames/img0.bmp"));
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), frame0);
}

TEST_F(ProgramTest, MovingARowShowsItsPicture) {
  QImage small(10, 10, QImage::Format_RGB32), big(33, 44, QImage::Format_RGB32);
  small.fill(Qt::gray);
  big.fill(Qt::blue);
  ASSERT_TRUE(small.save(path("pics/a.bmp"), "BMP"));
  ASSERT_TRUE(big.save(path("pics/big.bmp"), "BMP"));
  prompter.openAnswers.enqueue({path("pics/a.bmp"), path("pics/big.bmp")});
  form().SpeedButton1->click();
  selectRow(1);
  form().SpeedButtonUp->click();
  const auto& m = form().editor().model();
  EXPECT_EQ(m.cell(0, FrameListModel::FileColumn), "big.bmp");
  EXPECT_EQ(m.cell(1, FrameListModel::FileColumn), "a.bmp");
  EXPECT_EQ(form().editor().currentRow(), 0);
  EXPECT_EQ(program->stillView().currentImage().size(), QSize(33, 44));
  form().SpeedButtonUp->click();  // first row: nothing
  EXPECT_EQ(m.cell(0, FrameListModel::FileColumn), "big.bmp");
  EXPECT_EQ(m.cell(1, FrameListModel::FileColumn), "a.bmp");
}

// The options as the window shows them are what the build takes: the check boxes and the
// picked colour, with the folder and size from the frame list.
TEST_F(ProgramTest, TheBuildTakesTheOptionsOfTheWindow) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  QTest::mouseClick(form().LabelLoop, Qt::LeftButton);
  QTest::mouseClick(form().LabelTrans, Qt::LeftButton);
  form().setTransparentColour(QColor(200, 30, 30));  // the left half of a.bmp
  EXPECT_FALSE(form().workspace().options().loop);
  EXPECT_TRUE(form().workspace().options().transparent);
  EXPECT_EQ(form().workspace().options().transparentColour, (Rgb{200, 30, 30}));
  EXPECT_EQ(form().PanelColor->palette().color(QPalette::Window), QColor(200, 30, 30));

  prompter.saveAnswers.enqueue(path("out/options.gif"));
  form().SpeedButtonCreate->click();
  const DecodedGif gif = DecodeWithGiflib(path("out/options.gif").toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  ASSERT_EQ(gif.frames.size(), 3u);
  EXPECT_EQ(gif.frames[0].loopBlocks, 0);
  ASSERT_GE(gif.frames[0].transparentIndex, 0);
  EXPECT_EQ(gif.frames[0].indices[0], gif.frames[0].transparentIndex) << "the red half is transparent";
}

TEST_F(ProgramTest, TheEncoderChoiceDrivesTheBuildAndIsKeptAcrossStarts) {
  EXPECT_EQ(form().ComboBoxEncoder->currentText(), QStringLiteral("Classic"));
  const auto build = [&](const QString& name) {
    prompter.openAnswers.enqueue(writePictures());
    form().SpeedButton1->click();
    prompter.saveAnswers.enqueue(path("out/" + name));
    form().SpeedButtonCreate->click();
    const DecodedGif gif = DecodeWithGiflib(path("out/" + name).toStdString());
    EXPECT_TRUE(gif.ok) << gif.error;
    return gif;
  };
  // Classic writes each picture at its own size; Best the whole 60 x 50 canvas first.
  EXPECT_EQ(build("classic.gif").frames.at(0).width, 40);
  form().ComboBoxEncoder->setFocus();
  QTest::keyClick(form().ComboBoxEncoder, Qt::Key_Down);
  EXPECT_TRUE(form().workspace().options().best);
  const DecodedGif best = build("best.gif");
  EXPECT_EQ(std::pair(best.frames.at(0).width, best.frames.at(0).height), std::pair(60, 50));
  EXPECT_TRUE(prompter.texts().isEmpty()) << prompter.texts().join('|').toStdString();
  // Best's quality and maximum size: a bad size is refused and the field shows the last good one.
  ASSERT_TRUE(form().SliderQuality->isEnabled());
  form().SliderQuality->setValue(40);
  EXPECT_EQ(form().workspace().options().quality, 40);
  for (const char* text : {"2mb", "lots", ""}) {
    form().EditMaxSize->setText(QString::fromLatin1(text));
    emit form().EditMaxSize->editingFinished();
  }
  EXPECT_EQ(form().workspace().options().maxBytes, 0u);
  form().EditMaxSize->setText("2mb");
  emit form().EditMaxSize->editingFinished();
  EXPECT_EQ(form().workspace().options().maxBytes, 2000000u);
  EXPECT_EQ(form().EditMaxSize->text(), "2MB");

  form().close();
  program = std::make_unique<QuietProgram>(prompter);
  form().show();
  EXPECT_TRUE(form().workspace().options().best);
  EXPECT_EQ(form().ComboBoxEncoder->currentText(), QStringLiteral("Best"));
  EXPECT_EQ(form().SliderQuality->value(), 40);
  EXPECT_EQ(form().EditMaxSize->text(), "2MB");
}

TEST_F(ProgramTest, BrowserPreviewOpensThePageOfTheBuiltFile) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  prompter.saveAnswers.enqueue(path("out/clip.gif"));
  form().SpeedButtonCreate->click();
  form().SpeedButtonBrowser->click();
  ASSERT_EQ(prompter.urls.size(), 1);
  EXPECT_EQ(form().state().PreviewHtmlFile, prompter.urls.first());
  EXPECT_TRUE(QFile::exists(form().state().PreviewHtmlFile));
}

TEST_F(ProgramTest, VideoFramesReplaceTheFrameList) {
  prompter.openAnswers.enqueue(writePictures());
  form().SpeedButton1->click();
  program->formAvi().frameListSink->replaceFrames(
      "/videos/frames/", {{"avframe01.bmp", "200", "0"}, {"avframe02.bmp", "200", "0"}}, 2);
  EXPECT_EQ(form().EditPfad->text(), "/videos/frames/");
  EXPECT_EQ(form().EditAnzahl->text(), "2");
  EXPECT_EQ(form().EditWidth->text(), "");
  EXPECT_EQ(form().editor().model().rowCount(), 2);
  EXPECT_EQ(form().editor().model().row(1), (FrameRow{"avframe02.bmp", "200", "0"}));
}

// The video window leaves the size edits empty; Create then takes the largest frame.
TEST_F(ProgramTest, CreateAfterTheVideoImportTakesTheLargestFrame) {
  const QStringList pictures = writePictures();
  QStringList names;
  for (const QString& p : pictures.mid(0, 2)) {
    const QString name = QFileInfo(p).completeBaseName() + ".bmp";
    ASSERT_TRUE(QImage(p).save(path("frames/") + name, "BMP"));
    names << name;
  }
  program->formAvi().frameListSink->replaceFrames(path("frames/"), {{names[0], "200", "0"}, {names[1], "200", "0"}}, 2);
  ASSERT_EQ(form().EditWidth->text(), "");
  prompter.saveAnswers.enqueue(path("out/video.gif"));
  form().SpeedButtonCreate->click();
  EXPECT_TRUE(prompter.messages.isEmpty()) << prompter.texts().join(u'|').toStdString();
  const DecodedGif gif = DecodeWithGiflib(path("out/video.gif").toStdString());
  ASSERT_TRUE(gif.ok) << gif.error;
  EXPECT_EQ(gif.width, 60);
  EXPECT_EQ(gif.height, 30);
  EXPECT_EQ(gif.frames.size(), 2u);
  EXPECT_EQ(form().EditWidth->text(), "60");
  EXPECT_EQ(form().EditHeight->text(), "30");
}

} // namespace
} // namespace framora::test
