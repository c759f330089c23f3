// Edit > Copy GIF: the GIF of the status bar goes onto the clipboard as image/gif bytes and as its
// location; on a real X server xclip reads all three forms back.
#include "app/ProgramFixture.h"
#include "support/Xvfb.h"

#include <QAction>
#include <QClipboard>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QUrl>

namespace framora::test {
namespace {

// A 1 x 1 GIF89a.
const QByteArray kTinyGif = QByteArray::fromHex(
    "47494638396101000100f00000ff000000000021f90400000000002c00000000010001000002024401003b");

// Runs in the child of the next test, on the X server it starts.
constexpr char kChildMarker[] = "FRAMORA_CLIPBOARD_CHILD";

// Adds a writer of the tiny GIF under out/ and a handle on the main window's Copy GIF action.
class CopyGifTest : public ProgramFixture<> {
protected:
  // Writes the same bytes that each test later compares with the clipboard's image/gif data.
  QString writeGif(const QString& name) {
    const QString file = path("out/" + name);
    QFile f(file);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(kTinyGif);
    return file;
  }
  QAction& copy() { return *form().actionCopyGif; }
};

TEST_F(CopyGifTest, OnlyAGifIsCopiedAndAMissingOneIsReported) {
  EXPECT_FALSE(copy().isEnabled()) << "no GIF yet";
  EXPECT_EQ(copy().shortcut(), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C));
  // Calling the command directly, bypassing the disabled action, still gives the no-animation
  // text.
  program->CopyGif();
  ASSERT_EQ(prompter.texts(), QStringList({"No animation loaded!"}));

  // The name contains a space and an ampersand, so the URL forms are compared with QUrl's own
  // encoding of the path.
  const QString gif = writeGif("clip & 1.gif");
  form().setStatus(gif, "1 Kb");
  EXPECT_TRUE(copy().isEnabled());
  copy().trigger();
  const QMimeData* data = QGuiApplication::clipboard()->mimeData();
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->data("image/gif"), kTinyGif);
  EXPECT_EQ(data->urls(), QList<QUrl>({QUrl::fromLocalFile(gif)}));
  // The GNOME form is the word copy, a newline, and then the encoded URL.
  EXPECT_EQ(data->data("x-special/gnome-copied-files"), "copy\n" + QUrl::fromLocalFile(gif).toEncoded());

  form().setStatus(path("out/clip.webp"), "1 Kb");
  EXPECT_FALSE(copy().isEnabled()) << "an exported WebP is no GIF";

  prompter.messages.clear();
  // A GIF named in the status bar but absent on disk gives exactly one error that names the file.
  form().setStatus(path("out/gone.gif"), "1 Kb");
  copy().trigger();
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(prompter.messages[0].text.contains("gone.gif")) << prompter.messages[0].text.toStdString();
}

// What xclip reads from the clipboard as `target`; the event loop serves the request meanwhile.
QByteArray xclip(const QString& target) {
  // This process owns the clipboard, so it must keep handling events while xclip waits on it;
  // blocking on waitForFinished alone would stall both sides. The loop gives up after 20 s and
  // returns whatever xclip has printed, which may be nothing.
  QProcess p;
  p.start("xclip", {"-selection", "clipboard", "-o", "-t", target});
  QElapsedTimer t;
  t.start();
  while (p.state() != QProcess::NotRunning && t.elapsed() < 20000) {
    QCoreApplication::processEvents();
    p.waitForFinished(10);
  }
  return p.readAllStandardOutput();
}

TEST_F(CopyGifTest, XclipReadsTheCopy) {
  // Runs only in the child that CopyGifOnX11 starts with the marker set; in a normal run it is
  // skipped.
  if (qgetenv(kChildMarker).isEmpty()) GTEST_SKIP() << "runs as the child of CopyGifOnX11.*";
  const QString gif = writeGif("clip & 1.gif");
  form().setStatus(gif, "1 Kb");
  copy().trigger();
  // TARGETS lists every format on offer, so all three must appear there before each one is read.
  const QByteArray targets = xclip("TARGETS");
  for (const char* t : {"image/gif", "text/uri-list", "x-special/gnome-copied-files"})
    EXPECT_TRUE(targets.contains(t)) << t << " not in " << targets.toStdString();
  EXPECT_EQ(xclip("image/gif"), kTinyGif);
  const QByteArray url = QUrl::fromLocalFile(gif).toEncoded();
  // The uri-list ends its line with a line break, which trimmed() removes.
  EXPECT_EQ(xclip("text/uri-list").trimmed(), url);
  EXPECT_EQ(xclip("x-special/gnome-copied-files"), "copy\n" + url);
}

TEST(CopyGifOnX11, XclipReadsTheGifAndItsLocation) {
  if (QStandardPaths::findExecutable("xclip").isEmpty()) GTEST_SKIP() << "xclip is not installed";
  // The child needs a private X server; if it can't start, start() returns the reason and the test
  // is skipped.
  Xvfb x;
  if (const QString why = x.start(); !why.isEmpty()) GTEST_SKIP() << why.toStdString();
  QProcess child;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(kChildMarker, "1");
  env.insert("DISPLAY", x.display());
  env.insert("QT_QPA_PLATFORM", "xcb");
  child.setProcessEnvironment(env);
  child.setProcessChannelMode(QProcess::MergedChannels);
  // The child is this same test binary, filtered to one test, with the marker, the server's
  // display and the xcb platform set.
  child.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=CopyGifTest.XclipReadsTheCopy"});
  ASSERT_TRUE(child.waitForFinished(120000));
  const QString out = QString::fromUtf8(child.readAll());
  EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
  EXPECT_TRUE(out.contains("[  PASSED  ] 1 test")) << out.toStdString();
  // A skipped child also exits with 0, so the output must show one pass and no skip.
  EXPECT_FALSE(out.contains("SKIPPED")) << out.toStdString();
}

} // namespace
} // namespace framora::test
