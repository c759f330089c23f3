/*
 * Drives UpdateChecker against a loopback HTTP server and a scripted prompter. The tests check the
 * exact POST bytes the request sends, which reply bodies and wire forms yield a version, and when
 * the update message and the page opening happen. They also check that failing, silent,
 * unreachable or unknown servers end without any message. CheckerFor builds checkers with short
 * time-outs aimed at the local server. CheckAgainst runs one whole CheckForUpdate and returns the
 * prompter, whose recorded messages and URLs the tests read. TestClock replaces the checker's
 * clock, so a chosen wait expires at once and the test can see which waits were armed and which
 * passed.
 */
#include "LoopbackHttpServer.h"
#include "app/UpdateCheck.h"
#include "support/ScriptedPrompter.h"

#include <QTimer>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <gtest/gtest.h>

using framora::Language;
using framora::MessageKind;
using framora::UpdateCheckClock;
using framora::UpdateChecker;
using framora::test::ScriptedPrompter;
using namespace std::chrono_literals;

namespace {

const QString EnglishSite = QStringLiteral("https://www.framora.com");
const QString GermanSite = QStringLiteral("https://www.framora.de");

UpdateChecker CheckerFor(quint16 port, const QString& ownVersion = QStringLiteral("1.2.1.0")) {
  UpdateChecker checker;
  checker.server = {QStringLiteral("127.0.0.1"), port};
  checker.connectTimeout = 2000ms;
  checker.readTimeout = 300ms;
  checker.exeFileName = QStringLiteral("framora");
  checker.ownVersion = ownVersion;
  return checker;
}

// Waits that pass when the test says: the chosen kind at once, the other after its full time
// (so that nothing hangs when the chosen one is never armed). Records what was armed and
// which wait passed.
class TestClock : public UpdateCheckClock {
public:
  // passesAtOnce picks which of the two waits fires with zero delay; the other keeps its real
  // duration.
  explicit TestClock(Wait passesAtOnce) : atOnce_(passesAtOnce) {}
  QList<std::pair<Wait, std::chrono::milliseconds>> armed;
  QList<Wait> passed;

  // Each call records the arming and then reuses the one timer for that kind. Disconnecting the
  // old handler first means a re-armed wait calls only its latest callback. Because the timer is
  // single-shot, each arming passes at most once.
  void start(Wait wait, std::chrono::milliseconds duration, std::function<void()> expired) override {
    armed.append({wait, duration});
    QTimer& timer = timers_[static_cast<int>(wait)];
    timer.disconnect();
    timer.setSingleShot(true);
    QObject::connect(&timer, &QTimer::timeout, [this, wait, expired = std::move(expired)] {
      passed.append(wait);
      expired();
    });
    // The chosen kind fires on the next event-loop turn. The other runs its full time: when the
    // test chose Connect, a 300 ms read wait still ends only after 300 ms.
    timer.start(wait == atOnce_ ? 0ms : duration);
  }
  void stop(Wait wait) override { timers_[static_cast<int>(wait)].stop(); }

private:
  Wait atOnce_;
  // One timer per Wait kind, indexed by the kind's integer value.
  QTimer timers_[2];
};

// Runs the whole check against a server answering `response`; returns what the user saw.
ScriptedPrompter CheckAgainst(const QByteArray& response, const QString& ownVersion, Language language = Language::English) {
  // The server outlives the check, because it is destroyed only when this function returns.
  LoopbackHttpServer server;
  server.response = response;
  ScriptedPrompter prompter;
  // The site follows the language, so the URL assertions can tell which site was chosen.
  CheckerFor(server.port(), ownVersion).CheckForUpdate(prompter, language, language == Language::English ? EnglishSite : GermanSite);
  return prompter;
}

// The mixed-case exe name must reach the body in lower case. Content-Length 38 is the byte count
// of that body line: 8 for the field name and equals sign, 11 for the lowered name, and 19 for the
// fixed submit pair. The Host line carries the port because it is not 80.
TEST(UpdateRequest, IsOnePostWithTheExactBytes) {
  LoopbackHttpServer server;
  server.response = LoopbackHttpServer::ok("1.0.0.0");
  UpdateChecker checker = CheckerFor(server.port());
  checker.exeFileName = QStringLiteral("Framora.EXE");
  EXPECT_EQ(checker.QueryLatestVersion(), QStringLiteral("1.0.0.0"));
  const QByteArray expected = "POST /resources/checkfree.php HTTP/1.1\r\n"
                              "Host: 127.0.0.1:" + QByteArray::number(server.port()) + "\r\n"
                              "Content-Type: application/x-www-form-urlencoded\r\n"
                              "Content-Length: 38\r\n"
                              "Accept: text/html, */*\r\n"
                              "User-Agent: Mozilla/3.0 (compatible; Indy Library)\r\n"
                              "Connection: close\r\n"
                              "\r\n"
                              "AppName=framora.exe&MM_SUBMIT=Absenden";
  EXPECT_EQ(server.received, expected);
  // A single connection shows the query neither retries nor makes extra requests.
  EXPECT_EQ(server.connections, 1);
}

// Only A–Z change case: Ä keeps its UTF-8 bytes, and the space and & go out raw. Port 80 leaves
// Host bare, and an IPv6 literal gets brackets plus its port.
TEST(UpdateRequest, LowersOnlyAsciiLettersAndEncodesNothing) {
  const QByteArray request =
      framora::UpdateRequestBytes({QStringLiteral("www.framora.com"), 80}, QStringLiteral("Gif Ä&B.Exe"));
  EXPECT_TRUE(request.contains("\r\nHost: www.framora.com\r\n"));
  EXPECT_TRUE(framora::UpdateRequestBytes({QStringLiteral("::1"), 8080}, QStringLiteral("framora"))
                  .contains("\r\nHost: [::1]:8080\r\n"));
  EXPECT_TRUE(request.endsWith("\r\n\r\nAppName=gif \xc3\x84&b.exe&MM_SUBMIT=Absenden"));
}

// own is the checker's version, replyBody the server's body, and updateShown whether the message
// must appear.
struct VersionCase {
  const char* own;
  QByteArray replyBody;
  bool updateShown;
};
// Lets gtest name a failing case by both versions instead of raw bytes.
void PrintTo(const VersionCase& c, std::ostream* os) { *os << c.own << " vs " << testing::PrintToString(c.replyBody.toStdString()); }

class UpdateVersions : public testing::TestWithParam<VersionCase> {};

TEST_P(UpdateVersions, ShowTheMessageOnlyForANewerFirstLine) {
  const VersionCase& c = GetParam();
  const ScriptedPrompter prompter = CheckAgainst(LoopbackHttpServer::ok(c.replyBody), QString::fromLatin1(c.own));
  if (c.updateShown) {
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Information);
    EXPECT_EQ(prompter.messages[0].text, QStringLiteral("An update of your software is availaable."));
    EXPECT_EQ(prompter.messages[0].caption, QStringLiteral("Updater"));
    EXPECT_EQ(prompter.urls, QStringList{EnglishSite});
  } else {
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.urls.isEmpty());
  }
}

