#pragma once
// The desktop portal's ScreenCast interface (org.freedesktop.portal.ScreenCast) over D-Bus:
// CreateSession, SelectSources, Start and OpenPipeWireRemote. Each of the first three answers
// through a Request object's Response signal; the calls wait for it in a local event loop, so
// they need a Qt event dispatcher on the calling thread (an application object). The session
// stays open, on a D-Bus connection of its own, until close() or the object's end.
#include <QDBusConnection>
#include <QObject>
#include <QPoint>
#include <QSize>
#include <QString>
#include <QVariantMap>

class QEventLoop;

namespace framora {

class ScreenCastPortal : public QObject {
  Q_OBJECT
public:
  struct Stream {
    quint32 node = 0;       // the PipeWire node to connect to
    QPoint position;        // a monitor's place in the desktop's logical pixels (when given)
    QSize size;             // its logical size; empty when not given
    quint32 sourceType = 0; // 1 monitor, 2 window, 4 virtual
  };

  ScreenCastPortal();
  ~ScreenCastPortal() override;

  // Asks the desktop for a stream of a monitor (or a window where offered), with the cursor in
  // the picture or not, and for a token to skip the dialog next time; `restoreToken` is the one
  // from last time. An error text when there is no stream (no portal, refused, cancelled).
  QString start(bool cursor, const QString& restoreToken);
  Stream stream() const { return stream_; }
  // The token to keep for next time; empty when the desktop gave none.
  QString restoreToken() const { return restoreToken_; }
  // A connection to PipeWire that sees the stream's node, or -1 with `why` set. The caller
  // owns the descriptor.
  int openPipeWireRemote(QString& why);
  void close();

private slots:
  void onResponse(uint code, const QVariantMap& results);

private:
  // Calls `method` with a fresh handle_token in `options` and waits for its Response.
  QString request(const QString& method, QList<QVariant> arguments, QVariantMap options, QVariantMap& results);

  QDBusConnection bus_;
  QString session_;
  Stream stream_;
  QString restoreToken_;
  int tokens_ = 0;
  // The answer being waited for.
  QEventLoop* waiting_ = nullptr;
  bool answered_ = false;
  uint code_ = 0;
  QVariantMap results_;
};

} // namespace framora
