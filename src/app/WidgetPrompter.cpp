/*
 * Implements Prompter with modal Qt dialogs, each parented to the active modal dialog or else the
 * active window. File names come back with native separators, and an empty text or list means
 * cancelled. URLs and local paths both go through urlOf before reaching the desktop handler. A
 * failed browser start arrives through BrowserLauncher::failed and is reported with message.
 */
#include "app/WidgetPrompter.h"

#include "platform/Convert.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QUrl>

namespace framora {

namespace {

QUrl urlOf(const QString& urlOrPath) {
  QUrl url(urlOrPath);
  if (url.scheme().isEmpty() || QFileInfo(urlOrPath).isAbsolute()) url = QUrl::fromLocalFile(urlOrPath);
  return url;
}

} // namespace

WidgetPrompter::WidgetPrompter() {
  QObject::connect(&browser_, &BrowserLauncher::failed, &browser_,
                   [this](const QString& url, const QString& browser, const QString& output) {
                     message(MessageKind::Warning,
                             QStringLiteral("The web browser \"%1\" could not be started to show\n%2")
                                     .arg(browser, QUrl(url).toDisplayString(QUrl::PreferLocalFile)) +
                                 (output.isEmpty() ? QString() : QStringLiteral("\n\nIt said:\n") + output),
                             QStringLiteral("Web browser"));
                   });
}

QWidget* WidgetPrompter::parentWindow() {
  // A modal dialog comes first, so boxes open over it rather than behind it.
  if (QWidget* w = QApplication::activeModalWidget()) return w;
  return QApplication::activeWindow();
}

void WidgetPrompter::message(MessageKind kind, const QString& text, const QString& caption) {
  QMessageBox::Icon icon = QMessageBox::Information;
  QString title = caption;
  switch (kind) {
  case MessageKind::Error:
    icon = QMessageBox::Critical;
    if (title.isEmpty()) title = QStringLiteral("Error");
    break;
  case MessageKind::Warning:
    icon = QMessageBox::Warning;
    if (title.isEmpty()) title = QStringLiteral("Warning");
    break;
  case MessageKind::Information:
    if (title.isEmpty()) title = QStringLiteral("Information");
    break;
  }
  // Names and lines read from files may be megabytes long.
  QMessageBox box(icon, title, quoted(text, 2000), QMessageBox::Ok, parentWindow());
  box.exec();
}

bool WidgetPrompter::askYesNo(const QString& text, const QString& caption) {
  // Only Yes gives true; No and closing the box give false.
  return QMessageBox::question(parentWindow(), caption.isEmpty() ? QStringLiteral("Confirm") : caption, text,
                               QMessageBox::Yes | QMessageBox::No) == QMessageBox::Yes;
}

QStringList WidgetPrompter::openFileNames(const QString& filter, const QString& startDir, const QString& caption) {
  QFileDialog dialog(parentWindow(), caption, startDir, filter);
  dialog.setFileMode(QFileDialog::ExistingFiles);
  dialog.setAcceptMode(QFileDialog::AcceptOpen);
  dialog.setOption(QFileDialog::ReadOnly, false);
  // A cancelled dialog gives an empty list.
  if (dialog.exec() != QDialog::Accepted) return {};
  QStringList files;
  for (const QString& f : dialog.selectedFiles()) files.append(QDir::toNativeSeparators(f));
  return files;
}

QString WidgetPrompter::openFileName(const QString& filter, const QString& startDir, const QString& caption) {
  const QString f = QFileDialog::getOpenFileName(parentWindow(), caption, startDir, filter);
  return QDir::toNativeSeparators(f);
}

QString WidgetPrompter::saveFileName(const QString& filter, const QString& startDir, const QString& proposed,
                                     const QString& caption) {
  QString start = startDir;
  // The proposed name is joined to the start folder; with no folder, the name alone is the start.
  if (!proposed.isEmpty()) start = start.isEmpty() ? proposed : QDir(startDir).filePath(proposed);
  // The dialog asks before an existing file is replaced.
  const QString f = QFileDialog::getSaveFileName(parentWindow(), caption, start, filter);
  return QDir::toNativeSeparators(f);
}

QString WidgetPrompter::folder(const QString& startDir, const QString& caption) {
  return QDir::toNativeSeparators(QFileDialog::getExistingDirectory(parentWindow(), caption, startDir));
}

bool WidgetPrompter::openUrl(const QString& urlOrPath) { return QDesktopServices::openUrl(urlOf(urlOrPath)); }

bool WidgetPrompter::openInBrowser(const QString& urlOrPath) {
  // Without xdg-open, Qt's own search for a handler.
  const QUrl url = urlOf(urlOrPath);
  // The launcher is tried first; only when it returns false does the desktop handler get the URL.
  return browser_.open(url.toString(QUrl::FullyEncoded)) || QDesktopServices::openUrl(url);
}

} // namespace framora
