/*
 * Gives out scaled thumbnails of picture files, keyed by path and modification time. A miss
 * returns an empty image and starts a load on the pool, and the result comes back on this object's
 * thread, where deliver stores it and emits ready(path).
 */
#include "app/ThumbnailCache.h"

#include "framelist/FrameListEditor.h"

#include <QFileInfo>

namespace framora {

ThumbnailCache::ThumbnailCache(int side, QObject* parent) : QObject(parent), side_(side) {
  // The build's frame pipeline wants the cores more; thumbnails are a background nicety.
  pool_.setMaxThreadCount(std::max(1, QThread::idealThreadCount() - 1));
}

// Queued loads are dropped and running ones are awaited, because each task captures this.
ThumbnailCache::~ThumbnailCache() {
  pool_.clear();
  pool_.waitForDone();
}

QImage ThumbnailCache::thumbnail(const QString& path) {
  const QFileInfo info(path);
  if (!info.isFile()) return {};
  const QDateTime modified = info.lastModified();
  auto it = entries_.find(path);
  if (it != entries_.end() && it->modified == modified) return it->image;
  // The pending entry is stored before the task starts, so repeated calls for an unchanged file
  // return the empty image without starting a second load.
  entries_.insert(path, Entry{modified, {}, true});
  const int side = side_;
  pool_.start([this, path, modified, side] {
    QImage small;
    try {
      const Bitmap b = loadPicture(path);
      QImage full(b.data().data(), b.width(), b.height(), int(b.stride()), QImage::Format_RGB888);
      small = full.scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    } catch (const std::exception&) {
      // Not a picture: no thumbnail.
    }
    QMetaObject::invokeMethod(this, [this, path, modified, small] { deliver(path, modified, small); },
                              Qt::QueuedConnection);
  });
  return {};
}

void ThumbnailCache::deliver(const QString& path, const QDateTime& modified, const QImage& image) {
  auto it = entries_.find(path);
  if (it == entries_.end() || it->modified != modified) return;  // changed meanwhile
  it->image = image;
  it->pending = false;
  emit ready(path);
}

} // namespace framora
