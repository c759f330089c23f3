// Makes the README's pictures of the real windows under an X server (see scripts/screenshots.sh):
//   framora-screenshots OUTDIR
// writes main-window-en.png, main-window-de.png (six frames, the fourth viewed),
// settings-1.png, settings-0.png, frame-options-1.png, frame-options-0.png (the dialogs) and
// start-screen-and-about.png (the English start screen at 60 % beside both about boxes) and
// start-screen-de.png, recorder-near-edge.png (the recorder on a small area in the screen's
// bottom right corner, with its countdown), video-part-en.png and video-part-de.png (the video
// window after extracting a part chosen below its player), edit-crop-en.png, edit-crop-de.png
// (a 4:3 crop dragged on the preview, the Edit window beside the main window) and
// edit-caption-en.png, edit-caption-de.png (a caption over the edited frames).
//   framora-screenshots OUTDIR GROUP...  makes only the named groups (main, dialogs, start,
//   recorder, video, edits).
#include "app/AboutBox.h"
#include "app/EditView.h"
#include "app/FormEdits.h"
#include "app/FormConfig.h"
#include "app/FormFrage.h"
#include "app/FormFreeware.h"
#include "app/FormGif.h"
#include "app/Program.h"
#include "app/Resources.h"
#include "app/ThumbnailCache.h"
#include "platform/Version.h"
#include "support/ScriptedPrompter.h"
#include "videowindow/FormAvi.h"
#include "videowindow/FormRecord.h"
#include "videowindow/VideoPartBar.h"
#include "videowindow/VideoPlayerWidget.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLinearGradient>
#include <QMediaPlayer>
#include <QSpinBox>
#include <QPainter>
#include <QProcess>
#include <QPushButton>
#include <QScreen>
#include <QTextStream>
#include <QTimer>
#include <QToolButton>

#include <cmath>

