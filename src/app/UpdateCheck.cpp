/*
 * Checks for a newer version over plain HTTP, using a raw TCP socket rather than a network access
 * manager. CheckForUpdate calls QueryLatestVersion, which sends the bytes from UpdateRequestBytes
 * and runs a nested event loop. On each arrival of data it feeds everything received so far to
 * ParseHttpReply, until the reply is complete or a connect or read wait expires. The first trimmed
 * line of the body is then compared with the program's own version by ReplyIsNewer. Any failure
 * along the way yields an empty text or no value, so the check ends without telling the user
 * anything.
 */
#include "app/UpdateCheck.h"

#include "platform/Prompter.h"
#include "platform/Version.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QHostAddress>
#include <QNetworkInformation>
#include <QNetworkProxy>
#include <QTcpSocket>
#include <QTimer>

#include <limits>

namespace framora {
namespace {

// The two timers are indexed by the Wait value, so Connect and Read can be armed and stopped
// independently.
class TimerClock : public UpdateCheckClock {
public:
  void start(Wait wait, std::chrono::milliseconds duration, std::function<void()> expired) override {
    QTimer& timer = timers_[static_cast<int>(wait)];
    // Drops the callback of the previous start, so a re-armed wait runs only the latest `expired`
    // and never two at once.
    timer.disconnect();
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, std::move(expired));
    timer.start(duration);
  }
  void stop(Wait wait) override { timers_[static_cast<int>(wait)].stop(); }

private:
  QTimer timers_[2];
};

// Only the first line of the reply matters; a server that sends more than this is broken.
constexpr qsizetype MaxReplyBytes = 64 * 1024;

// Blanks and control characters at both ends, as the reply has always been trimmed.
QString TrimBlanks(const QString& text) {
  // Everything up to U+0020 counts as blank, so tabs, CR and LF go too; " 1.2\r\n" becomes "1.2".
  qsizetype begin = 0, end = text.size();
  while (begin < end && text[begin].unicode() <= u' ') ++begin;
  while (end > begin && text[end - 1].unicode() <= u' ') --end;
  return text.mid(begin, end - begin);
}

// Stops at the first CR or LF; a text without either comes back whole.
QString FirstLine(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i] != u'\r' && text[i] != u'\n') ++i;
  return text.left(i);
}

// A decimal 32-bit signed integer, optionally signed, nothing else.
std::optional<qint32> ToInt32(const QString& text) {
  // Walks an optional sign, then ASCII digits only; an empty text, a lone sign or any other
  // character gives no value.
  qsizetype i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
  if (i == text.size()) return std::nullopt;
  qint64 value = 0;
  // The negative limit is one larger, so "-2147483648" is accepted and "2147483648" is not; the
  // check after each digit stops long before the 64-bit accumulator could overflow.
  const qint64 limit = negative ? qint64(std::numeric_limits<qint32>::max()) + 1 : std::numeric_limits<qint32>::max();
  for (; i < text.size(); ++i) {
    const char16_t c = text[i].unicode();
    if (c < u'0' || c > u'9') return std::nullopt;
    value = value * 10 + (c - u'0');
    if (value > limit) return std::nullopt;
  }
  return static_cast<qint32>(negative ? -value : value);
}

// Only A to Z are changed, independent of locale; every other character is kept as it is.
QString LowerAscii(const QString& text) {
  QString out = text;
  for (QChar& c : out)
    if (c >= u'A' && c <= u'Z') c = QChar(c.unicode() + (u'a' - u'A'));
  return out;
}

bool IsLoopback(const QString& host) {
  if (host.compare(QStringLiteral("localhost"), Qt::CaseInsensitive) == 0) return true;
  const QHostAddress address(host);
  return !address.isNull() && address.isLoopback();
}

// True only when the system positively says there is no network; where no backend loads
// (common on Linux) the request is simply tried.
bool SystemReportsOffline() {
  // The backend is loaded once; later calls find the instance already there.
  if (!QNetworkInformation::instance() &&
      !QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability))
    return false;
  const QNetworkInformation* info = QNetworkInformation::instance();
  return info && info->reachability() == QNetworkInformation::Reachability::Disconnected;
}

// A negative or non-numeric Content-Length gives no value, which makes ParseHttpReply fail the
// reply.
std::optional<qint64> HeaderNumber(const QByteArray& value) {
  bool ok = false;
  const qint64 n = value.trimmed().toLongLong(&ok, 10);
  if (!ok || n < 0) return std::nullopt;
  return n;
}

