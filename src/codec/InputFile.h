#pragma once
// Reading an input whole, but only a regular file, only after its first bytes look right to
// its reader, and only up to a size that reader could use: a device, a pipe or a huge file
// that is no picture costs nothing.
#include "codec/Error.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <istream>
#include <limits>
#include <string>
#include <vector>

namespace framora {

struct InputRules {
  // A larger input is refused before it is read.
  std::size_t maxBytes = std::numeric_limits<std::size_t>::max();
  // Given the first headBytes bytes before the rest is read (not called for a shorter input,
  // which the reader then sees whole); throws the reader's own error when they cannot start
  // its kind of file.
  std::size_t headBytes = 0;
  std::function<void(const std::uint8_t* head, std::size_t size)> checkHead;
};

// CodecFileError (FileOpen, FileRead, NotRegularFile, FileTooLarge) naming the file; what checkHead throws.
std::vector<std::uint8_t> ReadInputFile(const std::string& path, const InputRules& rules);
// A regular file opened for reads at any offset, for readers that need only some of its bytes.
class RandomAccessFile {
public:
  // CodecFileError (FileOpen, FileRead, NotRegularFile) naming the file.
  explicit RandomAccessFile(const std::string& path);
  ~RandomAccessFile();
  RandomAccessFile(const RandomAccessFile&) = delete;
  RandomAccessFile& operator=(const RandomAccessFile&) = delete;
  std::uint64_t size() const { return size_; }
  // Up to n bytes at offset; fewer only at the end of the file. CodecFileError (FileRead).
  std::vector<std::uint8_t> read(std::uint64_t offset, std::size_t n) const;

private:
  std::string path_;
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

// The rest of a stream, with the same head check and size bound (DataTooLarge when larger).
std::vector<std::uint8_t> ReadInputStream(std::istream& in, const InputRules& rules);

} // namespace framora
