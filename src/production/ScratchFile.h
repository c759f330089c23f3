#pragma once
// A scratch file in the temporary folder for what an encoder must keep but need not hold in
// memory: an unnamed one (O_TMPFILE), which vanishes with the process however it ends, or where
// the file system has none, a named temporary file removed when closed.
#include <QString>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <sys/types.h>

class QTemporaryFile;

namespace framora {

class ScratchFile {
public:
  // `suffix`: the named file's extension, without the dot. Throws CodecFileError.
  explicit ScratchFile(const QString& suffix);
  ~ScratchFile();
  ScratchFile(const ScratchFile&) = delete;
  ScratchFile& operator=(const ScratchFile&) = delete;

  int fd() const { return fd_; }
  // A name that opens it (/proc/self/fd/N for an unnamed one), for libraries that want one.
  const std::string& name() const { return name_; }
  // At the end / at offset `at`; throw CodecFileError (FileWrite, naming the folder) on failure.
  void Append(const std::uint8_t* data, std::size_t size);
  void Write(const std::uint8_t* data, std::size_t size, off_t at);  // over what is there
  void Read(std::uint8_t* data, std::size_t size, off_t at) const;
  void Truncate();  // to no bytes; the next Append writes at the start

private:
  [[noreturn]] void Failed() const;

  int fd_ = -1;
  std::string name_;
  std::unique_ptr<QTemporaryFile> named_;
};

} // namespace framora
