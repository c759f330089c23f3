#pragma once
// A private X server for recording tests: Xvfb on a display number it picks itself
// (-displayfd), ended with the object; and a painter that fills the root window with solid
// colours at known times through xsetroot.
#include <QByteArray>
#include <QList>
#include <QStandardPaths>
#include <QString>
#include <QStringList>

#include <chrono>
#include <csignal>
#include <functional>
#include <cstdio>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace framora::test {

// Runs a program with arguments and waits; its exit code, or -1 when it could not start.
inline int runProgram(const QStringList& args) {
  std::vector<std::string> held;
  for (const QString& a : args) held.push_back(a.toStdString());
  std::vector<char*> argv;
  for (std::string& s : held) argv.push_back(s.data());
  argv.push_back(nullptr);
  pid_t pid = 0;
  if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

class Xvfb {
public:
  // Empty when the server runs, else why the test is skipped.
  QString start(int width = 640, int height = 480) {
    if (QStandardPaths::findExecutable(QStringLiteral("Xvfb")).isEmpty()) return QStringLiteral("Xvfb is not installed");
    if (QStandardPaths::findExecutable(QStringLiteral("xsetroot")).isEmpty())
      return QStringLiteral("xsetroot (x11-xserver-utils) is not installed");
    int fds[2];
    if (pipe(fds) != 0) return QStringLiteral("no pipe");
    const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
    pid_ = fork();
    if (pid_ == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      std::freopen("/dev/null", "w", stderr);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp", "-noreset",
             static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    char buf[32] = {};
    ssize_t n = 0, got = 0;
    // The server writes its display number once it accepts connections.
    while (got < ssize_t(sizeof buf) - 1 && (n = read(fds[0], buf + got, sizeof buf - 1 - got)) > 0) {
      got += n;
      if (buf[got - 1] == '\n') break;
    }
    close(fds[0]);
    if (got <= 0) return QStringLiteral("Xvfb did not start");
    display_ = QStringLiteral(":") + QString::fromLatin1(buf).trimmed();
    return {};
  }
  ~Xvfb() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  QString display() const { return display_; }

  // Fills the root window with a colour ("red", "#00ff00").
  bool paint(const QString& colour) const {
    return runProgram({QStringLiteral("xsetroot"), QStringLiteral("-display"), display_, QStringLiteral("-solid"),
                       colour}) == 0;
  }

private:
  pid_t pid_ = -1;
  QString display_;
};

// Paints the colours one after another, each for `step`, on its own thread, and notes when each
// was on the screen (xsetroot returned), since a loaded machine may start one late.
class ColourSequence {
public:
  using Clock = std::chrono::steady_clock;
  ColourSequence(const Xvfb& x, QStringList colours, std::chrono::milliseconds step)
      : ColourSequence([&x](const QString& c) { x.paint(c); }, std::move(colours), step) {}
  // `paint` shows a colour ("#rrggbb") and returns once it is on the screen.
  ColourSequence(std::function<void(const QString&)> paint, QStringList colours, std::chrono::milliseconds step)
      : thread_([this, paint, colours, step] {
          auto next = Clock::now();
          for (const QString& c : colours) {
            paint(c);
            shown_.push_back(Clock::now());
            next += step;
            std::this_thread::sleep_until(next);
          }
          shown_.push_back(Clock::now());
        }) {}
  ~ColourSequence() { wait(); }
  void wait() {
    if (thread_.joinable()) thread_.join();
  }
  // After wait(): how long colour k was on the screen, in ms.
  double shownMs(int k) const { return std::chrono::duration<double, std::milli>(shown_[k + 1] - shown_[k]).count(); }

private:
  std::vector<Clock::time_point> shown_;
  std::thread thread_;
};

} // namespace framora::test
