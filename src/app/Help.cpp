#include "app/Help.h"

#include "platform/Prompter.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace framora {

QString HelpFileName(Language language) {
  // Every value other than English gives the German page.
  return language == Language::English ? QStringLiteral("framorae.html") : QStringLiteral("framorad.html");
}

QString HelpFilePath(Language language, const QString& programFolder) {
  const QDir folder(programFolder.isEmpty() ? QCoreApplication::applicationDirPath() : programFolder);
  const QString beside = folder.filePath(HelpFileName(language));
  if (QFileInfo::exists(beside)) return beside;
  const QString installed =
      QDir::cleanPath(folder.filePath(QStringLiteral("../share/framora/help/") + HelpFileName(language)));
  if (QFileInfo::exists(installed)) return installed;
  // The path in the program's folder is returned even though it does not exist, so the not-found
  // warning names that place.
  return beside;
}

QString HelpAnchor(int context) {
  switch (context) {
  case HelpContextSettings:
  case HelpContextMainWindow:
  case HelpContextFrameOptions:
  case HelpContextVideo:
  case HelpContextContents:
    // For example, 100 gives "context-100". Numbers without a constant, such as 2, get no anchor
    // and the page opens at its top.
    return QStringLiteral("context-") + QString::number(context);
  default:
    return {};
  }
}

QString HelpUrl(const QString& helpFile, int context) {
  // The path is made absolute first, since a relative one would give a relative address that no
  // browser can resolve.
  QUrl url = QUrl::fromLocalFile(QFileInfo(helpFile).absoluteFilePath());
  const QString anchor = HelpAnchor(context);
  if (!anchor.isEmpty()) url.setFragment(anchor);
  return url.toString(QUrl::FullyEncoded);
}

bool OpenHelp(Prompter& prompter, const QString& helpFile, int context, Language language) {
  const bool english = language == Language::English;
  // isFile also turns away a folder carrying the help file's name.
  if (!QFileInfo(helpFile).isFile()) {
    prompter.message(MessageKind::Warning,
                     (english ? QStringLiteral("Help file not found: ") : QStringLiteral("Hilfedatei nicht gefunden: ")) +
                         QDir::toNativeSeparators(helpFile),
                     english ? QStringLiteral("Help") : QStringLiteral("Hilfe"));
    return false;
  }
  if (prompter.openInBrowser(HelpUrl(helpFile, context))) return true;
  prompter.message(MessageKind::Warning,
                   english ? QStringLiteral("Could not open the help in the web browser.")
                           : QStringLiteral("Die Hilfe konnte nicht im Webbrowser ge\u00f6ffnet werden."),
                   english ? QStringLiteral("Help") : QStringLiteral("Hilfe"));
  return false;
}

bool OpenHelp(Prompter& prompter, int context, Language language) {
  return OpenHelp(prompter, HelpFilePath(language), context, language);
}

} // namespace framora
