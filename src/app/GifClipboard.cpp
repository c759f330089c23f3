/*
 * Builds the clipboard data for one GIF file: its bytes, its file address and GNOME's copied-files
 * entry.
 */
#include "app/GifClipboard.h"

#include "platform/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMimeData>
#include <QUrl>

namespace framora {

bool IsGifPath(const QString& path) {
  // The suffix is compared without case, so "a.GIF" passes. "a.gif.bak" and a name without a dot
  // do not.
  return QFileInfo(path).suffix().compare(QLatin1String("gif"), Qt::CaseInsensitive) == 0;
}

std::unique_ptr<QMimeData> GifMimeData(const QString& path) {
  QFile f(path);
  // The file is opened before any data object exists, so a read failure throws and leaves nothing
  // half-built.
  if (!f.open(QIODevice::ReadOnly))
    throw FileError(QStringLiteral("Cannot read \"%1\": %2").arg(QDir::toNativeSeparators(path), f.errorString()),
                    QStringLiteral("\"%1\" kann nicht gelesen werden: %2")
                        .arg(QDir::toNativeSeparators(path), f.errorString()));
  auto data = std::make_unique<QMimeData>();
  data->setData(QStringLiteral("image/gif"), f.readAll());
  const QUrl url = QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath());
  data->setUrls({url});
  // The entry is the word "copy", a newline, then the encoded file URL.
  data->setData(QStringLiteral("x-special/gnome-copied-files"), "copy\n" + url.toEncoded());
  return data;
}

} // namespace framora
