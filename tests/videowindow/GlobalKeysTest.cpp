// F7 and F8 reach the recorder on X11 while the pointer and the focus are elsewhere. The test
// runs itself again as a child on the xcb platform against a private Xvfb, where xdotool types
// the keys; the rest of the suite stays offscreen.
#include "support/ScriptedPrompter.h"
#include "support/Xvfb.h"
#include "videowindow/FormRecord.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

namespace framora::test {
namespace {

bool waitFor(const std::function<bool()>& done) {
  QElapsedTimer t;
  t.start();
  while (!done() && t.elapsed() < 5000) QTest::qWait(10);
  return done();
}

TEST(GlobalKeys, F7AndF8ReachTheRecorderWhateverHasTheFocus) {
  if (qEnvironmentVariableIsSet("FRAMORA_XCB_CHILD")) {
    ASSERT_EQ(QGuiApplication::platformName(), "xcb");
    ScriptedPrompter prompter;
    QTemporaryDir folder;
    FormRecord w(prompter);
    w.session().settings.folder = folder.path();
    w.setArea(QRect(20, 20, 100, 80));
    w.countdownStepMs = 20;
    w.show();  // shown, not activated: the focus stays with the root window
    QTest::qWait(300);
    auto xdotool = [](const QStringList& args) { return QProcess::execute(QStringLiteral("xdotool"), args); };
    // The pointer over the bare root window: without the grab the keys would go nowhere.
    ASSERT_EQ(xdotool({"mousemove", "600", "400"}), 0);
    ASSERT_EQ(xdotool({"key", "F7"}), 0);
    EXPECT_TRUE(waitFor([&] { return w.session().state() == RecordingSession::State::Recording; }));
    QTest::qWait(300);
    ASSERT_EQ(xdotool({"key", "F8"}), 0);
    EXPECT_TRUE(waitFor([&] { return w.session().state() == RecordingSession::State::Idle; }));
    EXPECT_FALSE(QDir(w.session().folder()).entryList({"rec*.png"}).isEmpty());
    // Hidden, the recorder lets the keys go.
    w.hide();
    ASSERT_EQ(xdotool({"key", "F7"}), 0);
    QTest::qWait(300);
    EXPECT_EQ(w.countdown(), 0);
    EXPECT_EQ(w.session().state(), RecordingSession::State::Idle);
    return;
  }
  if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty()) GTEST_SKIP() << "xdotool is not installed";
  Xvfb x;
  if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(QStringLiteral("FRAMORA_XCB_CHILD"), QStringLiteral("1"));
  env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
  env.insert(QStringLiteral("DISPLAY"), x.display());
  env.remove(QStringLiteral("WAYLAND_DISPLAY"));
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  child.start(QCoreApplication::applicationFilePath(),
              {QStringLiteral("--gtest_filter=GlobalKeys.F7AndF8ReachTheRecorderWhateverHasTheFocus")});
  ASSERT_TRUE(child.waitForFinished(60000));
  EXPECT_EQ(child.exitCode(), 0) << child.readAll().toStdString();
}

} // namespace
} // namespace framora::test
