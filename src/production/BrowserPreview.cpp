/*
 * Builds a one-line HTML page for a GIF path, writes it to a fixed file in the temporary folder
 * and asks the desktop to open it. PreviewPageLine escapes the path into the img element, and
 * PreviewPageBytes and PreviewHtmlPath feed SpeedButtonBrowserClick. SpeedButtonBrowserClick
 * reports each failure through the prompter.
 */
#include "production/BrowserPreview.h"

#include "platform/Convert.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "production/ProductionTexts.h"

#include <QFileInfo>
#include <QThread>

namespace framora {

// Works on the UTF-8 bytes, so a non-ASCII character becomes one escape per byte: 'é' (C3 A9)
// gives %C3%A9, and '#' (0x23) gives %23.
QString PreviewPageLine(const QString& gifPath) {
  QString src;
  const QByteArray utf8 = gifPath.toUtf8();
  for (const char ch : utf8) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
    case '"': src += QStringLiteral("&quot;"); break;
    case '<': src += QStringLiteral("&lt;"); break;
    case '>': src += QStringLiteral("&gt;"); break;
    case '&': src += QStringLiteral("&amp;"); break;
    case '%':
    case '#':
    // Two hex digits padded with '0'; upper-casing the whole escape only changes the hex letters.
    case '?': src += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper(); break;
    default:
      // Control bytes and every byte from 0x7F up are percent-encoded; the space (0x20) is kept as
      // it is.
      if (c < 0x20 || c >= 0x7F)
        src += QStringLiteral("%%1").arg(c, 2, 16, QLatin1Char('0')).toUpper();
      else
        src += QLatin1Char(static_cast<char>(c));
    }
  }
  return QStringLiteral("<html><head><title>Preview</title></head><body><img src=\"") + src +
         QStringLiteral("\" /></body></html>");
}

QByteArray PreviewPageBytes(const QString& gifPath) { return PreviewPageLine(gifPath).toUtf8(); }

QString PreviewHtmlPath() { return temporaryFolder() + QStringLiteral("/preview.html"); }

QString SpeedButtonBrowserClick(const QString& statusPath, Language language, Prompter& prompter) {
  // Surrounding blanks are dropped, so a panel holding only blanks counts as no animation loaded.
  const QString path = trimBlanks(statusPath);
  if (path.isEmpty()) {
    prompter.message(MessageKind::Warning, ProductionTextsFor(language).TextNoAnimationLoaded);
    return {};
  }
  const QString page = PreviewHtmlPath();
  try {
    // An existing page is replaced; a write failure is shown and an empty text is returned.
    writeFileReplacing(page, PreviewPageBytes(path));
  } catch (const FileError& e) {
    prompter.message(MessageKind::Error, e.text(language));
    return {};
  }
  if (!QFileInfo::exists(page)) QThread::msleep(1000);
  // The page path is still returned when the browser cannot be opened, because the file was
  // written.
  if (!prompter.openInBrowser(page))
    prompter.message(MessageKind::Warning, prodmsg::CouldNotOpenWebpage, prodmsg::ErrorCaption);
  return page;
}

} // namespace framora
