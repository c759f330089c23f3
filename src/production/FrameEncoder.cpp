#include "production/FrameEncoder.h"

#include "production/FFmpegEncoders.h"
#include "platform/FileFilter.h"

#include <QFileInfo>

namespace framora {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {{"gif"}, {}, true, false, false, 20, 50000, nullptr},
      {{"webp"}, "WebP animation", false, true, true, 1, 50000, [](const QString&) { return MakeFFmpegEncoder(WebPFormat()); }},
      {{"apng", "png"}, "APNG animation", false, false, false, 1, 50000,
       [](const QString& e) { return MakeFFmpegEncoder(ApngFormat(e == QLatin1String("png") ? "png" : "apng")); }},
      {{"mp4"}, "MP4 video", false, true, false, 1, 50000, [](const QString&) { return MakeFFmpegEncoder(Mp4Format()); }},
      {{"webm"}, "WebM video", false, true, false, 1, 50000, [](const QString&) { return MakeFFmpegEncoder(WebMFormat()); }},
  };
  return formats;
}

const OutputFormat* OutputFormatFor(const QString& fileName) {
  const QString extension = QFileInfo(fileName).suffix().toLower();
  for (const OutputFormat& f : OutputFormats())
    if (f.extensions.contains(extension)) return &f;
  return nullptr;
}

std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName) {
  const OutputFormat* format = OutputFormatFor(fileName);
  return format && format->make ? format->make(QFileInfo(fileName).suffix().toLower()) : nullptr;
}

QString ExportSaveFilter() {
  QStringList entries;
  for (const OutputFormat& f : OutputFormats()) {
    if (f.filterName.isEmpty()) continue;
    const QString patterns = QStringLiteral("*.") + f.extensions.join(QStringLiteral(";*."));
    entries << QStringLiteral("%1 (%2)|%2").arg(f.filterName, patterns);
  }
  return qtFileFilter(entries.join(QLatin1Char('|')));
}

} // namespace framora
