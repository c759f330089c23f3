#pragma once
// Encoders that take the frames as loaded, in true colour with alpha, instead of the classic
// build's palette frames: the best GIF writer and the FFmpeg-based WebP, APNG, MP4 and WebM
// writers. The build loads every frame on the workers, places it on the canvas
// (PlaceOnCanvas), and hands it over in row order with its delay in milliseconds; the file
// name may be known only when all frames are in (the window asks for it then).
//
// Adding a format: one class deriving from FrameEncoder and one row in the format table of
// FrameEncoder.cpp; the build, the export dialog and framora-cli read that table.
#include "codec/Bitmap.h"
#include "codec/RgbaImage.h"
#include "production/FramePipeline.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

namespace framora {

struct FrameEncoderSettings {
  int width = 0, height = 0;              // the canvas; every frame comes at this size
  bool loop = true;                       // loop (formats that store it)
  int loopCount = 0;                      // with loop, GIF: the loop block's count, 0 forever
  std::optional<Rgb> transparentColour;   // the Transparent option's colour (already alpha 0 in frames)
  int quality = -1;                       // 0..100 for lossy formats; -1: the format's default
  bool lossless = false;                  // WebP: lossless instead of lossy
  int threads = 1;                        // worker threads the encoder may use
  IdleHandler idle;                       // called while the calling thread waits
};

// What an encoder made of one frame on a worker (prepare()); only that encoder reads it, in add().
struct FrameWork {
  virtual ~FrameWork() = default;
};

struct EncoderFrame {
  int index = 0;       // the row
  RgbaImage image;     // empty for a frame the encoder keeps
  std::shared_ptr<FrameWork> prepared;  // what prepare() made of the image on a worker, or none
  int delayMs = 0;     // as the row gives it, already within the encoder's delayLimits()
  int disposal = 0;    // GIF disposal method of the row (0..3); formats without one ignore it
};

class FrameEncoder {
public:
  virtual ~FrameEncoder() = default;
  // The extension of the files it writes, without the dot, lower case.
  virtual QString extension() const = 0;
  // Before the first frame. Throws CodecError / FileError when the format cannot be written here
  // (e.g. FFmpeg lacks the encoder), before any frame is read.
  virtual void begin(const FrameEncoderSettings& settings) = 0;
  // Encoders that look at the whole clip first get every frame once more, in order, before
  // the first add() (the build reads the frames twice).
  virtual bool wantsFirstPass() const { return false; }
  virtual void look(const RgbaImage& /*frame*/) {}
  virtual void endFirstPass() {}
  // Work on one frame that needs no other frame, done on the build's workers after begin()
  // (and the first pass); the result comes back with the frame in add().
  virtual std::shared_ptr<FrameWork> prepare(const RgbaImage& /*frame*/) const { return nullptr; }
  // Frames the encoder kept from the first pass are not read again: add() gets them without an
  // image. Called on the workers.
  virtual bool keeps(int /*index*/) const { return false; }
  // The frames, in order, on the thread that called begin().
  virtual void add(EncoderFrame frame) = 0;
  // Writes the file, replacing an old one only when complete; nothing is left on failure.
  virtual void finish(const QString& path) = 0;
  // After finish(): the frames the file holds, where the encoder merges frames; -1 when it
  // holds one per frame added.
  virtual int framesWritten() const { return -1; }
};

// What the build, the export dialog and framora-cli know of an output format: one row each.
struct OutputFormat {
  QStringList extensions;   // lower case, without the dot; the first is the one written
  QString filterName;       // its entry in the export dialog ("WebP animation"); empty: not offered
  bool gif = false;         // written by the GIF writers (the classic build or, with its options, the best one)
  bool takesQuality = false, takesLossless = false;
  // Delays in ms the format keeps: shorter ones are raised, longer ones lowered, each with a box.
  // GIF: those of the best writer (2 hundredths: players slow shorter ones down); the classic
  // build keeps its own limits in hundredths.
  int minimumDelayMs = 1, maximumDelayMs = 50000;
  // The true-colour encoder; nullptr for GIF.
  std::unique_ptr<FrameEncoder> (*make)(const QString& extension) = nullptr;
};

// GIF first, then WebP, APNG, MP4, WebM.
const std::vector<OutputFormat>& OutputFormats();
// The row for a file name's extension (any case); nullptr for an extension of none.
const OutputFormat* OutputFormatFor(const QString& fileName);
// The encoder for a file name's extension ("webp", "apng"/"png", "mp4", "webm"); nullptr for
// a GIF or an unknown extension, which the classic build writes.
std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName);
// The export dialog's filter, in Qt's form (WebP first).
QString ExportSaveFilter();

} // namespace framora