// Decodes a chunked body. Empty optional while more data is needed; sets broken on garbage.
std::optional<QByteArray> DecodeChunked(const QByteArray& data, bool& broken) {
  QByteArray body;
  qsizetype pos = 0;
  for (;;) {
    const qsizetype lineEnd = data.indexOf("\r\n", pos);
    if (lineEnd < 0) return std::nullopt;
    QByteArray sizeText = data.mid(pos, lineEnd - pos);
    if (const qsizetype semicolon = sizeText.indexOf(';'); semicolon >= 0) sizeText.truncate(semicolon);
    bool ok = false;
    const qint64 size = sizeText.trimmed().toLongLong(&ok, 16);
    if (!ok || size < 0 || size > MaxReplyBytes) {
      broken = true;
      return std::nullopt;
    }
    pos = lineEnd + 2;
    // The body is returned at the zero-size chunk, without waiting for the final CRLF.
    if (size == 0) return body;  // trailers are of no interest
    // The chunk is taken only once its data and the CRLF after it have both arrived.
    if (data.size() < pos + size + 2) return std::nullopt;
    body += data.mid(pos, size);
    pos += size;
    if (data.mid(pos, 2) != "\r\n") {
      broken = true;
      return std::nullopt;
    }
    pos += 2;
  }
}

} // namespace

// For example, host "::1" with port 8080 gives "Host: [::1]:8080", while port 80 is left out.
// Content-Length is the byte count of the UTF-8 form body.
QByteArray UpdateRequestBytes(const UpdateServer& server, const QString& exeFileName) {
  const QByteArray body =
      QByteArrayLiteral("AppName=") + LowerAscii(exeFileName).toUtf8() + QByteArrayLiteral("&MM_SUBMIT=Absenden");
  QByteArray host = server.host.toUtf8();
  if (host.contains(':')) host = '[' + host + ']';  // IPv6 literal
  if (server.port != 80) host += ':' + QByteArray::number(server.port);
  QByteArray request;
  request += QByteArrayLiteral("POST ") + UpdateCheckPath + QByteArrayLiteral(" HTTP/1.1\r\n");
  request += QByteArrayLiteral("Host: ") + host + QByteArrayLiteral("\r\n");
  request += QByteArrayLiteral("Content-Type: application/x-www-form-urlencoded\r\n");
  request += QByteArrayLiteral("Content-Length: ") + QByteArray::number(body.size()) + QByteArrayLiteral("\r\n");
  request += QByteArrayLiteral("Accept: text/html, */*\r\n");
  request += QByteArrayLiteral("User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n");
  request += QByteArrayLiteral("Connection: close\r\n");
  request += QByteArrayLiteral("\r\n");
  request += body;
  return request;
}

HttpReply ParseHttpReply(const QByteArray& raw, bool atEnd) {
  HttpReply failed{true, false, {}};
  qsizetype headerEnd = raw.indexOf("\r\n\r\n");
  qsizetype bodyStart = headerEnd + 4;
  // Whichever header end comes first wins, so a server that ends lines with bare LF is also read.
  if (const qsizetype lf = raw.indexOf("\n\n"); lf >= 0 && (headerEnd < 0 || lf < headerEnd)) {
    headerEnd = lf;
    bodyStart = lf + 2;
  }
  // With no header end yet, more data is awaited, unless the connection is closed.
  if (headerEnd < 0) return atEnd ? failed : HttpReply{};

  const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
  // For example, "HTTP/1.1 200 OK" splits into "HTTP/1.1", "200" and "OK"; only the first two are
  // checked.
  const QList<QByteArray> status = lines.first().trimmed().split(' ');
  if (status.size() < 2 || !status[0].startsWith("HTTP/1.")) return failed;
  bool ok = false;
  const int code = status[1].toInt(&ok);
  if (!ok || code < 100 || code > 599) return failed;
  // A 100 Continue is skipped, and the reply after its blank line is parsed the same way.
  if (code < 200) return ParseHttpReply(raw.mid(bodyStart), atEnd);  // interim reply: the real one follows
  if (code >= 300) return failed;
  if (code == 204) return {true, true, {}};

  std::optional<qint64> contentLength;
  bool chunked = false;
  for (qsizetype i = 1; i < lines.size(); ++i) {
    const QByteArray line = lines[i].trimmed();
    const qsizetype colon = line.indexOf(':');
    // Lines without a name before a colon are ignored.
    if (colon <= 0) continue;
    const QByteArray name = line.left(colon).trimmed().toLower();
    const QByteArray value = line.mid(colon + 1).trimmed();
    if (name == "content-length") {
      contentLength = HeaderNumber(value);
      if (!contentLength) return failed;
    } else if (name == "transfer-encoding" && value.toLower().contains("chunked")) {
      chunked = true;
    }
  }

  const QByteArray data = raw.mid(bodyStart);
  // Chunked encoding takes precedence over any Content-Length.
  if (chunked) {
    bool broken = false;
    std::optional<QByteArray> body = DecodeChunked(data, broken);
    if (broken) return failed;
    if (body) return {true, true, *body};
    return atEnd ? failed : HttpReply{};
  }
  if (contentLength) {
    // Bytes beyond Content-Length are ignored.
    if (data.size() >= *contentLength) return {true, true, data.left(*contentLength)};
    return atEnd ? failed : HttpReply{};  // a body cut short is a broken transfer
  }
  // With neither length nor chunking, the body is whatever arrived before the server closed.
  return atEnd ? HttpReply{true, true, data} : HttpReply{};
}

