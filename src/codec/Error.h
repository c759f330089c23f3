#pragma once
// Problems found by the codec: one error type, CodecError, with a code, its details (numbers,
// names, a decoder library's own reason) and the part of the codec whose problem it is. The codec
// holds no sentences: the words for a code, in German and English, are in one table above it
// (messages/CodecMessages). Errors are thrown; warnings go to an optional callback with a
// severity and are otherwise dropped.
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace framora {

enum class Severity { gsInfo, gsWarning, gsError };
inline constexpr Severity gsInfo = Severity::gsInfo;
inline constexpr Severity gsWarning = Severity::gsWarning;
inline constexpr Severity gsError = Severity::gsError;

enum class ErrorCode {
  // The GIF model and its writer.
  EmptyImage, ColorNotInMap, ColorMapOverflow, BadImageSize, BadPixelCoordinates, ImageEmpty,
  UnsupportedObject, BadColorIndex, ColorIndexExtended, MultipleGraphicControl, ImageExceedsScreen,
  BadBitmap, FrameTooLarge, FramesTooLarge, WriteFailed,
  // The GIF readers.
  BadSignature, PrematureEnd, UnknownExtension, BadData, AppBlockSize, UnknownBlockType, BadTrailer,
  NoColorTable, TooLarge, UnknownVersion, FrameTooLargeToDecode,
  // The picture loader and its decoders.
  UnknownFileExtension, UnrecognizedFormat, DamagedFile, NoMetafileDecoder, InvalidPng, InvalidJpeg,
  InvalidTiff, InvalidIcon, InvalidAnimatedCursor, InvalidPictureSize, OutOfMemory, DataTooLarge,
  BmpTooLargeToWrite,
  // Files.
  FileOpen, FileRead, FileCreate, FileWrite, NotRegularFile, FileTooLarge,
  // A call the codec cannot carry out as asked (a size, depth or index out of range).
  InvalidArgument,
  // The FFmpeg-based encoders: an encoder or muxer this FFmpeg lacks, and one that fails.
  EncoderMissing, EncoderFailed,
};

// The part of the codec a problem belongs to; its words depend on it (the preview reader words
// the end of the data and an unknown extension its own way, and each part has its language).
// A problem is the model's until the picture loader or the preview image passes it on as theirs.
enum class ErrorOrigin { Model, PictureLoader, Preview };

// The code's name as written in the enum ("PrematureEnd"), for logs and what().
const char* to_string(ErrorCode code);

class CodecError : public std::runtime_error {
public:
  explicit CodecError(ErrorCode code, std::vector<std::string> details = {});
  ErrorCode code() const { return code_; }
  // Numbers, names or a library's reason, in the order the code's text places them (%1, %2 ...).
  const std::vector<std::string>& details() const { return details_; }
  ErrorOrigin origin() const { return origin_; }
  // Called by a part that passes on what it calls as its own problem.
  void setOrigin(ErrorOrigin origin) { origin_ = origin; }

private:
  ErrorCode code_;
  std::vector<std::string> details_;
  ErrorOrigin origin_ = ErrorOrigin::Model;
};

// A file the codec could not read or write: one of the File* codes (and TooLarge for a file
// larger than any picture its reader accepts), naming the file and followed by the system's reason.
class CodecFileError : public CodecError {
public:
  CodecFileError(ErrorCode code, std::string path, std::string reason)
      : CodecError(code, {path, reason}), path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }
  // The system's error text (strerror), empty when the codec itself refused the file.
  const std::string& reason() const { return reason_; }

private:
  std::string path_;
  std::string reason_;
};

// Runs load and passes any CodecError it throws on as a problem of origin.
template <class Load> decltype(auto) AsOrigin(ErrorOrigin origin, Load&& load) {
  try {
    return load();
  } catch (CodecError& e) {
    e.setOrigin(origin);
    throw;
  }
}

// The element at index; InvalidArgument naming what for an index outside the container.
template <class Container> decltype(auto) CheckedAt(Container& items, long long index, const char* what) {
  if (index < 0 || static_cast<unsigned long long>(index) >= items.size())
    throw CodecError(ErrorCode::InvalidArgument, {what});
  return items[static_cast<std::size_t>(index)];
}

using WarningCallback = std::function<void(Severity, const CodecError&)>;

} // namespace framora