// The message appears only when the first line of the reply, trimmed and ended by either \n or \r,
// parses to a greater version. Empty, non-numeric or over-32-bit first lines stay silent, as does
// an own version that does not parse, even against a newer reply.
INSTANTIATE_TEST_SUITE_P(
    Table, UpdateVersions,
    testing::Values(VersionCase{"1.2.1.0", "1.2.2", true},         // 1210 < 1220
                    VersionCase{"1.2.1.0", "1.2.1.0", false},
                    VersionCase{"1.2.1.0", "1.3", true},           // 1210 < 1300
                    VersionCase{"1.9.0.0", "1.10.0.0", true},      // 1900 < 11000
                    VersionCase{"1.10.0.0", "1.9.0.0", true},      // 11000 < 19000 once padded
                    VersionCase{"1.2.1.0", "1.1.9.9", false},
                    VersionCase{"1.2.1.0", "  1.2.2.0 \t\r\nnews\r\n0.0.0.1\r\n", true},
                    VersionCase{"1.2.1.0", "1.2.1.0\n9.9.9.9", false},  // only the first line counts
                    VersionCase{"1.2.1.0", "1.2.1.0\r9.9.9.9", false},
                    VersionCase{"1.2.1.0", " \r\n  \n\t\r\n", false},
                    VersionCase{"1.2.1.0", "", false},
                    VersionCase{"1.2.1.0", "\r\n2.0.0.0", false},   // empty first line
                    VersionCase{"1.2.1.0", "...", false},
                    VersionCase{"1.2.1.0", "1.2.x", false},         // not a number: silent
                    VersionCase{"1.2.1.0", "99.99.99.99.99", false},  // beyond 32 bits: silent
                    VersionCase{"No version information", "1.2.2.0", false}));

TEST(UpdateCheck, GermanInterfaceShowsTheGermanMessageAndOpensTheGermanSite) {
  const ScriptedPrompter prompter = CheckAgainst(LoopbackHttpServer::ok("2.0.0.0"), QStringLiteral("1.2.1.0"), Language::German);
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].text, QStringLiteral("Eine neue Version Ihres Programms ist verf\u00fcgbar."));
  EXPECT_EQ(prompter.urls, QStringList{GermanSite});
}

