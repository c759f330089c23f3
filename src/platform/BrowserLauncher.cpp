#include "platform/BrowserLauncher.h"

#include "platform/Paths.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QUrl>

#include <memory>

namespace framora {

namespace {

// One line of a command's output, or empty when it cannot run.
QString firstLineOf(const QString& program, const QStringList& args) {
  QProcess p;
  p.setStandardInputFile(QProcess::nullDevice());
  p.start(program, args);
  if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) return {};
  return QString::fromLocal8Bit(p.readAllStandardOutput()).section(QLatin1Char('\n'), 0, 0).trimmed();
}

// The Name= of a desktop entry in the XDG data folders' applications/ (the unlocalised one).
QString desktopEntryName(const QString& desktopFile) {
  const QString path = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, desktopFile);
  QFile f(path);
  if (path.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
  bool inEntry = false;
  while (!f.atEnd()) {
    const QString line = QString::fromUtf8(f.readLine()).trimmed();
    if (line.startsWith(QLatin1Char('['))) inEntry = line == QLatin1String("[Desktop Entry]");
    else if (inEntry && line.startsWith(QLatin1String("Name="))) return line.mid(5).trimmed();
  }
  return {};
}

// The last lines of what was said, at most `count`.
QString lastLines(const QByteArray& text, int count) {
  QStringList lines = QString::fromLocal8Bit(text).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
  if (lines.size() > count) lines = lines.mid(lines.size() - count);
  return lines.join(QLatin1Char('\n')).trimmed();
}

} // namespace

BrowserLauncher::BrowserLauncher(QObject* parent) : QObject(parent) {}

BrowserLauncher::~BrowserLauncher() {
  // xdg-open may wait for the browser it started; ending it leaves the browser running.
  for (QProcess* p : findChildren<QProcess*>()) {
    p->disconnect(this);
    p->kill();
    p->waitForFinished(1000);
  }
}

QString BrowserLauncher::browserName(const QString& url) {
  const QUrl u(url);
  QString mimeType;
  if (u.isLocalFile())
    mimeType = firstLineOf(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("filetype"),
                                                        u.toLocalFile()})
                   .section(QLatin1Char(';'), 0, 0);
  else if (!u.scheme().isEmpty())
    mimeType = QStringLiteral("x-scheme-handler/") + u.scheme();
  if (!mimeType.isEmpty()) {
    const QString app = firstLineOf(QStringLiteral("xdg-mime"), {QStringLiteral("query"), QStringLiteral("default"), mimeType});
    if (!app.isEmpty()) {
      const QString name = desktopEntryName(app);
      return name.isEmpty() ? app : name;
    }
  }
  const QString browser = qEnvironmentVariable("BROWSER").section(QLatin1Char(':'), 0, 0);
  return browser.isEmpty() ? QStringLiteral("xdg-open") : browser;
}

bool BrowserLauncher::open(const QString& url) {
  const QString xdgOpen = QStandardPaths::findExecutable(QStringLiteral("xdg-open"));
  if (xdgOpen.isEmpty()) return false;
  // What xdg-open and the browser say goes to a file, not a pipe: a browser that outlives us must
  // not write into a closed pipe.
  auto log = std::make_shared<QTemporaryFile>(temporaryFolder() + QStringLiteral("/browser-XXXXXX.log"));
  if (!log->open()) return false;
  auto* p = new QProcess(this);
  p->setStandardInputFile(QProcess::nullDevice());
  p->setStandardOutputFile(log->fileName(), QIODevice::Append);
  p->setStandardErrorFile(log->fileName(), QIODevice::Append);
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  connect(p, &QProcess::finished, this, [this, p, log, started, url](int code, QProcess::ExitStatus status) {
    p->deleteLater();
    if ((status == QProcess::NormalExit && code == 0) || started->elapsed() > graceMs) return;
    log->seek(0);
    emit failed(url, browserName(url), lastLines(log->readAll(), 3));
  });
  p->start(xdgOpen, {url});
  if (!p->waitForStarted(5000)) {
    delete p;
    return false;
  }
  return true;
}

} // namespace framora
