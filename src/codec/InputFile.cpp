/*
 * Reads picture inputs from regular files and from streams under InputRules. OpenRegular opens the
 * file, checks it and reports its size. ReadInputFile then optionally hands the head to checkHead,
 * applies maxBytes and reads the file at its opened size. RandomAccessFile keeps the descriptor
 * for piecewise reads through ReadAt. ReadInputStream grows a buffer in 64 KiB chunks until the
 * stream ends or the bound is passed. File failures become CodecFileError naming the path, with
 * strerror text as the reason.
 */
#include "codec/InputFile.h"

#include "codec/Error.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <utility>

namespace framora {

namespace {


[[noreturn]] void Fail(ErrorCode code, const std::string& path, const std::string& reason, const InputRules& rules) {
  throw CodecFileError(code, path, reason);
}

// Closes the descriptor on every exit, including throws from Fail; -1 means nothing is owned.
struct Fd {
  int fd;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Reads up to n bytes at offset; fewer only at the end of the file.
std::size_t ReadAt(int fd, std::uint8_t* dst, std::size_t n, off_t offset) {
  // pread leaves the file position alone, so offsets need no seek. An interrupted call is retried.
  // Any other error returns size_t(-1) with errno still set for the caller's message. A return of
  // 0 means end of file and ends the loop with a short count.
  std::size_t done = 0;
  while (done < n) {
    const ssize_t r = ::pread(fd, dst + done, n - done, offset + static_cast<off_t>(done));
    if (r < 0) {
      if (errno == EINTR) continue;
      return static_cast<std::size_t>(-1);
    }
    if (r == 0) break;
    done += static_cast<std::size_t>(r);
  }
  return done;
}

// Opens a regular file for reading; its size through `size`.
int OpenRegular(const std::string& path, const InputRules& rules, std::uint64_t& size) {
  // Non-blocking, so that a pipe without a writer cannot hold the open.
  Fd file{::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK)};
  // strerror(errno) is taken right after the failing call, before anything can change errno.
  if (file.fd < 0) Fail(ErrorCode::FileOpen, path, std::strerror(errno), rules);
  struct stat st {};
  if (::fstat(file.fd, &st) != 0) Fail(ErrorCode::FileRead, path, std::strerror(errno), rules);
  // Directories, devices, pipes and sockets are refused here, after an open that O_NONBLOCK kept
  // from blocking.
  if (!S_ISREG(st.st_mode)) Fail(ErrorCode::NotRegularFile, path, {}, rules);
  size = static_cast<std::uint64_t>(st.st_size);
  // Taking the descriptor out of the guard hands it to the caller; on any earlier throw the guard
  // closes it.
  return std::exchange(file.fd, -1);
}

} // namespace

RandomAccessFile::RandomAccessFile(const std::string& path) : path_(path) {
  // The size recorded at open bounds every later read.
  fd_ = OpenRegular(path, InputRules{}, size_);
}

RandomAccessFile::~RandomAccessFile() { ::close(fd_); }

std::vector<std::uint8_t> RandomAccessFile::read(std::uint64_t offset, std::size_t n) const {
  // At or past the recorded size the result is empty; otherwise n is cut to what remains. For
  // example, offset 90 of a 100-byte file with n = 50 reads 10 bytes.
  if (offset >= size_) return {};
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min<std::uint64_t>(n, size_ - offset)));
  const std::size_t got = ReadAt(fd_, bytes.data(), bytes.size(), static_cast<off_t>(offset));
  if (got == static_cast<std::size_t>(-1)) throw CodecFileError(ErrorCode::FileRead, path_, std::strerror(errno));
  // A file that has shrunk since it was opened yields fewer bytes.
  bytes.resize(got);
  return bytes;
}

std::vector<std::uint8_t> ReadInputFile(const std::string& path, const InputRules& rules) {
  std::uint64_t fileSize = 0;
  Fd file{OpenRegular(path, rules, fileSize)};
  const std::size_t size = static_cast<std::size_t>(fileSize);

  // The head is checked before the size bound, so a large file of the wrong kind gets the reader's
  // own error rather than FileTooLarge. A file shorter than headBytes skips the check.
  if (rules.checkHead && rules.headBytes > 0 && size >= rules.headBytes) {
    std::vector<std::uint8_t> head(rules.headBytes);
    const std::size_t got = ReadAt(file.fd, head.data(), head.size(), 0);
    if (got == static_cast<std::size_t>(-1)) Fail(ErrorCode::FileRead, path, std::strerror(errno), rules);
    // A short read skips the check rather than passing on a partial head.
    if (got == head.size()) rules.checkHead(head.data(), head.size());
  }
  if (size > rules.maxBytes) Fail(ErrorCode::FileTooLarge, path, {}, rules);

  // A file that grows meanwhile is read to the size it had; one that shrinks, to its end.
  std::vector<std::uint8_t> bytes(size);
  const std::size_t got = ReadAt(file.fd, bytes.data(), size, 0);
  if (got == static_cast<std::size_t>(-1)) Fail(ErrorCode::FileRead, path, std::strerror(errno), rules);
  bytes.resize(got);
  return bytes;
}

std::vector<std::uint8_t> ReadInputStream(std::istream& in, const InputRules& rules) {
  std::vector<std::uint8_t> bytes;
  // Grows the buffer by n, reads into the new space, then shrinks it to what arrived. Returns true
  // only when all n bytes came, so false means end of stream or a failure.
  auto readMore = [&](std::size_t n) {
    const std::size_t base = bytes.size();
    bytes.resize(base + n);
    in.read(reinterpret_cast<char*>(bytes.data() + base), static_cast<std::streamsize>(n));
    bytes.resize(base + static_cast<std::size_t>(in.gcount()));
    return static_cast<std::size_t>(in.gcount()) == n;
  };
  if (rules.checkHead && rules.headBytes > 0) {
    // A stream shorter than the head is returned whole and unchecked.
    if (!readMore(rules.headBytes)) return bytes;
    rules.checkHead(bytes.data(), bytes.size());
  }
  constexpr std::size_t kChunk = 1 << 16;
  // Reading stops once more than maxBytes is held, so at most one chunk past the bound is
  // buffered. With maxBytes 100000, two chunks give 131072 bytes and then DataTooLarge.
  while (readMore(kChunk)) {
    if (bytes.size() > rules.maxBytes) break;
  }
  if (bytes.size() > rules.maxBytes)
    throw CodecError(ErrorCode::DataTooLarge, {std::to_string(rules.maxBytes)});
  return bytes;
}

} // namespace framora
