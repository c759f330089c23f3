// Framora Pro: creates its six windows once, in order, opens the files named on the command line
// and runs until the main window closes.
#include "app/FormGif.h"
#include "app/Program.h"
#include "app/Resources.h"
#include "app/WidgetPrompter.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QIcon>

namespace {

QString styleSheet() {
  QFile f(QStringLiteral(":/style.qss"));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

} // namespace

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName(QStringLiteral("Framora Pro"));
  QGuiApplication::setDesktopFileName(QStringLiteral("com.framora.Framora"));
  framora::EnsureResources();
  app.setWindowIcon(QIcon(QStringLiteral(":/framora.svg")));
  app.setStyleSheet(styleSheet());

  framora::WidgetPrompter prompter;
  framora::Program program(prompter);
  // Every argument Qt leaves is a file to open (a file manager's "Open with"); there are no options.
  QStringList files;
  for (const QString& arg : app.arguments().mid(1)) files << QFileInfo(arg).absoluteFilePath();
  program.formGif().setStartFiles(files);
  program.formGif().show();
  return app.exec();
}