// For example, own "1.2.0" becomes 120 and latest "1.3" becomes "13", padded to "130"; 120 < 130,
// so the result is true.
std::optional<bool> ReplyIsNewer(const QString& own, const QString& latest) {
  QString a = own;
  QString b = latest;
  a.remove(u'.');
  b.remove(u'.');
  // A side that is only blanks after the dots are removed gives no value.
  if (TrimBlanks(a).isEmpty() || TrimBlanks(b).isEmpty()) return std::nullopt;
  // Only the server's text is lengthened, never ours: 1.10.0.0 against 1.9.0.0 reads
  // 11000 against 19000. Kept as it has always behaved.
  if (b.size() < a.size()) b += QString(a.size() - b.size(), u'0');
  const std::optional<qint32> ownNumber = ToInt32(a);
  const std::optional<qint32> latestNumber = ToInt32(b);
  if (!ownNumber || !latestNumber) return std::nullopt;
  return *ownNumber < *latestNumber;
}

UpdateChecker::UpdateChecker()
    : exeFileName(QFileInfo(QCoreApplication::applicationFilePath()).fileName()),
      ownVersion(GetFileVersionText(QCoreApplication::applicationFilePath())) {}

// The first result wins: `done` makes finish ignore later calls, such as disconnected after an
// error already ended the check. Both waits are stopped there so that no timer fires into a
// finished check.
QString UpdateChecker::QueryLatestVersion() const {
  if (server.host.isEmpty()) return {};
  // Loopback hosts skip the reachability test, so a local server is reached even when the system
  // reports being offline.
  if (!IsLoopback(server.host) && SystemReportsOffline()) return {};

  QTcpSocket socket;
  // The request goes straight to the server, bypassing any configured proxy.
  socket.setProxy(QNetworkProxy::NoProxy);
  QEventLoop loop;
  TimerClock timers;
  // The lambdas capture `waits`, `socket` and `loop` by reference; all of them live until the
  // function returns, after the loop has ended.
  UpdateCheckClock& waits = clock ? *clock : timers;
  using Wait = UpdateCheckClock::Wait;

  QByteArray raw;
  HttpReply reply;
  bool done = false;
  auto finish = [&](HttpReply result) {
    if (done) return;
    done = true;
    reply = std::move(result);
    waits.stop(Wait::Connect);
    waits.stop(Wait::Read);
    loop.quit();
  };
  auto giveUp = [&] { finish({true, false, {}}); };
  auto take = [&](bool atEnd) {
    if (done) return;
    raw += socket.readAll();
    // More than MaxReplyBytes received in total gives up, whether or not the reply is complete.
    if (raw.size() > MaxReplyBytes) return finish({true, false, {}});
    HttpReply parsed = ParseHttpReply(raw, atEnd);
    if (parsed.complete) return finish(std::move(parsed));
    waits.start(Wait::Read, readTimeout, giveUp);  // each wait for data gets the full read time-out
  };

  const QByteArray request = UpdateRequestBytes(server, exeFileName);
  QObject::connect(&socket, &QTcpSocket::connected, &loop, [&] {
    waits.stop(Wait::Connect);
    socket.write(request);
    waits.start(Wait::Read, readTimeout, giveUp);
  });
  QObject::connect(&socket, &QTcpSocket::readyRead, &loop, [&] { take(false); });
  QObject::connect(&socket, &QTcpSocket::disconnected, &loop, [&] { take(true); });
  QObject::connect(&socket, &QTcpSocket::errorOccurred, &loop, [&](QAbstractSocket::SocketError error) {
    // A server closing after its reply counts as the end of data, just like disconnected; every
    // other socket error fails the check.
    if (error == QAbstractSocket::RemoteHostClosedError) take(true);
    else finish({true, false, {}});
  });
  // The connect wait is armed before connecting, so a host that never answers ends the check after
  // connectTimeout.
  waits.start(Wait::Connect, connectTimeout, giveUp);
  socket.connectToHost(server.host, server.port);
  // The check blocks the window as it always has; the user's clicks wait until it is over.
  if (!done) loop.exec(QEventLoop::ExcludeUserInputEvents);
  socket.abort();

  if (!reply.ok) return {};
  return QString::fromUtf8(reply.body);
}

// Only the first line of the reply is compared, so anything the server sends after it has no
// effect.
bool UpdateChecker::CheckForUpdate(Prompter& prompter, Language language, const QString& webSiteUrl) const {
  const QString message = language == Language::English ? UpdateMessageEnglish : UpdateMessageGerman;
  const QString reply = QueryLatestVersion();
  if (TrimBlanks(reply).isEmpty()) return false;
  const QString latest = TrimBlanks(FirstLine(reply));
  // A version that is no number (ours included, e.g. "No version information") ends the
  // check as quietly as every other failure.
  const std::optional<bool> newer = ReplyIsNewer(ownVersion, latest);
  // No value, like false, ends the check without a message.
  if (!newer.value_or(false)) return false;
  prompter.message(MessageKind::Information, message, UpdateCaption);
  OpenUpdatesPage(prompter, webSiteUrl);
  return true;
}

void OpenUpdatesPage(Prompter& prompter, const QString& webSiteUrl) {
  if (!prompter.openUrl(webSiteUrl))
    prompter.message(MessageKind::Warning, QStringLiteral("Could not open webpage!"), QStringLiteral("Error"));
}

} // namespace framora
