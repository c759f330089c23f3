#pragma once
// Problems found by the codec: one error type, CodecError, with a code. A code's text comes in
// English (to_string) and, where the reader or writer that finds it speaks German, in German;
// what() is the text in the language of the part that raised it (the model and the writer
// German, the preview image and the picture loader English). Errors are thrown; warnings go to
// an optional callback with a severity and are otherwise dropped.
#include <functional>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace framora {

enum class Severity { gsInfo, gsWarning, gsError };
inline constexpr Severity gsInfo = Severity::gsInfo;
inline constexpr Severity gsWarning = Severity::gsWarning;
inline constexpr Severity gsError = Severity::gsError;

enum class Language { German, English };

enum class ErrorCode {
  // The GIF model and its writer.
  EmptyImage, ColorNotInMap, ColorMapOverflow, BadImageSize, BadPixelCoordinates, ImageEmpty,
  UnsupportedObject, BadColorIndex, ColorIndexExtended, MultipleGraphicControl, ImageExceedsScreen,
  BadBitmap, FrameTooLarge, FramesTooLarge, WriteFailed,
  // The GIF readers.
  BadSignature, PrematureEnd, UnknownExtension, BadData, AppBlockSize, UnknownBlockType, BadTrailer,
  NoColorTable, TooLarge, UnknownVersion, UnrecognizedExtension, StreamRead, FrameTooLargeToDecode,
  // The picture loader and its decoders.
  UnknownFileExtension, UnrecognizedFormat, NoMetafileDecoder, InvalidPng, InvalidJpeg, InvalidTiff,
  InvalidIcon, InvalidAnimatedCursor, InvalidPictureSize, OutOfMemory, DataTooLarge, BmpTooLargeToWrite,
  // Files.
  FileOpen, FileRead, FileCreate, FileWrite, NotRegularFile, FileTooLarge,
  // A call the codec cannot carry out as asked (a size, depth or index out of range).
  InvalidArgument,
  // The FFmpeg-based encoders: an encoder or muxer this FFmpeg lacks, and one that fails.
  EncoderMissing, EncoderFailed,
};

// The English text of the code; "%1", "%2" ... stand where its details go.
const char* to_string(ErrorCode code);

// A detail of a message (a number, a name, a reason), in both languages when it has words.
struct Detail {
  Detail(std::string both) : german(both), english(std::move(both)) {}
  Detail(const char* both) : Detail(std::string(both)) {}
  Detail(std::string de, std::string en) : german(std::move(de)), english(std::move(en)) {}
  std::string german, english;
};

// The message of a code with its details: each "%n" replaced by detail n; a text without
// placeholders gets its first detail after ": ". German where the code has a German text.
std::string MessageText(ErrorCode code, const std::vector<Detail>& details, Language language);

class CodecError : public std::runtime_error {
public:
  explicit CodecError(ErrorCode code, std::vector<Detail> details = {}, Language language = Language::German)
      : std::runtime_error(MessageText(code, details, language)), code_(code), details_(std::move(details)) {}
  CodecError(ErrorCode code, Language language) : CodecError(code, {}, language) {}
  ErrorCode code() const { return code_; }
  // The message in the given language (what() is the one in the raiser's language).
  std::string text(Language language) const { return MessageText(code_, details_, language); }

private:
  ErrorCode code_;
  std::vector<Detail> details_;
};

// A file the codec could not read or write: one of the File* codes (and TooLarge for a file
// larger than any picture its reader accepts), naming the file and followed by the system's reason.
class CodecFileError : public CodecError {
public:
  CodecFileError(ErrorCode code, std::string path, std::string reason, Language language = Language::German)
      : CodecError(code, {Detail(path), Detail(reason.empty() ? std::string() : ' ' + reason)}, language),
        path_(std::move(path)), reason_(std::move(reason)) {}
  const std::string& path() const { return path_; }
  // The system's error text (strerror), empty when the codec itself refused the file.
  const std::string& reason() const { return reason_; }

private:
  std::string path_;
  std::string reason_;
};

// The element at index; InvalidArgument naming what for an index outside the container.
template <class Container> decltype(auto) CheckedAt(Container& items, long long index, const char* what) {
  if (index < 0 || static_cast<unsigned long long>(index) >= items.size())
    throw CodecError(ErrorCode::InvalidArgument, {what});
  return items[static_cast<std::size_t>(index)];
}

using WarningCallback = std::function<void(Severity, const std::string&)>;

} // namespace framora
