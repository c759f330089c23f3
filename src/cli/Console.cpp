/*
 * Prints to stderr for every command and holds the ConsolePrompter's handling of messages:
 * counting errors, naming the file at hand, holding back information, and sharing the line with a
 * progress counter.
 */
#include "cli/Console.h"

#include "platform/Convert.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>
#include <utility>
#include <unistd.h>

namespace framora::cli {

void printErr(const QString& text) {
  // Converted to the local 8-bit encoding, with the line break written after it.
  std::fputs(text.toLocal8Bit().constData(), stderr);
  std::fputc('\n', stderr);
}

int usageError(const QString& text) {
  printErr(QStringLiteral("framora-cli: ") + text);
  printErr(QStringLiteral("Try 'framora-cli --help'."));
  return ExitUsage;
}

bool stderrIsTerminal() { return isatty(fileno(stderr)) != 0; }

void ConsolePrompter::message(MessageKind kind, const QString& text, const QString&) {
  // Held texts are printed later by releaseInformation, in the order they arrived.
  if (kind == MessageKind::Information && holdInformation) {
    heldInformation << text;
    return;
  }
  const char* prefix = kind == MessageKind::Error ? "error: " : kind == MessageKind::Warning ? "warning: " : "";
  QString line = text;
  if (kind == MessageKind::Error) {
    ++errors;
    // The file being worked on is put in front unless the text already names it by path or by file
    // name, so the name is not printed twice.
    if (!errorFile.isEmpty() && !text.contains(errorFile) && !text.contains(QFileInfo(errorFile).fileName()))
      line = errorFile + QStringLiteral(": ") + text;
  }
  print(QLatin1String(prefix) + line);
}

void ConsolePrompter::print(const QString& text) {
  // A counter left mid-line by progressPrinter is ended first, so that this text starts on its own
  // line.
  if (progressShown) {
    std::fputc('\n', stderr);
    progressShown = false;
  }
  printErr(QStringLiteral("framora-cli: ") + quoted(text, kMaxMessageLength));
}

void ConsolePrompter::releaseInformation() {
  // Holding is switched off before the replay, so each held text is printed instead of being held
  // again; the list is emptied by the exchange.
  holdInformation = false;
  for (const QString& text : std::exchange(heldInformation, {})) message(MessageKind::Information, text);
}

std::function<void(int, int)> progressPrinter(ConsolePrompter& prompter, const char* what) {
  if (!stderrIsTerminal()) return {};
  // The prompter is captured by reference and must outlive the returned function.
  return [&prompter, what](int done, int total) {
    std::fprintf(stderr, "\r%s %d/%d", what, done, total);
    std::fflush(stderr);
    // progressShown stays set while frames remain, so the next printed line breaks away from the
    // counter; the final count ends its own line.
    prompter.progressShown = done < total;
    if (done == total && total > 0) std::fputc('\n', stderr);
  };
}

void warnDamaged(ConsolePrompter& prompter, const QString& file, const QString& problem) {
  prompter.print(QStringLiteral("warning: %1 is damaged (%2); what could be read was used").arg(file, problem));
}

std::optional<QString> inputFile(const QString& given) {
  const QFileInfo info(QFileInfo(given).absoluteFilePath());
  if (info.isFile()) return info.absoluteFilePath();
  printErr(QStringLiteral("framora-cli: error: cannot read %1: %2")
               .arg(quoted(given, kMaxMessageLength),
                    info.exists() ? QStringLiteral("not a regular file") : QStringLiteral("no such file")));
  return std::nullopt;
}

std::optional<QString> outputFolder(const QString& given) {
  const QString dir = QFileInfo(given).absoluteFilePath();
  // mkpath also returns true when the folder already exists.
  if (QDir().mkpath(dir)) return dir;
  printErr(QStringLiteral("framora-cli: error: cannot create the folder %1").arg(dir));
  return std::nullopt;
}

} // namespace framora::cli
