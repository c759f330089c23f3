#pragma once
// Opens a web address or a file in the desktop's browser through xdg-open and notices a browser
// that fails to start: xdg-open exits with an error soon after (Chromium run as root without
// --no-sandbox, a browser that finds no display). A browser still running after the grace time,
// or one that handed the page to a running browser and ended well, counts as started; a failure
// after the grace time is not reported (it is no failure to start).
#include <QObject>
#include <QString>

namespace framora {

class BrowserLauncher : public QObject {
  Q_OBJECT
public:
  explicit BrowserLauncher(QObject* parent = nullptr);
  ~BrowserLauncher() override;

  // How long after the start an exit with an error counts as a browser that could not start.
  int graceMs = 10000;

  // Starts xdg-open with `url` (an address, or a file:// address). False when xdg-open is
  // missing or cannot be run.
  bool open(const QString& url);

  // The name xdg-open's choice for `url` gives itself (the Name of its desktop entry, e.g.
  // "Chromium"), else the first command of $BROWSER, else "xdg-open".
  static QString browserName(const QString& url);

signals:
  // The browser for `url` could not be started; `output` is the end of what it and xdg-open said.
  void failed(const QString& url, const QString& browser, const QString& output);
};

} // namespace framora
