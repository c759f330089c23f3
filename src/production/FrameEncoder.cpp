#include "production/FrameEncoder.h"

#include "production/FFmpegEncoders.h"

#include <QFileInfo>

namespace framora {

namespace {

struct Entry {
  const char* extension;
  std::unique_ptr<FrameEncoder> (*make)();
};

// One line per format and extension.
const Entry kEncoders[] = {
    {"webp", [] { return MakeFFmpegEncoder(WebPFormat()); }},
    {"apng", [] { return MakeFFmpegEncoder(ApngFormat("apng")); }},
    {"png", [] { return MakeFFmpegEncoder(ApngFormat("png")); }},
    {"mp4", [] { return MakeFFmpegEncoder(Mp4Format()); }},
    {"webm", [] { return MakeFFmpegEncoder(WebMFormat()); }},
};

} // namespace

std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  for (const Entry& e : kEncoders)
    if (e.extension && extension == QLatin1String(e.extension)) return e.make();
  return nullptr;
}

} // namespace framora
