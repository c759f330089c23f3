/*
 * Talks to the desktop's ScreenCast portal over its own private D-Bus connection: start() reads
 * what the portal offers, then runs CreateSession, SelectSources and Start as portal requests, and
 * keeps the first stream's node, position, size and source type along with any restore token. Each
 * request is a method call whose answer arrives later as a Response signal, which request() waits
 * for in a nested event loop. openPipeWireRemote() must follow a successful start(), since it
 * needs the session. close() ends the session and the connection and runs again at the start of
 * each start() and in the destructor.
 */
#include "video/ScreenCastPortal.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDBusUnixFileDescriptor>
#include <QEventLoop>
#include <QTimer>

#include <fcntl.h>
#include <unistd.h>

namespace framora {

namespace {

const QString kService = QStringLiteral("org.freedesktop.portal.Desktop");
const QString kPath = QStringLiteral("/org/freedesktop/portal/desktop");
const QString kScreenCast = QStringLiteral("org.freedesktop.portal.ScreenCast");
const QString kRequest = QStringLiteral("org.freedesktop.portal.Request");

enum SourceType : uint { Monitor = 1, Window = 2 };
enum CursorMode : uint { Hidden = 1, Embedded = 2 };
// The portal's persist mode that asks for a restore token lasting until the user revokes the
// permission.
constexpr uint kPersistUntilRevoked = 2;
// The dialog may wait for the user; a portal that answers nothing in this time is given up.
constexpr int kAnswerMs = 5 * 60 * 1000;

QString sessionBusAddress() {
  const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
  if (!address.isEmpty()) return address;
  const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
  // Falls back to the usual socket path under XDG_RUNTIME_DIR. An empty result makes start()
  // report that there is no session bus.
  return runtime.isEmpty() ? QString() : QStringLiteral("unix:path=%1/bus").arg(runtime);
}

QString portalMissing(const QString& detail) {
  return QStringLiteral(
             "Screen recording on Wayland needs the desktop portal with screen casting (xdg-desktop-portal and the "
             "backend of this desktop: xdg-desktop-portal-gnome, -kde or -wlr). Here: %1")
      .arg(detail);
}

// Reads a D-Bus struct of two ints, such as the stream's position or size. Anything else yields
// 0,0.
std::pair<int, int> intPair(const QVariant& v) {
  int a = 0, b = 0;
  if (v.canConvert<QDBusArgument>()) {
    const QDBusArgument arg = v.value<QDBusArgument>();
    arg.beginStructure();
    arg >> a >> b;
    arg.endStructure();
  }
  return {a, b};
}

} // namespace

// Starts disconnected; start() makes the real connection.
ScreenCastPortal::ScreenCastPortal() : bus_(QString()) {}

ScreenCastPortal::~ScreenCastPortal() { close(); }

void ScreenCastPortal::onResponse(uint code, const QVariantMap& results) {
  answered_ = true;
  code_ = code;
  results_ = results;
  // waiting_ is set only while request() runs its nested loop, so an answer arriving before that
  // just marks answered_.
  if (waiting_) waiting_->quit();
}

QString ScreenCastPortal::request(const QString& method, QList<QVariant> arguments, QVariantMap options,
                                  QVariantMap& results) {
  // The request's object path is known before the call, so the answer cannot come before
  // we listen for it.
  const QString token = QStringLiteral("framora%1").arg(++tokens_);
  // The unique bus name loses its leading ':' and has '.' turned into '_', as the portal does when
  // it builds request paths, so ":1.42" becomes "1_42".
  QString sender = bus_.baseService().mid(1);
  sender.replace(QLatin1Char('.'), QLatin1Char('_'));
  QString handle = QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
  options.insert(QStringLiteral("handle_token"), token);
  answered_ = false;
  auto listen = [this](const QString& path, bool on) {
    return on ? bus_.connect(kService, path, kRequest, QStringLiteral("Response"), this,
                             SLOT(onResponse(uint, QVariantMap)))
              : bus_.disconnect(kService, path, kRequest, QStringLiteral("Response"), this,
                                SLOT(onResponse(uint, QVariantMap)));
  };
  // Listening starts before the call is sent, so a Response that arrives at once is not lost.
  listen(handle, true);
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, method);
  arguments.append(options);
  call.setArguments(arguments);
  const QDBusMessage reply = bus_.call(call);
  if (reply.type() != QDBusMessage::ReplyMessage) {
    listen(handle, false);
    // A refused call is reported as a refusal; any other failure is treated as a missing or broken
    // portal.
    if (reply.errorName() == QLatin1String("org.freedesktop.DBus.Error.AccessDenied"))
      return QStringLiteral("The desktop did not allow the screen to be recorded (%1).").arg(reply.errorMessage());
    return portalMissing(reply.errorMessage());
  }
  // Older portals chose the path themselves.
  const QString given = reply.arguments().value(0).value<QDBusObjectPath>().path();
  if (!given.isEmpty() && given != handle) {
    listen(handle, false);
    handle = given;
    listen(handle, true);
  }
  // A Response that came during the blocking call has already set answered_, so the nested loop is
  // skipped.
  if (!answered_) {
    QEventLoop wait;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &wait, &QEventLoop::quit);
    limit.start(kAnswerMs);
    waiting_ = &wait;
    // While the loop runs, other events of the program are processed, so the dialog can wait for
    // the user for as long as kAnswerMs.
    wait.exec();
    waiting_ = nullptr;
  }
  listen(handle, false);
  if (!answered_) {
    // Closing the request tells the portal the answer is no longer wanted.
    bus_.call(QDBusMessage::createMethodCall(kService, handle, kRequest, QStringLiteral("Close")));
    return QStringLiteral("The desktop portal gave no answer to %1 within %2 minutes.").arg(method).arg(kAnswerMs / 60000);
  }
  // Response code 0 is success and 1 is a cancel by the user. Any other code is taken as the
  // portal ending the request.
  if (code_ == 1) return QStringLiteral("The screen recording was cancelled in the desktop's dialog.");
  if (code_ != 0) return QStringLiteral("The desktop did not allow the screen to be recorded (the portal's %1 ended).").arg(method);
  results = results_;
  return {};
}

