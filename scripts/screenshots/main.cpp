// Takes the README's pictures of the frame list with thumbnails: the real main window with a
// dozen made-up frames, grabbed from the X server by ImageMagick's import.
// Usage (under xvfb-run): framora-screenshots en|de OUT.png
#include "app/Program.h"
#include "app/Resources.h"
#include "app/ThumbnailCache.h"
#include "app/WidgetPrompter.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QTableView>
#include <QTemporaryDir>
#include <QTimer>

#include <cmath>

namespace {

class Quiet : public framora::Program {
public:
  using Program::Program;
  void showStartScreen(int) override {}
  void CheckForUpdate() override {}
};

// Answers the first open dialog with the frames made here.
class FramesPrompter : public framora::WidgetPrompter {
public:
  QStringList frames;
  QStringList openFileNames(const QString& filter, const QString& dir, const QString& caption) override {
    if (frames.isEmpty()) return WidgetPrompter::openFileNames(filter, dir, caption);
    return std::exchange(frames, {});
  }
};

QStringList makeFrames(const QString& folder) {
  QStringList files;
  for (int i = 1; i <= 12; ++i) {
    QImage image(160, 120, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(image.rect(), QColor::fromHsv((i * 24) % 360, 60, 250));
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(40, 70, 160));
    p.setPen(Qt::NoPen);
    const double a = i * 3.14159 / 6;
    p.drawEllipse(QPointF(80 + 45 * std::cos(a), 60 + 35 * std::sin(a)), 22, 22);
    p.end();
    files << QDir(folder).filePath(QStringLiteral("frame%1.bmp").arg(i));
    image.save(files.last(), "BMP");
  }
  return files;
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  if (argc != 3) return 64;
  const bool german = QString::fromLocal8Bit(argv[1]) == QLatin1String("de");
  const QString out = QString::fromLocal8Bit(argv[2]);
  framora::EnsureResources();
  QFile style(QStringLiteral(":/style.qss"));
  if (style.open(QIODevice::ReadOnly)) app.setStyleSheet(QString::fromUtf8(style.readAll()));

  QTemporaryDir home;
  qputenv("XDG_CONFIG_HOME", home.filePath("config").toUtf8());
  QDir().mkpath(home.filePath("config/gifanidat"));
  QFile settings(home.filePath("config/gifanidat/framora.ini"));
  if (settings.open(QIODevice::WriteOnly)) settings.write(german ? "0\r\n\r\n500\r\n" : "1\r\n\r\n500\r\n");
  settings.close();
  QDir().mkpath(home.filePath("Animation"));

  FramesPrompter prompter;
  prompter.frames = makeFrames(home.filePath("Animation"));
  Quiet program(prompter);
  framora::FormGif& f = program.formGif();
  f.move(0, 0);
  f.show();
  f.SpeedButton1Click();
  f.editor().setCurrentRow(3);
  f.StringGrid1->setFocus();

  int status = 1;
  QTimer::singleShot(300, [&] {
    f.thumbnails().waitForDone();
    QCoreApplication::processEvents();
    f.repaint();
    QTimer::singleShot(500, [&] {
      const QRect r = f.frameGeometry();
      status = QProcess::execute(QStringLiteral("import"),
                                 {QStringLiteral("-window"), QStringLiteral("root"), QStringLiteral("-crop"),
                                  QStringLiteral("%1x%2+%3+%4").arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()),
                                  out});
      app.quit();
    });
  });
  app.exec();
  return status;
}
