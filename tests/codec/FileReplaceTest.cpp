// Replacing a file: what may not be written stays as it is, links are written through, and
// no temporary file outlives a failed or killed write.
#include "codec/Error.h"
#include "codec/FileReplace.h"

#include "GifCheck.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

namespace framora::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::string Content(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

void Put(const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; }

std::vector<std::string> Names(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  // Names are sorted so that comparisons do not depend on directory iteration order.
  std::sort(names.begin(), names.end());
  return names;
}

// Runs `body` in a child process and gives its wait status; the child's exit code is what
// body returns.
int InChild(const std::function<int()>& body) {
  const pid_t pid = ::fork();
  // _exit skips the atexit handlers and stdio flushing the child inherited from the test process.
  if (pid == 0) ::_exit(body());
  int status = 0;
  ::waitpid(pid, &status, 0);
  return status;
}

// Distinct exit codes let the parent tell the child's outcomes apart.
constexpr int kRefused = 10, kWritten = 11, kOtherError = 12, kCannotDropRoot = 77;

int TryWrite(const std::string& path, const std::string& bytes) {
  try {
    WriteFileReplacing(path, Bytes(bytes));
    return kWritten;
  } catch (const CodecFileError& e) {
    // The write counts as refused only with the FileWrite code and the target path in the message;
    // any other failure is kOtherError.
    return e.code() == ErrorCode::FileWrite && std::string(e.what()).find(path) != std::string::npos
               ? kRefused
               : kOtherError;
  } catch (...) {
    return kOtherError;
  }
}

// The folder would allow the rename; the file's own permission must still be asked.
TEST(FileReplace, AFileTheUserMayNotWriteIsRefusedAndStays) {
  TempDir dir;
  // The folder is made world-writable, so a rename into it would succeed and only the file's own
  // mode can refuse the write.
  fs::permissions(dir.Path(), fs::perms::all);  // world-writable, as a shared folder may be
  const fs::path target = dir.Path() / "out.gif";
  Put(target, "old");
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);

  const int status = InChild([&] {
    // As root, the child drops to user and group 65534: it clears supplementary groups first and
    // sets the gid before the uid, because after setuid it could no longer change its group.
    if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(65534) != 0 || ::setuid(65534) != 0))
      return kCannotDropRoot;
    return TryWrite(target.string(), "new");
  });
  ASSERT_TRUE(WIFEXITED(status));
  // A child that could not give up root cannot show the refusal, so the test is skipped.
  if (WEXITSTATUS(status) == kCannotDropRoot) GTEST_SKIP() << "cannot switch to the unprivileged user 65534";
  EXPECT_EQ(WEXITSTATUS(status), kRefused);
  EXPECT_EQ(Content(target), "old");
  // Only the target remains, so the refused write left no temporary file behind.
  EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.gif"});

  if (::geteuid() == 0) {  // root may, and the file keeps its mode
    EXPECT_EQ(TryWrite(target.string(), "new"), kWritten);
    EXPECT_EQ(Content(target), "new");
    // Root's replacement must keep the file's read-only mode.
    EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  }
}

TEST(FileReplace, ATargetThatIsNoRegularFileIsRefusedAndStays) {
  TempDir dir;
  const fs::path fifo = dir.Path() / "pipe.gif", folder = dir.Path() / "folder.gif";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
  fs::create_directory(folder);
  // Both the FIFO and the directory must be refused with NotRegularFile, and the error must carry
  // the path as given.
  for (const fs::path& p : {fifo, folder}) {
    SCOPED_TRACE(p.string());
    try {
      WriteFileReplacing(p.string(), Bytes("new"));
      ADD_FAILURE() << "replaced";
    } catch (const CodecFileError& e) {
      EXPECT_EQ(e.code(), ErrorCode::NotRegularFile);
      EXPECT_EQ(e.path(), p.string());
    }
  }
  EXPECT_TRUE(fs::is_fifo(fifo));
  EXPECT_TRUE(fs::is_directory(folder));
  // Both targets still exist with their kind, and nothing else was created beside them.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"folder.gif", "pipe.gif"}));
}

TEST(FileReplace, ASymbolicLinkIsWrittenThroughToItsTarget) {
  TempDir dir;
  fs::create_directory(dir.Path() / "real");
  const fs::path real = dir.Path() / "real" / "clip.gif";
  Put(real, "old");
  fs::permissions(real, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink("real/clip.gif", dir.Path() / "relative.gif");
  fs::create_symlink(dir.Path() / "relative.gif", dir.Path() / "chain.gif");
  // The cases are a relative link, a chain whose first link is absolute, and a dangling link whose
  // target is written as a new file.
  fs::create_symlink("real/new.gif", dir.Path() / "dangling.gif");
  struct Case { const char* link; fs::path target; };
  const Case cases[] = {{"relative.gif", real}, {"chain.gif", real}, {"dangling.gif", dir.Path() / "real" / "new.gif"}};
  int round = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.link);
    const std::string text = "new " + std::to_string(round++);
    WriteFileReplacing((dir.Path() / c.link).string(), Bytes(text));
    EXPECT_EQ(Content(c.target), text);
  }
  for (const char* link : {"relative.gif", "chain.gif", "dangling.gif"}) EXPECT_TRUE(fs::is_symlink(dir.Path() / link));
  // Writing through the links keeps the real file's mode.
  EXPECT_EQ(fs::status(real).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  // Only the two targets exist in real, with no leftover temporary file.
  EXPECT_EQ(Names(dir.Path() / "real"), (std::vector<std::string>{"clip.gif", "new.gif"}));
}

