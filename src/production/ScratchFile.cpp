/*
 * Backs ScratchFile with a raw file descriptor: an unnamed O_TMPFILE file where the platform
 * allows it, else a QTemporaryFile whose handle is used directly. Each Append, Write and Read loop
 * calls POSIX write, pwrite or pread until every byte has moved. They retry after EINTR and throw
 * CodecFileError on any other failure.
 */
#include "production/ScratchFile.h"

#include "codec/Error.h"
#include "platform/Paths.h"

#include <QFile>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace framora {

ScratchFile::ScratchFile(const QString& suffix) {
#ifdef O_TMPFILE
  // The file has no directory entry, so /proc/self/fd/N is the only name that reaches it; if the
  // call fails, the named file is tried instead.
  fd_ = ::open(QFile::encodeName(temporaryFolder()).constData(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd_ >= 0) {
    name_ = "/proc/self/fd/" + std::to_string(fd_);
    return;
  }
#endif
  named_ = std::make_unique<QTemporaryFile>(temporaryFolder() + QStringLiteral("/export-XXXXXX.") + suffix);
  if (!named_->open())
    throw CodecFileError(ErrorCode::FileCreate, named_->fileTemplate().toStdString(),
                         named_->errorString().toStdString());
  fd_ = named_->handle();
  name_ = QFile::encodeName(named_->fileName()).toStdString();
}

ScratchFile::~ScratchFile() {
  // QTemporaryFile owns its handle and closes it itself, so only the unnamed descriptor is closed
  // here.
  if (!named_) ::close(fd_);
}

void ScratchFile::Failed() const {
  throw CodecFileError(ErrorCode::FileWrite, QFile::encodeName(temporaryFolder()).toStdString(), std::strerror(errno));
}

void ScratchFile::Append(const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd_, data, size);
    if (n < 0 && errno == EINTR) continue;
    // A return of 0 also counts as failure, so the loop cannot spin without progress.
    if (n <= 0) Failed();
    data += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ScratchFile::Write(const std::uint8_t* data, std::size_t size, off_t at) {
  while (size > 0) {
    const ssize_t n = ::pwrite(fd_, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) Failed();
    data += n;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ScratchFile::Read(std::uint8_t* data, std::size_t size, off_t at) const {
  while (size > 0) {
    const ssize_t n = ::pread(fd_, data, size, at);
    if (n < 0 && errno == EINTR) continue;
    // For a read, 0 means the range runs past the end of the file, which is a failure here.
    if (n <= 0) Failed();
    data += n;
    at += n;
    size -= static_cast<std::size_t>(n);
  }
}

void ScratchFile::Truncate() {
  // The seek is needed because Append uses write(), which goes on from the current offset; pwrite
  // and pread do not move it.
  if (::ftruncate(fd_, 0) != 0 || ::lseek(fd_, 0, SEEK_SET) != 0) Failed();
}

} // namespace framora
