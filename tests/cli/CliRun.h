#pragma once
// Running framora-cli through the shell, as a user's script would: exit code and both outputs.
#include <QDir>
#include <QFile>
#include <QString>

#include <cstdlib>
#include <sys/wait.h>

namespace framora::test {

struct CliRun {
  int exit = -1;
  QString out, err;
};

inline QString shellQuote(const QString& s) {
  QString q = s;
  q.replace(u'\'', QStringLiteral("'\\''"));
  return u'\'' + q + u'\'';
}

// Runs a shell command line; its output goes through stdout.txt and stderr.txt in `folder`.
inline CliRun RunShell(const QString& command, const QString& folder) {
  const QString out = QDir(folder).filePath("stdout.txt"), err = QDir(folder).filePath("stderr.txt");
  const QString line = command + " >" + shellQuote(out) + " 2>" + shellQuote(err);
  CliRun r;
  const int status = std::system(line.toLocal8Bit().constData());
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  QFile o(out), e(err);
  if (o.open(QIODevice::ReadOnly)) r.out = QString::fromUtf8(o.readAll());
  if (e.open(QIODevice::ReadOnly)) r.err = QString::fromUtf8(e.readAll());
  return r;
}

} // namespace framora::test