TEST(FileReplace, FrameFilesReplaceALinkAtTheirNameAndLeaveItsTargetAlone) {
  TempDir dir;
  fs::create_directory(dir.Path() / "frames");
  const fs::path victim = dir.Path() / "victim.txt";
  Put(victim, "precious");
  fs::create_symlink("../victim.txt", dir.Path() / "frames" / "img0.bmp");
  fs::create_symlink("../absent.txt", dir.Path() / "frames" / "img1.bmp");
  for (const char* name : {"img0.bmp", "img1.bmp"}) {
    SCOPED_TRACE(name);
    const fs::path frame = dir.Path() / "frames" / name;
    // With AtLink::ReplaceLink the link at the name itself is replaced by a regular file and its
    // target is not touched.
    WriteFileReplacing(frame.string(), Bytes(name), AtLink::ReplaceLink);
    EXPECT_FALSE(fs::is_symlink(frame));
    EXPECT_EQ(Content(frame), name);
  }
  EXPECT_EQ(Content(victim), "precious");
  // The dangling link's target absent.txt is never created.
  EXPECT_EQ(Names(dir.Path()), (std::vector<std::string>{"frames", "victim.txt"}));
  EXPECT_EQ(Names(dir.Path() / "frames"), (std::vector<std::string>{"img0.bmp", "img1.bmp"}));
}

// A file-size limit makes the write fail halfway (EFBIG), or, with its signal left at its
// default, kills the process halfway through writing.
TEST(FileReplace, NoTemporaryFileOutlivesAFailedOrKilledWrite) {
  TempDir dir;
  const fs::path target = dir.Path() / "out.gif";
  Put(target, "old");
  // 64 KiB against a 1024-byte file-size limit, so the write cannot complete.
  const std::string big(1 << 16, 'x');
  for (const bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed" : "failed");
    const int status = InChild([&] {
      ::signal(SIGXFSZ, killed ? SIG_DFL : SIG_IGN);
      const rlimit limit{1024, 1024};
      ::setrlimit(RLIMIT_FSIZE, &limit);
      try {
        WriteFileReplacing(target.string(), Bytes(big));
      } catch (const CodecFileError& e) {
        return e.code() == ErrorCode::FileWrite ? kRefused : kOtherError;
      }
      return kWritten;
    });
    if (killed) {
      EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    } else {
      ASSERT_TRUE(WIFEXITED(status));
      EXPECT_EQ(WEXITSTATUS(status), kRefused);
    }
    EXPECT_EQ(Content(target), "old");
    // Where the folder offers no unnamed files, the next write of the target clears the leftover.
    const int probe = ::open(dir.Path().c_str(), O_TMPFILE | O_WRONLY, 0600);
    if (probe >= 0) ::close(probe);
    else WriteFileReplacing((dir.Path() / "out.gif").string(), Bytes("old"));
    EXPECT_EQ(Names(dir.Path()), std::vector<std::string>{"out.gif"});
  }
}

// Named temporary files of processes that no longer run are removed with the next write of
// their target; those of running processes and of other targets stay.
TEST(FileReplace, StaleTemporaryFilesOfTheTargetAreRemoved) {
  TempDir dir;
  const pid_t gone = ::fork();
  if (gone == 0) ::_exit(0);
  ::waitpid(gone, nullptr, 0);
  // The test process's parent is certain to be running, so its pid marks live temporary files.
  const std::string dead = std::to_string(gone), alive = std::to_string(::getppid());
  const std::vector<std::string> stale = {"out.gif.tmp-" + dead + "-0", "out.gif.tmp-" + dead + "-17"};
  const std::vector<std::string> kept = {"out.gif.tmp-" + alive + "-0", "other.gif.tmp-" + dead + "-0",
                                         "out.gif.tmp-" + dead + "-x", "out.gif.tmp-" + dead};
  for (const auto& n : stale) Put(dir.Path() / n, "partial");
  for (const auto& n : kept) Put(dir.Path() / n, "partial");
  WriteFileReplacing((dir.Path() / "out.gif").string(), Bytes("new"));
  std::vector<std::string> expect = kept;
  expect.push_back("out.gif");
  std::sort(expect.begin(), expect.end());
  EXPECT_EQ(Names(dir.Path()), expect);
}

} // namespace
} // namespace framora::test