QString ScreenCastPortal::start(bool cursor, const QString& restoreToken) {
  // Any earlier session and connection are dropped first, so start() can be called again on the
  // same object.
  close();
  const QString address = sessionBusAddress();
  if (address.isEmpty()) return portalMissing(QStringLiteral("there is no session bus (DBUS_SESSION_BUS_ADDRESS)."));
  static int connections = 0;
  // Each start gets a fresh connection name from the counter, because the name of a connection
  // that is still cached cannot be reused for a new one.
  bus_ = QDBusConnection::connectToBus(address, QStringLiteral("framora-screencast-%1").arg(++connections));
  if (!bus_.isConnected()) return portalMissing(bus_.lastError().message());

  // What the portal offers decides the source types and cursor mode asked for.
  QDBusMessage get = QDBusMessage::createMethodCall(kService, kPath, QStringLiteral("org.freedesktop.DBus.Properties"),
                                                    QStringLiteral("GetAll"));
  get.setArguments({kScreenCast});
  const QDBusReply<QVariantMap> properties = bus_.call(get);
  if (!properties.isValid()) return portalMissing(properties.error().message());
  const uint types = properties.value().value(QStringLiteral("AvailableSourceTypes")).toUInt();
  const uint cursors = properties.value().value(QStringLiteral("AvailableCursorModes")).toUInt();
  // AvailableSourceTypes is a bitmask. With neither the monitor nor the window bit there is
  // nothing the rest of the program can record.
  if (!(types & Monitor) && !(types & Window))
    return portalMissing(QStringLiteral("the portal's screen casting offers neither monitors nor windows."));

  QVariantMap results;
  QVariantMap options{{QStringLiteral("session_handle_token"), QStringLiteral("framora%1").arg(++tokens_)}};
  if (QString why = request(QStringLiteral("CreateSession"), {}, options, results); !why.isEmpty()) return why;
  const QVariant handle = results.value(QStringLiteral("session_handle"));
  // The session handle may come as an object path or as a plain string; both are accepted.
  session_ = handle.canConvert<QDBusObjectPath>() ? handle.value<QDBusObjectPath>().path() : handle.toString();
  if (session_.isEmpty()) return portalMissing(QStringLiteral("CreateSession gave no session."));

  // Asks for only the monitor and window types the portal offers, and for a single source, since
  // only one stream is read below.
  options = {{QStringLiteral("types"), types & (Monitor | Window)},
             {QStringLiteral("multiple"), false},
             {QStringLiteral("persist_mode"), kPersistUntilRevoked}};
  const uint mode = cursor ? Embedded : Hidden;
  // The cursor mode is sent only if the portal offers it, because asking for an unsupported mode
  // could make SelectSources fail.
  if (cursors & mode) options.insert(QStringLiteral("cursor_mode"), mode);
  if (!restoreToken.isEmpty()) options.insert(QStringLiteral("restore_token"), restoreToken);
  const QList<QVariant> session{QVariant::fromValue(QDBusObjectPath(session_))};
  if (QString why = request(QStringLiteral("SelectSources"), session, options, results); !why.isEmpty()) return why;
  // The empty string is the parent window identifier, so the dialog is not tied to any window.
  if (QString why = request(QStringLiteral("Start"), {session.first(), QString()}, {}, results); !why.isEmpty())
    return why;

  restoreToken_ = results.value(QStringLiteral("restore_token")).toString();
  const QVariant streams = results.value(QStringLiteral("streams"));
  if (streams.canConvert<QDBusArgument>()) {
    const QDBusArgument arg = streams.value<QDBusArgument>();
    arg.beginArray();
    // Only the first stream is read. An empty array leaves the node at 0, which is reported below.
    if (!arg.atEnd()) {
      QVariantMap props;
      arg.beginStructure();
      arg >> stream_.node >> props;
      arg.endStructure();
      const auto [x, y] = intPair(props.value(QStringLiteral("position")));
      const auto [w, h] = intPair(props.value(QStringLiteral("size")));
      stream_.sourceType = props.value(QStringLiteral("source_type"), uint(Monitor)).toUInt();
      // Only a monitor has a position in desktop coordinates; a window's position stays at the
      // default that close() gave it.
      if (stream_.sourceType == Monitor) stream_.position = QPoint(x, y);
      stream_.size = QSize(w, h);
    }
  }
  if (stream_.node == 0) return QStringLiteral("The desktop started the screen cast without a picture to record.");
  return {};
}