namespace {

using namespace framora;

// A program without the start screen's wait and without the network.
class ShowProgram : public Program {
public:
  using Program::Program;
  void showStartScreen(Language) override {}
  void CheckForUpdate() override {}
};

struct StillTicks : StartScreenTicks {
  void start(std::chrono::milliseconds, std::function<void()>) override {}
  void stop() override {}
  bool active() const override { return false; }
  void pause(std::chrono::milliseconds) override {}
};

void wait(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// ImageMagick's import of one window, or of a part of the screen.
bool grabScreen(const QString& file, const QString& window, const QRect& part = {}) {
  QStringList args{QStringLiteral("-window"), window};
  if (!part.isNull())
    args << QStringLiteral("-crop")
         << QStringLiteral("%1x%2+%3+%4").arg(part.width()).arg(part.height()).arg(part.x()).arg(part.y());
  return QProcess::execute(QStringLiteral("import"), args << file) == 0;
}

// A sun rising over a hill, frame i of six (at 160 x 120, or scaled by `scale`).
void writeFrame(const QString& path, int i, double scale = 1) {
  QImage image(static_cast<int>(160 * scale), static_cast<int>(120 * scale), QImage::Format_RGB32);
  QPainter p(&image);
  p.scale(scale, scale);
  QLinearGradient sky(0, 0, 0, 120);
  sky.setColorAt(0, QColor(92, 118, 168));
  sky.setColorAt(1, QColor(196, 206, 228));
  p.fillRect(image.rect(), sky);
  p.setRenderHint(QPainter::Antialiasing);
  p.setBrush(QColor(250, 214, 120));
  p.setPen(Qt::NoPen);
  p.drawEllipse(QPointF(24 + i * 22, 70 - 30 * std::sin(i * 0.5)), 16, 16);
  p.setBrush(QColor(70, 90, 70));
  p.drawRect(0, 100, 160, 20);
  p.end();
  image.save(path, "BMP");
}

// The main window in a language, fresh settings, with the six sunrise frames (stem0.bmp, ...) opened.
void showSunrise(FormGif& form, test::ScriptedPrompter& prompter, const char* language, const QString& frames,
                 const QString& stem, double scale) {
  QFile::remove(QDir(qEnvironmentVariable("XDG_CONFIG_HOME")).filePath("gifanidat/framora.ini"));
  form.setSystemLanguageSource([language] { return QString(language) == "de" ? "Deutsch" : "English"; });
  form.show();
  QStringList files;
  for (int i = 0; i < 6; ++i) {
    files << QDir(frames).filePath(stem + QString::number(i) + QStringLiteral(".bmp"));
    writeFrame(files.last(), i, scale);
  }
  prompter.openAnswers.enqueue(files);
  form.SpeedButton1->click();
}

bool mainWindows(const QDir& out, const QString& frames) {
  bool ok = true;
  for (const char* language : {"en", "de"}) {
    test::ScriptedPrompter prompter;
    ShowProgram program(prompter);
    FormGif& form = program.formGif();
    showSunrise(form, prompter, language, frames, QStringLiteral("frame"), 1);
    form.editor().model().setCell(2, FrameListModel::DelayColumn, "250");
    form.editor().model().setCell(5, FrameListModel::DisposalColumn, "2");
    form.editor().setCurrentRow(3);
    form.setStatus(QDir(frames).filePath("sunrise.gif"), "42 Kb");
    form.thumbnails().waitForDone();  // the grid's thumbnails are in the picture
    wait(1500);
    ok &= grabScreen(out.absoluteFilePath(QStringLiteral("main-window-%1.png").arg(language)),
                     QString::number(form.winId()));
    form.close();
  }
  return ok;
}

bool dialogs(const QDir& out) {
  test::ScriptedPrompter prompter;
  FormConfig config(prompter);
  FormFrage frage(prompter);
  bool ok = true;
  for (int language : {1, 0}) {
    config.CurLanguage = language;
    config.show();
    ok &= config.grab().save(out.filePath(QStringLiteral("settings-%1.png").arg(language)));
    config.hide();
    frage.Language = language;
    frage.show();
    ok &= frage.grab().save(out.filePath(QStringLiteral("frame-options-%1.png").arg(language)));
    frage.hide();
  }
  return ok;
}

bool startScreenAndAbout(const QDir& out) {
  test::ScriptedPrompter prompter;
  FormFreeware screen(prompter, nullptr, std::make_unique<StillTicks>());
  screen.Language = 1;
  screen.LabelTitle->setText(QStringLiteral("Framora"));
  screen.show();
  screen.ShowProgress(60);
  screen.move(40, 40);
  AboutBox english(prompter), german(prompter);
  english.ALanguage = 1;
  german.ALanguage = 0;
  for (AboutBox* box : {&english, &german}) {
    box->LabelVersion->setText(GetFileVersionText());
    box->show();
  }
  english.move(420, 40);
  german.move(700, 40);
  wait(1500);
  const QRect all = screen.frameGeometry() | english.frameGeometry() | german.frameGeometry();
  bool ok = grabScreen(out.absoluteFilePath(QStringLiteral("start-screen-and-about.png")), QStringLiteral("root"),
                       all.adjusted(-20, -20, 20, 20));
  english.hide();
  german.hide();
  screen.Language = 0;
  screen.show();
  wait(500);
  ok &= grabScreen(out.absoluteFilePath(QStringLiteral("start-screen-de.png")), QString::number(screen.winId()));
  return ok;
}

bool recorderNearEdge(const QDir& out) {
  QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#5a7fb0")});
  test::ScriptedPrompter prompter;
  FormRecord recorder(prompter);
  const QRect screen = QGuiApplication::primaryScreen()->geometry();
  recorder.open(QRect(screen.right() - 150, screen.bottom() - 110, 140, 90), QDir::tempPath(), Language::English);
  recorder.countdownStepMs = 60000;  // still at "3" for the picture; never recording
  recorder.ButtonRecordClick();
  wait(1500);
  const QRect shown = recorder.geometry().adjusted(-30, -30, 30, 30).intersected(screen);
  const bool ok = grabScreen(out.absoluteFilePath(QStringLiteral("recorder-near-edge.png")), QStringLiteral("root"), shown);
  recorder.cancel();
  return ok;
}

// A ten-second test picture video made by ffmpeg; the part from 2 to 6 s at 5 fps, 240 wide.
bool videoPart(const QDir& out, const QString& work) {
  const QString video = work + QStringLiteral("/clip.avi");
  if (!QFile::exists(video) &&
      QProcess::execute(QStringLiteral("ffmpeg"), {"-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                                   "testsrc2=size=480x270:rate=25", "-t", "10", "-c:v", "mjpeg",
                                                   "-q:v", "4", video}) != 0)
    return false;
  bool ok = true;
  for (const int language : {1, 0}) {
    test::ScriptedPrompter prompter;
    prompter.yesNoAnswers.enqueue(true);
    FormAvi window(prompter);
    window.FPath = work + QStringLiteral("/video-frames");
    QDir().mkpath(window.FPath);
    window.Language = language;
    window.resize(640, 600);
    window.show();
    VideoPartBar& bar = *window.partBar();
    bar.setPart({2, 6, 5, 240, 0});
    window.openFile(video);
    if (QMediaPlayer* player = window.player()->player()) {
      player->pause();
      player->setPosition(3000);
    }
    wait(1500);
    ok &= grabScreen(out.absoluteFilePath(QStringLiteral("video-part-%1.png").arg(language ? "en" : "de")),
                     QString::number(window.winId()));
    window.hide();
  }
  return ok;
}

// The main window with the Edit window beside it: a crop dragged on the preview, then a caption.
bool editWindows(const QDir& out, const QString& frames) {
  QProcess::execute(QStringLiteral("xsetroot"), {QStringLiteral("-solid"), QStringLiteral("#5a7fb0")});
  bool ok = true;
  for (const char* language : {"en", "de"}) {
    test::ScriptedPrompter prompter;
    ShowProgram program(prompter);
    FormGif& form = program.formGif();
    showSunrise(form, prompter, language, frames, QStringLiteral("large"), 2.5);
    form.move(0, 0);
    form.editor().setCurrentRow(3);
    form.thumbnails().waitForDone();
    form.actionEditAnimation->trigger();
    FormEdits& edits = form.formEdits();
    edits.ComboAspect->setCurrentIndex(2);  // 4:3
    Edits e;
    e.crop = {60, 40, 240, 180};
    form.workspace().setEdits(e);
    edits.ButtonCropDrag->setChecked(true);
    wait(1500);
    const QRect both = form.frameGeometry() | edits.frameGeometry();
    ok &= grabScreen(out.absoluteFilePath(QStringLiteral("edit-crop-%1.png").arg(language)), QStringLiteral("root"),
                     both.adjusted(-8, -8, 8, 8));
    edits.ButtonCropDrag->setChecked(false);
    e.caption.text = QString(language) == "de" ? QStringLiteral("Guten Morgen!") : QStringLiteral("Good morning!");
    e.caption.size = 28;
    e.caption.colour = Rgb{255, 236, 140};
    e.caption.outlineWidth = 3;
    e.caption.outlineColour = Rgb{40, 40, 60};
    form.workspace().setEdits(e);
    wait(1500);
    ok &= grabScreen(out.absoluteFilePath(QStringLiteral("edit-caption-%1.png").arg(language)), QStringLiteral("root"),
                     both.adjusted(-8, -8, 8, 8));
    edits.close();
    form.close();
  }
  return ok;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (app.arguments().size() < 2) {
    QTextStream(stderr) << "usage: framora-screenshots OUTDIR [GROUP...] (under an X server)\n";
    return 2;
  }
  const QStringList groups = app.arguments().mid(2);
  const auto wanted = [&groups](const char* group) { return groups.isEmpty() || groups.contains(QLatin1String(group)); };
  const QDir out(app.arguments()[1]);
  QDir().mkpath(out.path());
  EnsureResources();
  QFile style(QStringLiteral(":/style.qss"));
  if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));

  // Frames and settings in a folder of their own, so the user's own stay untouched.
  const QString work = QDir::temp().filePath(QStringLiteral("framora-demo"));
  QDir().mkpath(work + "/sunrise");
  qputenv("XDG_CONFIG_HOME", QFile::encodeName(work + "/config"));
  const bool ok = (!wanted("main") || mainWindows(out, work + "/sunrise")) && (!wanted("dialogs") || dialogs(out)) &&
                  (!wanted("start") || startScreenAndAbout(out)) && (!wanted("recorder") || recorderNearEdge(out)) &&
                  (!wanted("video") || videoPart(out, work)) && (!wanted("edits") || editWindows(out, work + "/sunrise"));
  if (!ok) QTextStream(stderr) << "framora-screenshots: a picture could not be written\n";
  return ok ? 0 : 1;
}
