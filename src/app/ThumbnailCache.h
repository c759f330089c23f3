#pragma once
// Small pictures of frame files for the grid, decoded on a thread pool and kept by path and
// modification time, so that a long list stays responsive while they arrive and a file
// changed on disk is decoded again.
#include <QDateTime>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QThreadPool>

namespace framora {

class ThumbnailCache : public QObject {
  Q_OBJECT
public:
  explicit ThumbnailCache(int side, QObject* parent = nullptr);
  ~ThumbnailCache() override;

  int side() const { return side_; }
  // The thumbnail when it is ready; otherwise a null image, and the decoding is started
  // (once per path and modification time). A file that does not load stays null.
  QImage thumbnail(const QString& path);
  // Waits for the decodings started so far (tests, the screenshot maker).
  void waitForDone() { pool_.waitForDone(); }

signals:
  void ready(const QString& path);

private:
  struct Entry {
    QDateTime modified;
    QImage image;
    bool pending = true;
  };
  void deliver(const QString& path, const QDateTime& modified, const QImage& image);

  int side_;
  QHash<QString, Entry> entries_;
  QThreadPool pool_;
};

} // namespace framora
