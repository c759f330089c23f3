/*
 * Holds the table of output formats and the lookups built on it. OutputFormats() builds the rows
 * once, as a function-local static. The file-name lookups match the name's lower-cased suffix
 * against each row's extension list, and a row's make() picks the encoder. delayRule() and
 * ExportSaveFilter() read the same rows, so a new row reaches all of them.
 */
#include "production/FrameEncoder.h"

#include "production/BestGifEncoder.h"
#include "production/FFmpegEncoders.h"
#include "production/GifEncoder.h"
#include "platform/FileFilter.h"

#include <QFileInfo>

namespace framora {

const std::vector<OutputFormat>& OutputFormats() {
  static const std::vector<OutputFormat> formats = {
      {{"gif"}, {}, true, false, false, 20, 50000,
       [](const QString&, const EncoderChoices& c) -> std::unique_ptr<FrameEncoder> {
         // Given best-GIF options, the best writer is used; otherwise the classic writer takes the
         // Optimize choice.
         if (c.bestGif) return std::make_unique<BestGifEncoder>(*c.bestGif);
         return std::make_unique<ClassicGifEncoder>(c.optimize);
       }},
      {{"webp"}, "WebP animation", false, true, true, 1, 50000,
       [](const QString&, const EncoderChoices&) { return MakeFFmpegEncoder(WebPFormat()); }},
      {{"apng", "png"}, "APNG animation", false, false, false, 1, 50000,
       [](const QString& e, const EncoderChoices&) {
         // The extension chosen is passed on, so "clip.png" is written by an encoder whose
         // extension() is "png".
         return MakeFFmpegEncoder(ApngFormat(e == QLatin1String("png") ? "png" : "apng"));
       }},
      {{"mp4"}, "MP4 video", false, true, false, 1, 50000,
       [](const QString&, const EncoderChoices&) { return MakeFFmpegEncoder(Mp4Format()); }},
      {{"webm"}, "WebM video", false, true, false, 1, 50000,
       [](const QString&, const EncoderChoices&) { return MakeFFmpegEncoder(WebMFormat()); }},
  };
  return formats;
}

const OutputFormat* OutputFormatFor(const QString& fileName) {
  // The suffix is taken after the last dot, so "Clip.WebP" gives "webp"; a name without a dot
  // gives an empty suffix and no row.
  const QString extension = QFileInfo(fileName).suffix().toLower();
  for (const OutputFormat& f : OutputFormats())
    if (f.extensions.contains(extension)) return &f;
  return nullptr;
}

std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName, const EncoderChoices& choices) {
  const OutputFormat* format = OutputFormatFor(fileName);
  return format ? format->make(QFileInfo(fileName).suffix().toLower(), choices) : nullptr;
}

DelayRule FrameEncoder::delayRule() const {
  // Every encoder's extension has its row in the table.
  const OutputFormat& format = *OutputFormatFor(QStringLiteral("frames.") + extension());
  DelayRule rule;
  rule.minimum = format.minimumDelayMs;
  rule.maximum = format.maximumDelayMs;
  rule.raised = QStringLiteral("Minimum delay %1ms!").arg(rule.minimum);
  rule.lowered = QStringLiteral("Maximum delay %1ms!").arg(rule.maximum);
  return rule;
}

QString ExportSaveFilter() {
  QStringList entries;
  for (const OutputFormat& f : OutputFormats()) {
    // GIF's row has an empty filter name, so it is left out here.
    if (f.filterName.isEmpty()) continue;
    // For example, {"apng", "png"} gives "*.apng;*.png", and the entry becomes "APNG animation
    // (*.apng;*.png)|*.apng;*.png".
    const QString patterns = QStringLiteral("*.") + f.extensions.join(QStringLiteral(";*."));
    entries << QStringLiteral("%1 (%2)|%2").arg(f.filterName, patterns);
  }
  return qtFileFilter(entries.join(QLatin1Char('|')));
}

} // namespace framora