// A setting value of 5 still selects the English text.
TEST(UpdateCheck, AnyLanguageValueButZeroIsEnglish) {
  const ScriptedPrompter prompter = CheckAgainst(LoopbackHttpServer::ok("2.0.0.0"), QStringLiteral("1.2.1.0"), framora::LanguageOfSetting(5));
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].text, QStringLiteral("An update of your software is availaable."));
}

// With opening refused, the information message comes first and a warning captioned Error follows
// as the second.
TEST(UpdateCheck, SiteThatCannotBeOpenedIsReported) {
  LoopbackHttpServer server;
  server.response = LoopbackHttpServer::ok("2.0.0.0");
  ScriptedPrompter prompter;
  prompter.openUrlResult = false;
  CheckerFor(server.port()).CheckForUpdate(prompter, Language::English, EnglishSite);
  ASSERT_EQ(prompter.messages.size(), 2);
  EXPECT_EQ(prompter.messages[1].kind, MessageKind::Warning);
  EXPECT_EQ(prompter.messages[1].text, QStringLiteral("Could not open webpage!"));
  EXPECT_EQ(prompter.messages[1].caption, QStringLiteral("Error"));
}

// Replies that carry the newer version "2.0.0.0" in ways the check must accept or refuse.
struct ReplyCase {
  const char* name;
  QByteArray response;
  bool counts;
};
void PrintTo(const ReplyCase& c, std::ostream* os) { *os << c.name; }

class UpdateReplies : public testing::TestWithParam<ReplyCase> {};

TEST_P(UpdateReplies, OnlyAWholeSuccessfulReplyCounts) {
  const ReplyCase& c = GetParam();
  LoopbackHttpServer server;
  server.response = c.response;
  // QueryLatestVersion returns the empty string for every refused reply, so the comparison covers
  // both outcomes.
  EXPECT_EQ(CheckerFor(server.port()).QueryLatestVersion(), c.counts ? QStringLiteral("2.0.0.0") : QString()) << c.name;
}