int ScreenCastPortal::openPipeWireRemote(QString& why) {
  QDBusMessage call = QDBusMessage::createMethodCall(kService, kPath, kScreenCast, QStringLiteral("OpenPipeWireRemote"));
  call.setArguments({QVariant::fromValue(QDBusObjectPath(session_)), QVariantMap()});
  const QDBusReply<QDBusUnixFileDescriptor> reply = bus_.call(call);
  if (!reply.isValid() || !reply.value().isValid()) {
    why = QStringLiteral("The desktop portal gave no PipeWire connection: %1").arg(reply.error().message());
    return -1;
  }
  // The descriptor in the reply belongs to the reply object and is closed with it, so a copy
  // numbered 3 or above is made, closed on exec.
  const int fd = fcntl(reply.value().fileDescriptor(), F_DUPFD_CLOEXEC, 3);
  if (fd < 0) why = QStringLiteral("The PipeWire connection could not be kept.");
  return fd;
}

void ScreenCastPortal::close() {
  // Session.Close gets at most 2 seconds, so a stuck portal cannot hang shutdown for long.
  if (!session_.isEmpty() && bus_.isConnected())
    bus_.call(QDBusMessage::createMethodCall(kService, session_, QStringLiteral("org.freedesktop.portal.Session"),
                                             QStringLiteral("Close")),
              QDBus::Block, 2000);
  session_.clear();
  stream_ = {};
  if (!bus_.name().isEmpty()) QDBusConnection::disconnectFromBus(bus_.name());
  // bus_ is reset to a disconnected connection, the same state the constructor leaves.
  bus_ = QDBusConnection(QString());
}

} // namespace framora
