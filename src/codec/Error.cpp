/*
 * Turns an ErrorCode into its enumerator's name and builds the what() text of a CodecError from
 * that name and its details. to_string backs both logs and Diagnostic, and the CodecError
 * constructor hands Diagnostic's text to std::runtime_error while keeping the code and details
 * apart for callers that word the problem themselves.
 */
#include "codec/Error.h"

namespace framora {

const char* to_string(ErrorCode code) {
  using E = ErrorCode;
  switch (code) {
// Each FRAMORA_CODE(name) expands to a case that returns the name as a string literal, so the list
// must name every enumerator to cover them all.
#define FRAMORA_CODE(name) \
  case E::name: return #name;
  FRAMORA_CODE(EmptyImage) FRAMORA_CODE(ColorNotInMap) FRAMORA_CODE(ColorMapOverflow) FRAMORA_CODE(BadImageSize)
  FRAMORA_CODE(BadPixelCoordinates) FRAMORA_CODE(ImageEmpty) FRAMORA_CODE(UnsupportedObject) FRAMORA_CODE(BadColorIndex)
  FRAMORA_CODE(ColorIndexExtended) FRAMORA_CODE(MultipleGraphicControl) FRAMORA_CODE(ImageExceedsScreen)
  FRAMORA_CODE(BadBitmap) FRAMORA_CODE(FrameTooLarge) FRAMORA_CODE(FramesTooLarge) FRAMORA_CODE(WriteFailed)
  FRAMORA_CODE(BadSignature) FRAMORA_CODE(PrematureEnd) FRAMORA_CODE(UnknownExtension) FRAMORA_CODE(BadData)
  FRAMORA_CODE(AppBlockSize) FRAMORA_CODE(UnknownBlockType) FRAMORA_CODE(BadTrailer) FRAMORA_CODE(NoColorTable)
  FRAMORA_CODE(TooLarge) FRAMORA_CODE(UnknownVersion) FRAMORA_CODE(FrameTooLargeToDecode)
  FRAMORA_CODE(UnknownFileExtension) FRAMORA_CODE(UnrecognizedFormat) FRAMORA_CODE(DamagedFile)
  FRAMORA_CODE(NoMetafileDecoder) FRAMORA_CODE(InvalidPng) FRAMORA_CODE(InvalidJpeg) FRAMORA_CODE(InvalidTiff)
  FRAMORA_CODE(InvalidIcon) FRAMORA_CODE(InvalidAnimatedCursor) FRAMORA_CODE(InvalidPictureSize)
  FRAMORA_CODE(OutOfMemory) FRAMORA_CODE(DataTooLarge) FRAMORA_CODE(BmpTooLargeToWrite) FRAMORA_CODE(FileOpen)
  FRAMORA_CODE(FileRead) FRAMORA_CODE(FileCreate) FRAMORA_CODE(FileWrite) FRAMORA_CODE(NotRegularFile)
  FRAMORA_CODE(FileTooLarge) FRAMORA_CODE(InvalidArgument) FRAMORA_CODE(EncoderMissing) FRAMORA_CODE(EncoderFailed)
#undef FRAMORA_CODE
  }
  // Reached only for a value that matches none of the cases, such as an integer cast to ErrorCode.
  return "Unknown";
}

namespace {
// Empty details are skipped, and the separator turns into a comma only after the first detail that
// is kept: PrematureEnd with {"", "12", "x"} gives "PrematureEnd: 12, x", and with no details just
// "PrematureEnd".
std::string Diagnostic(ErrorCode code, const std::vector<std::string>& details) {
  std::string text = to_string(code);
  const char* separator = ": ";
  for (const std::string& d : details) {
    if (d.empty()) continue;
    text += separator + d;
    separator = ", ";
  }
  return text;
}
} // namespace

// The base class is built before details_, so Diagnostic still reads the details before they are
// moved into the member.
CodecError::CodecError(ErrorCode code, std::vector<std::string> details)
    : std::runtime_error(Diagnostic(code, details)), code_(code), details_(std::move(details)) {}

} // namespace framora