// Accepted forms: a body ended by close, joined chunks, and a leading 100 Continue that is
// skipped. Refused forms: non-2xx statuses (the redirect is not followed), truncated bodies or
// chunks, bodies over 64 KiB, non-HTTP bytes and unfinished headers. Cases are named by index
// because their names hold spaces.
INSTANTIATE_TEST_SUITE_P(
    Wire, UpdateReplies,
    testing::Values(
        ReplyCase{"plain 200", LoopbackHttpServer::ok("2.0.0.0"), true},
        ReplyCase{"HTTP/1.0 without length, ends at close", "HTTP/1.0 200 OK\r\n\r\n2.0.0.0", true},
        ReplyCase{"chunked", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n3\r\n2.0\r\n4\r\n.0.0\r\n0\r\n\r\n", true},
        ReplyCase{"interim 100 first", "HTTP/1.1 100 Continue\r\n\r\n" + LoopbackHttpServer::ok("2.0.0.0"), true},
        ReplyCase{"500", "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 7\r\n\r\n2.0.0.0", false},
        ReplyCase{"404", "HTTP/1.1 404 Not Found\r\nContent-Length: 7\r\n\r\n2.0.0.0", false},
        ReplyCase{"redirect", "HTTP/1.1 302 Found\r\nLocation: /x\r\nContent-Length: 7\r\n\r\n2.0.0.0", false},
        ReplyCase{"body cut short", "HTTP/1.1 200 OK\r\nContent-Length: 70\r\n\r\n2.0.0.0", false},
        ReplyCase{"chunks cut short", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n7\r\n2.0.0.0\r\n", false},
        ReplyCase{"more than 64 KiB", LoopbackHttpServer::ok("2.0.0.0\r\n" + QByteArray(70000, 'x')), false},
        ReplyCase{"not HTTP", "2.0.0.0\r\n", false},
        ReplyCase{"headers never end", "HTTP/1.1 200 OK\r\nContent-Length: 7\r\n", false}),
    [](const testing::TestParamInfo<ReplyCase>& info) { return std::to_string(info.index); });

// Servers that fail: the check gives up by itself, quietly: a silent server at the read
// time-out, a server that hangs up without waiting for any time-out.
TEST(UpdateCheck, GivesUpQuietlyOnServersThatFail) {
  using Wait = UpdateCheckClock::Wait;
  // A server that never answers ends at the read wait; one that closes at once ends before any
  // wait passes.
  const struct {
    LoopbackHttpServer::Mode mode;
    QList<Wait> passed;
  } cases[] = {{LoopbackHttpServer::Mode::NeverAnswer, {Wait::Read}}, {LoopbackHttpServer::Mode::CloseAtOnce, {}}};
  for (const auto& c : cases) {
    LoopbackHttpServer server;
    server.mode = c.mode;
    ScriptedPrompter prompter;
    // The read wait passes at once, so the silent server costs no real 300 ms.
    auto clock = std::make_shared<TestClock>(Wait::Read);
    UpdateChecker checker = CheckerFor(server.port());
    checker.clock = clock;
    EXPECT_FALSE(checker.CheckForUpdate(prompter, Language::English, EnglishSite));
    EXPECT_EQ(clock->passed, c.passed);
    // The read wait is armed with the checker's 300 ms even when it passes at once.
    EXPECT_TRUE(clock->armed.contains(std::pair{Wait::Read, 300ms}));
    EXPECT_EQ(server.connections, 1);
    EXPECT_TRUE(prompter.messages.isEmpty());
    EXPECT_TRUE(prompter.urls.isEmpty());
  }
}

// A listening socket whose accept queue is full: the kernel drops further connection
// attempts, so the check waits for its connect time-out.
TEST(UpdateCheck, ServerThatNeverTakesTheConnectionIsGivenUpAfterTheConnectTimeout) {
  const int listener = ::socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_GE(listener, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // With a backlog of 0 and no accept ever called, the queue fills after the first few
  // connections.
  ASSERT_EQ(::listen(listener, 0), 0);
  socklen_t length = sizeof address;
  ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
  const quint16 port = ntohs(address.sin_port);
  std::vector<std::unique_ptr<QTcpSocket>> fillers;
  for (int i = 0; i < 3; ++i) {
    fillers.push_back(std::make_unique<QTcpSocket>());
    fillers.back()->connectToHost(QHostAddress::LocalHost, port);
    // Each filler waits at most 200 ms; one that fails to connect does not stop the test.
    fillers.back()->waitForConnected(200);
  }

  using Wait = UpdateCheckClock::Wait;
  UpdateChecker checker = CheckerFor(port);
  checker.connectTimeout = 300ms;
  // A 10 s read time-out leaves only the connect wait able to end the attempt in test time.
  checker.readTimeout = 10000ms;
  auto clock = std::make_shared<TestClock>(Wait::Connect);
  checker.clock = clock;
  ScriptedPrompter prompter;
  // Two attempts run here, each ending on the connect wait; that is why two Connect entries are
  // expected below.
  EXPECT_TRUE(checker.QueryLatestVersion().isEmpty());
  EXPECT_FALSE(checker.CheckForUpdate(prompter, Language::English, EnglishSite));
  EXPECT_EQ(clock->passed, (QList<Wait>{Wait::Connect, Wait::Connect})) << "the connect time-out ended both";
  EXPECT_EQ(clock->armed.first(), (std::pair{Wait::Connect, 300ms}));
  EXPECT_TRUE(prompter.messages.isEmpty());
  ::close(listener);
}

TEST(UpdateCheck, ClosedPortEndsQuietly) {
  // The port comes from a server closed at the end of this block, so the later connection is
  // refused.
  quint16 port = 0;
  {
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
    port = probe.serverPort();
  }
  ScriptedPrompter prompter;
  EXPECT_FALSE(CheckerFor(port).CheckForUpdate(prompter, Language::English, EnglishSite));
  EXPECT_TRUE(prompter.messages.isEmpty());
}

// Names under .invalid never resolve, so the lookup itself fails.
TEST(UpdateCheck, UnknownHostEndsQuietly) {
  UpdateChecker checker = CheckerFor(80);
  checker.server.host = QStringLiteral("no-such-host.invalid");
  ScriptedPrompter prompter;
  EXPECT_FALSE(checker.CheckForUpdate(prompter, Language::English, EnglishSite));
  EXPECT_TRUE(prompter.messages.isEmpty());
}

// Checks the program's own defaults: 4 s connect, 5 s read, port 80 and a non-empty exe name.
TEST(UpdateCheck, DefaultsAreTheProgramsOwn) {
  const UpdateChecker checker;
  EXPECT_EQ(checker.connectTimeout, 4000ms);
  EXPECT_EQ(checker.readTimeout, 5000ms);
  EXPECT_EQ(checker.server.port, 80);
  EXPECT_FALSE(checker.exeFileName.isEmpty());
}

// Opening the page alone shows no message.
TEST(OpenUpdatesPage, OpensTheSiteOfTheLanguage) {
  ScriptedPrompter prompter;
  framora::OpenUpdatesPage(prompter, GermanSite);
  EXPECT_EQ(prompter.urls, QStringList{GermanSite});
  EXPECT_TRUE(prompter.messages.isEmpty());
}

} // namespace
