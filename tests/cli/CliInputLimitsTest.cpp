// framora-cli given inputs that are no files: it ends at once with an error naming the input,
// in bounded memory.
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace framora::test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;  // the sanitizer's shadow memory needs more address space than any cap
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

struct BoundedRun {
  int exit = -1;  // -1 when killed by a signal
  QString err;
};

// Runs framora-cli with its address space capped at 1 GiB (reading /dev/zero whole would pass
// that within seconds) and a 60 s alarm, so a fault ends the run instead of the machine.
BoundedRun RunBounded(const QString& folder, const std::vector<std::string>& args) {
  const QByteArray errPath = QFile::encodeName(QDir(folder).filePath(QStringLiteral("stderr.txt")));
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (!kSanitized) {
      const rlimit as{rlim_t{1} << 30, rlim_t{1} << 30};
      ::setrlimit(RLIMIT_AS, &as);
    }
    ::alarm(60);
    const int err = ::open(errPath.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(err, 2);
    std::vector<char*> argv{const_cast<char*>(FRAMORA_CLI)};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(FRAMORA_CLI, argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  BoundedRun r;
  r.exit = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  QFile e(QFile::decodeName(errPath));
  if (e.open(QIODevice::ReadOnly)) r.err = QString::fromUtf8(e.readAll());
  return r;
}

TEST(CliInputLimits, AnInputThatIsNoFileEndsAtOnceWithAnErrorNamingIt) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const std::string out = QFile::encodeName(dir.filePath(QStringLiteral("out.gif"))).toStdString();
  struct Case {
    std::vector<std::string> args;
    int exit;
    std::string input;  // named in the error
  };
  const std::string fifo = QFile::encodeName(dir.filePath(QStringLiteral("pipe"))).toStdString();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {{"info", "/dev/zero"}, 2, "/dev/zero"},
      {{"info", "--json", "/dev/zero"}, 2, "/dev/zero"},
      {{"build", "-o", out, "/dev/zero"}, 1, "/dev/zero"},
      {{"split", "/dev/zero", "-o", out + ".d"}, 2, "/dev/zero"},
      // A pipe without a writer would hold an open for reading forever.
      {{"info", fifo}, 2, fifo},
      {{"build", "--template", fifo, "-o", out}, 2, fifo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const BoundedRun r = RunBounded(dir.path(), c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QString::fromStdString(c.input))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("regular"))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
  }
}

// Files far larger than any real one, mostly holes: read no further than their headers say,
// in bounded memory and time.
TEST(CliInputLimits, HugeSparseFilesAreRefusedWithoutReadingThem) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  const auto sparse = [&](const QString& name, const QByteArray& head, qint64 size) {
    QFile f(dir.filePath(name));
    EXPECT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(head);
    EXPECT_TRUE(f.resize(size));
    return QFile::encodeName(f.fileName()).toStdString();
  };
  constexpr qint64 kBig = qint64{40} << 30;
  const std::string out = QFile::encodeName(dir.filePath(QStringLiteral("out.gif"))).toStdString();
  struct Case {
    std::vector<std::string> args;
    int exit;
    const char* says;
  };
  const Case cases[] = {
      {{"info", sparse("b.webp", QByteArray("RIFF\xf0\xff\xff\xffWEBP", 12), kBig)}, 2, "damaged WebP"},
      {{"info", sparse("b.png", QByteArray("\x89PNG\r\n\x1a\n", 8), kBig)}, 2, "damaged PNG"},
      {{"build", "--template", sparse("t.csv", "/tmp/\r\n", kBig), "-o", out}, 2, "more than"},
      {{"build", "--template", sparse("m.csv", "/tmp/\r\n", qint64{17} << 20), "-o", out}, 2, "more than"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args[c.args.size() - 1]);
    const BoundedRun r = RunBounded(dir.path(), c.args);
    EXPECT_EQ(r.exit, c.exit) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QLatin1String(c.says))) << r.err.toStdString();
    EXPECT_FALSE(QFile::exists(QString::fromStdString(out)));
  }
}

} // namespace
} // namespace framora::test
