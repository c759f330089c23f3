// xdg-open with browsers that fail at once, end well, or keep running; and Chromium run as root,
// which refuses to start without --no-sandbox. xdg-open runs in its generic mode, with the default
// browser for HTML pages chosen by a mimeapps.list in a private config home.
#include "platform/BrowserLauncher.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>
#include <gtest/gtest.h>

#include <unistd.h>

namespace framora {
namespace {

class BrowserLauncherTest : public ::testing::Test {
protected:
  QTemporaryDir dir;
  QString page;

  void SetUp() override {
    if (QStandardPaths::findExecutable("xdg-open").isEmpty()) GTEST_SKIP() << "xdg-utils is not installed";
    for (const char* name : {"XDG_CONFIG_HOME", "XDG_DATA_HOME", "BROWSER", "DISPLAY", "TMPDIR"})
      saved_.append({name, qgetenv(name)});
    // The generic mode: no desktop named.
    for (const char* name : {"XDG_CURRENT_DESKTOP", "DESKTOP_SESSION", "KDE_FULL_SESSION", "GNOME_DESKTOP_SESSION_ID",
                             "MATE_DESKTOP_SESSION_ID", "WAYLAND_DISPLAY"})
      saved_.append({name, qgetenv(name)}), qunsetenv(name);
    qputenv("XDG_CONFIG_HOME", dir.filePath("config").toUtf8());
    qputenv("XDG_DATA_HOME", dir.filePath("data").toUtf8());
    qputenv("TMPDIR", dir.path().toUtf8());
    qputenv("DISPLAY", ":97");  // no server there: a browser that needs one fails too
    QDir().mkpath(dir.filePath("config"));
    QDir().mkpath(dir.filePath("data/applications"));
    page = dir.filePath("page.html");
    write(page, "<html><body>page</body></html>");
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value.isNull()) qunsetenv(name);
      else qputenv(name, value);
    }
  }

  void write(const QString& path, const QByteArray& text, bool executable = false) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(text);
    f.close();
    if (executable) f.setPermissions(f.permissions() | QFileDevice::ExeOwner);
  }
  // A browser that runs `script`, the default for HTML pages and the only one $BROWSER names.
  void defaultBrowser(const QString& name, const QByteArray& script) {
    const QString program = dir.filePath("browser.sh");
    write(program, "#!/bin/sh\n" + script + "\n", true);
    write(dir.filePath("data/applications/test-browser.desktop"),
          "[Desktop Entry]\nType=Application\nName=" + name.toUtf8() + "\nExec=" + program.toUtf8() +
              " %u\nMimeType=text/html;\n");
    write(dir.filePath("config/mimeapps.list"), "[Default Applications]\ntext/html=test-browser.desktop\n");
    qputenv("BROWSER", program.toUtf8());
  }

private:
  QList<std::pair<const char*, QByteArray>> saved_;
};

TEST_F(BrowserLauncherTest, OnlyABrowserThatFailsAtOnceIsReported) {
  // Browsers that are not reported leave a mark when they end, so the test waits for that, not for a time.
  const QByteArray mark = dir.filePath("ended").toUtf8();
  struct Case {
    const char* name;
    QByteArray script;
    bool reported;
  };
  const Case cases[] = {
      {"fails at once", "echo 'test browser: cannot start' >&2; exit 1", true},
      {"hands the page on and ends well", "touch '" + mark + "'; exit 0", false},
      {"fails only after the grace time", "sleep 5; touch '" + mark + "'; exit 1", false},
  };
  for (const Case& c : cases) {
    QFile::remove(mark);
    defaultBrowser("Test Browser", c.script);
    BrowserLauncher launcher;
    launcher.graceMs = 3000;
    QSignalSpy failed(&launcher, &BrowserLauncher::failed);
    const QString url = QUrl::fromLocalFile(page).toString();
    ASSERT_TRUE(launcher.open(url)) << c.name;
    if (c.reported) {
      ASSERT_TRUE(failed.wait(15000)) << c.name;
      EXPECT_EQ(failed[0][0].toString(), url);
      EXPECT_EQ(failed[0][1].toString(), "Test Browser") << c.name;
      EXPECT_TRUE(failed[0][2].toString().contains("test browser: cannot start"))
          << failed[0][2].toString().toStdString();
      continue;
    }
    QElapsedTimer t;
    t.start();
    while (!QFile::exists(mark) && t.elapsed() < 15000) failed.wait(50);
    ASSERT_TRUE(QFile::exists(mark)) << c.name << ": the browser did not run";
    failed.wait(1000);
    EXPECT_TRUE(failed.isEmpty()) << c.name;
  }
}

TEST_F(BrowserLauncherTest, ChromiumRunAsRootIsReportedByName) {
  if (::geteuid() != 0) GTEST_SKIP() << "Chromium refuses only root";
  const QString chromium = QStandardPaths::locate(QStandardPaths::ApplicationsLocation, "chromium.desktop");
  if (chromium.isEmpty()) GTEST_SKIP() << "chromium is not installed";
  write(dir.filePath("config/mimeapps.list"), "[Default Applications]\ntext/html=chromium.desktop\n");
  qputenv("BROWSER", "chromium");
  BrowserLauncher launcher;
  QSignalSpy failed(&launcher, &BrowserLauncher::failed);
  ASSERT_TRUE(launcher.open(QUrl::fromLocalFile(page).toString()));
  ASSERT_TRUE(failed.wait(30000)) << "no failure reported";
  EXPECT_TRUE(failed[0][1].toString().startsWith("Chromium")) << failed[0][1].toString().toStdString();
  EXPECT_TRUE(failed[0][2].toString().contains("--no-sandbox")) << failed[0][2].toString().toStdString();
}

} // namespace
} // namespace framora
