#pragma once
// A private desktop portal for recording tests (tests/support/portal/portal_session.py): its own
// session bus, PipeWire and wireplumber, the real xdg-desktop-portal and either the test's
// ScreenCast backend with a PipeWire colour source, or a headless sway with
// xdg-desktop-portal-wlr. All of it ends with the object.
#include <QByteArray>
#include <QMap>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <csignal>
#include <cstdio>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace framora::test {

class PortalSession {
public:
  struct Options {
    bool sway = false;
    bool cancel = false;      // the backend answers SelectSources as cancelled
    int scale = 1;            // the monitor's pixels per logical pixel
    bool window = false;      // the stream is of a window
    QString sourceArgs = {};  // colour_source's options
  };

  // Empty when the portal is up, else why the test is skipped or fails ("error ..." is a failure).
  QString start(const Options& o) {
    QStringList needed = {QStringLiteral("dbus-daemon"), QStringLiteral("pipewire"), QStringLiteral("wireplumber"),
                          QStringLiteral("/usr/libexec/xdg-desktop-portal")};
    if (o.sway) needed += {QStringLiteral("sway"), QStringLiteral("/usr/libexec/xdg-desktop-portal-wlr")};
    for (const QString& tool : needed)
      if (QStandardPaths::findExecutable(tool).isEmpty() && access(tool.toLocal8Bit().constData(), X_OK) != 0)
        return tool + QStringLiteral(" is not installed (bash scripts/setup.sh --test)");
    if (!o.sway && runQuiet("/usr/bin/python3 -c 'import dbusmock'") != 0)
      return QStringLiteral("python3-dbusmock is not installed (bash scripts/setup.sh --test)");

    std::vector<std::string> args = {"/usr/bin/python3", FRAMORA_SOURCE_DIR "/tests/support/portal/portal_session.py"};
    if (o.sway) args.push_back("--sway");
    if (o.cancel) args.push_back("--cancel");
    if (o.window) args.push_back("--window");
    args.push_back("--scale=" + std::to_string(o.scale));
    args.push_back("--source-args=" + o.sourceArgs.toStdString());
    args.push_back(FRAMORA_COLOUR_SOURCE);
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) return QStringLiteral("error: no pipe");
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], 0);
      dup2(out[1], 1);
      for (int fd : {in[0], in[1], out[0], out[1]}) close(fd);
      std::vector<char*> argv;
      for (std::string& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    toSession_ = fdopen(in[1], "w");
    fromSession_ = fdopen(out[0], "r");
    for (QString line; !(line = readLine()).isNull();) {
      if (line == QLatin1String("ready")) return {};
      if (line.startsWith(QLatin1String("error"))) return line;
      const qsizetype eq = line.indexOf(u'=');
      if (eq > 0) env_.insert(line.left(eq), line.mid(eq + 1));
    }
    return QStringLiteral("error: the portal session ended before it was ready");
  }

  ~PortalSession() {
    if (toSession_) std::fclose(toSession_);  // the end of its input stops everything
    if (pid_ > 0) waitpid(pid_, nullptr, 0);
    if (fromSession_) std::fclose(fromSession_);
  }

  // DBUS_SESSION_BUS_ADDRESS, XDG_RUNTIME_DIR, XDG_CONFIG_HOME, WAYLAND_DISPLAY (sway), and
  // BACKEND_LOG: the test backend's calls, or xdg-desktop-portal-wlr's log.
  QString env(const QString& name) const { return env_.value(name); }

  // The colour source shows "RRGGBB" from its next frame; in sway mode: a swaymsg command.
  bool send(const QString& line) {
    if (!toSession_) return false;
    std::fprintf(toSession_, "%s\n", line.toUtf8().constData());
    std::fflush(toSession_);
    return readLine() == QLatin1String("done");
  }

private:
  static int runQuiet(const char* command) { return std::system((std::string(command) + " 2>/dev/null").c_str()); }
  QString readLine() {
    char buf[4096];
    if (!fromSession_ || !std::fgets(buf, sizeof buf, fromSession_)) return {};
    return QString::fromUtf8(buf).trimmed();
  }

  pid_t pid_ = -1;
  std::FILE* toSession_ = nullptr;
  std::FILE* fromSession_ = nullptr;
  QMap<QString, QString> env_;
};

} // namespace framora::test
