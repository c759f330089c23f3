// Preview in browser: the page bytes, where the page goes, and a real browser showing it.
#include "production/BrowserPreview.h"

#include "platform/Paths.h"
#include "production/GifBuilder.h"

#include "ProductionFixture.h"

#include "platform/TextFile.h"

#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>

namespace framora::test {
namespace {

// The page is a single line with nothing around the image, so each expected page below is exactly
// kHead, the escaped path and kTail joined.
const QByteArray kHead = "<html><head><title>Preview</title></head><body><img src=\"";
const QByteArray kTail = "\" /></body></html>";

// Two kinds of escaping meet in the src. The HTML characters &, ", < and > become entities. %, #
// and ? become percent-escapes, and so do the UTF-8 bytes of non-ASCII letters. Blanks and slashes
// stay as they are. For example "50% #1?" becomes "50%25 %231%3F", and "ü" becomes "%C3%BC".
TEST(PreviewPage, PathGoesIntoTheSourceWithOnlyTheCharactersThatWouldBreakItEscaped) {
  const std::vector<std::pair<QString, QByteArray>> cases = {
      {"/tmp/my gifs/a & b.gif", "/tmp/my gifs/a &amp; b.gif"},
      {"/tmp/plain.gif", "/tmp/plain.gif"},
      {"/tmp/\"q\" <x>.gif", "/tmp/&quot;q&quot; &lt;x&gt;.gif"},
      {"/tmp/50% #1?.gif", "/tmp/50%25 %231%3F.gif"},
      {QString::fromUtf8("/tmp/gr\u00fc\u00df.gif"), "/tmp/gr%C3%BC%C3%9F.gif"},
  };
  for (const auto& [path, src] : cases) {
    const QByteArray page = PreviewPageBytes(path);
    EXPECT_EQ(page, kHead + src + kTail) << path.toStdString();
    // Besides the exact bytes, this names the one-line rule directly, so a newline anywhere in the
    // page reports itself.
    EXPECT_FALSE(page.contains('\n'));
  }
}

// tmp is declared before redirect, so it exists when the override is built. Each test then has a
// temporary root of its own that goes away with tmp.
class BrowserPreviewTest : public ProductionTest {
protected:
  QTemporaryDir tmp;
  TempPathOverride redirect{tmp.path()};
};

TEST_F(BrowserPreviewTest, WritesThePageInTheTemporaryFolderAndOpensIt) {
  // The path comes with blanks at both ends, and the page shows it without them. So the click
  // trims the ends, but keeps the blanks inside the path.
  const QString page = SpeedButtonBrowserClick("  /home/u/my gifs/a & b.gif ", Language::English, prompter);
  EXPECT_EQ(page, temporaryFolder() + "/preview.html");
  // temporaryFolder() is a "framora-" folder below the overridden root, not the root itself.
  EXPECT_TRUE(page.startsWith(tmp.path() + "/framora-"));
  EXPECT_EQ(bytes(page), kHead + "/home/u/my gifs/a &amp; b.gif" + kTail);
  // The prompter records every URL it is asked to open. Here that is exactly one: the returned
  // page path. No message is recorded.
  EXPECT_EQ(prompter.urls, QStringList{page});
  EXPECT_TRUE(prompter.messages.isEmpty());

  // A second preview replaces the page.
  SpeedButtonBrowserClick("/x.gif", Language::English, prompter);
  // The same file name gets new bytes. A second preview overwrites the page rather than adding
  // one.
  EXPECT_EQ(bytes(page), kHead + "/x.gif" + kTail);
}

TEST_F(BrowserPreviewTest, NoAnimationWarnsAndWritesNothing) {
  for (const Language language : {Language::English, Language::German}) {
    prompter.messages.clear();
    // A path of blanks only counts as no animation, whatever the language. An empty result means
    // no page was written.
    EXPECT_TRUE(SpeedButtonBrowserClick("   ", language, prompter).isEmpty());
    ASSERT_EQ(prompter.messages.size(), 1);
    EXPECT_EQ(prompter.messages[0].kind, MessageKind::Warning);
    EXPECT_EQ(prompter.messages[0].text, language == Language::English ? "No animation loaded!" : "Keine Animation geladen!");
  }
  // This is checked after both languages, so neither click left a page or asked for a URL.
  EXPECT_FALSE(QFile::exists(temporaryFolder() + "/preview.html"));
  EXPECT_TRUE(prompter.urls.isEmpty());
}

TEST_F(BrowserPreviewTest, ABrowserThatDoesNotStartIsReported) {
  // openUrlResult makes the fake prompter answer that the browser could not be started.
  prompter.openUrlResult = false;
  // The page path is still returned, because the page was written before the open failed, and it
  // stays on disk.
  EXPECT_FALSE(SpeedButtonBrowserClick("/x.gif", Language::English, prompter).isEmpty());
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Warning);
  EXPECT_EQ(prompter.messages[0].text, "Could not open webpage!");
  EXPECT_EQ(prompter.messages[0].caption, "Error");
  EXPECT_TRUE(QFile::exists(temporaryFolder() + "/preview.html"));
}

TEST_F(BrowserPreviewTest, AnUnwritableTemporaryFolderIsReportedAndNoBrowserStarts) {
  // A temporary "folder" that is a plain file: nothing can be written below it, even as root.
  writeFileReplacing(tmp.filePath("plainfile"), "x");
  // gone points the temporary root at the plain file, so the folder below it cannot be made.
  TempPathOverride gone(tmp.filePath("plainfile"));
  // An empty result and an Error, not the Warning used when a browser fails. Because no URL was
  // asked for, no browser was started.
  EXPECT_TRUE(SpeedButtonBrowserClick("/x.gif", Language::English, prompter).isEmpty());
  ASSERT_EQ(prompter.messages.size(), 1);
  EXPECT_EQ(prompter.messages[0].kind, MessageKind::Error);
  EXPECT_TRUE(prompter.urls.isEmpty());
}

// The written GIF, through the page, in headless Chromium: the image must load at its size.
TEST_F(BrowserPreviewTest, HeadlessChromiumShowsTheGifAtItsSize) {
  const QString chromium = QStringLiteral("/usr/bin/chromium");
  // A missing browser skips the test rather than failing it.
  if (!QFileInfo(chromium).isExecutable()) GTEST_SKIP() << "no /usr/bin/chromium here; the browser check is skipped";

  // A folder name with a blank, an ampersand, a hash and an umlaut.
  const QString folder = dir.filePath(QString::fromUtf8("my gifs & #1 \u00fc"));
  ASSERT_TRUE(QDir().mkpath(folder));
  FrameListModel model;
  // Two 37x23 frames, so the GIF the build writes must load at 37x23.
  setRows(model, {{"f0.bmp", "100", "0"}, {"f1.bmp", "100", "0"}});
  SaveBmpFile(TrueColourPicture(37, 23, 0), local(folder + "/f0.bmp"));
  SaveBmpFile(TrueColourPicture(37, 23, 1), local(folder + "/f1.bmp"));
  GifBuilder builder(model, prompter);
  BuildInputs in;
  in.EditPfad = folder;
  in.EditWidth = in.EditHeight = "0";
  // The GIF goes into the odd folder under a name with a blank and an ampersand. The src must
  // therefore escape both the folder and the file name.
  ASSERT_EQ(builder.CreateAnimatedGif(in, [&](const QString&) { return folder + "/a & b.gif"; }).outcome,
            BuildResult::Outcome::Saved);

  const QString page = SpeedButtonBrowserClick(folder + "/a & b.gif", Language::English, prompter);
  ASSERT_FALSE(page.isEmpty());
  // The same page plus a script that reports the image's natural size once it loaded.
  QByteArray probe = bytes(page);
  // The preview's own bytes are kept, with the script only inserted before </body>. That way the
  // src under test is the one the preview writes, and --dump-dom prints the title the script set
  // once the page loaded.
  probe.replace("</body>", "<script>window.onload=function(){var i=document.images[0];"
                           "document.title='size '+i.naturalWidth+'x'+i.naturalHeight;}</script></body>");
  // The src is an absolute path, so the probe page works from a folder other than the preview's.
  const QString probePage = tmp.filePath("probe.html");
  writeFileReplacing(probePage, probe);

  // A fresh profile keeps any existing browser settings out of the run. --no-sandbox lets it start
  // as root.
  QTemporaryDir profile;
  QProcess browser;
  browser.start(chromium, {"--headless", "--no-sandbox", "--disable-gpu", "--disable-background-networking",
                           "--disable-component-update", "--disable-sync", "--no-first-run",
                           "--user-data-dir=" + profile.path(), "--dump-dom", probePage});
  // A hung browser fails the test after 90 s instead of blocking it.
  ASSERT_TRUE(browser.waitForFinished(90000)) << "chromium did not finish";
  const QString dom = QString::fromUtf8(browser.readAllStandardOutput());
  // An image that failed to load has a natural size of 0x0 and fails the size checks below. A
  // missing title means the script never ran, so the DOM and stderr are printed.
  const QRegularExpressionMatch m = QRegularExpression("<title>size (\\d+)x(\\d+)</title>").match(dom);
  ASSERT_TRUE(m.hasMatch()) << dom.toStdString() << browser.readAllStandardError().toStdString();
  EXPECT_EQ(m.captured(1), "37");
  EXPECT_EQ(m.captured(2), "23");
}

} // namespace
} // namespace framora::test
