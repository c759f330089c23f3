#pragma once
// What Edit > Copy GIF puts on the clipboard: the GIF's bytes as image/gif (chat programs paste
// the animation) and its location as text/uri-list and as GNOME's x-special/gnome-copied-files
// (file managers paste the file). QtCore only; the program hands the data to the clipboard.
#include <QMimeData>
#include <QString>

#include <memory>

namespace framora {

// A path the copy takes: a .gif file name (any case).
bool IsGifPath(const QString& path);

// The clipboard data of the GIF at `path`. Throws FileError (English and German) when the file
// cannot be read.
std::unique_ptr<QMimeData> GifMimeData(const QString& path);

} // namespace framora
