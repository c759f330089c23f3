#pragma once
// The one encoder interface every output format implements: the classic GIF writer
// (GifEncoder.h), the best GIF writer, and FFmpeg's WebP, APNG, MP4 and WebM writers. The
// build's frame source loads every frame on the workers, places it on the canvas in true
// colour (PlaceOnCanvas) unless the encoder takes the picture as loaded (the classic GIF
// writer, which reduces it itself), lets the encoder prepare it there, and hands it over in
// row order with its delay; the file name may be known only when all frames are in (the
// window asks for it then).
//
// Adding a format: one class deriving from FrameEncoder and one row in the format table of
// FrameEncoder.cpp; the build, the export dialog and framora-cli read that table.
#include "codec/BestGif.h"
#include "codec/Bitmap.h"
#include "codec/Picture.h"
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
  std::shared_ptr<const Picture> picture;  // as loaded; none for a frame the encoder keeps
  RgbaImage image;     // on the canvas; empty for a frame the encoder keeps or takes as loaded
  std::shared_ptr<FrameWork> prepared;  // what prepare() made of the image on a worker, or none
  int delayMs = 0;     // as the row gives it, already within the encoder's delayRule()
  int disposal = 0;    // GIF disposal method of the row (0..3); formats without one ignore it
};

// How the build keeps a row's delay for an encoder, each adjustment with a box.
struct DelayRule {
  int unitMs = 1;            // delays are kept in whole units of this many ms (GIF: hundredths)
  int minimum = 1, maximum = 50000;  // in units: shorter ones are raised, longer ones lowered
  int invalid = 5000;        // in units: what a cell that is no number gets
  QString raised, lowered;   // the boxes' texts
};

class FrameEncoder {
public:
  virtual ~FrameEncoder() = default;
  // The extension of the files it writes, without the dot, lower case.
  virtual QString extension() const = 0;
  // Whether frames come placed on the canvas in true colour; otherwise only the picture as
  // loaded, and the build neither reads sizes ahead nor limits the canvas.
  virtual bool onCanvas() const { return true; }
  // The delay limits; by default those of the format table's row for extension().
  virtual DelayRule delayRule() const;
  // Before the first frame. Throws CodecError / FileError when the format cannot be written here
  // (e.g. FFmpeg lacks the encoder), before any frame is read.
  virtual void begin(const FrameEncoderSettings& settings) = 0;
  // Encoders that look at the whole clip first get every frame once more, in order, before
  // the first add(). look() says whether the encoder keeps what it needs of the frame itself;
  // the build keeps the others it can hold, and reads the rest again.
  virtual bool wantsFirstPass() const { return false; }
  virtual bool look(const RgbaImage& /*frame*/) { return false; }
  virtual void endFirstPass() {}
  // Work on frame `index` that needs no other frame, done on the build's workers after begin()
  // (and the first pass); the result comes back with the frame in add(). `canvas` is empty
  // unless onCanvas().
  virtual std::shared_ptr<FrameWork> prepare(int /*index*/, const Picture& /*picture*/, const RgbaImage& /*canvas*/) const {
    return nullptr;
  }
  // Whether add() still needs the canvas of a frame prepare() made something of; if not, the
  // build lets it go at once instead of holding it in the read-ahead window.
  virtual bool needsCanvasWhenPrepared() const { return true; }
  // Frames the encoder kept from the first pass are not read again: add() gets them without an
  // image, and with what prepareKept() made of them on the workers (both called there). Where
  // that is nothing, the frame is read again and prepared as any other.
  virtual bool keeps(int /*index*/) const { return false; }
  virtual std::shared_ptr<FrameWork> prepareKept(int /*index*/) const { return nullptr; }
  // A frame is taken, before its delay is read (boxes it shows come before the delay's).
  virtual void taken(const EncoderFrame& /*frame*/) {}
  // The frames, in order, on the thread that called begin().
  virtual void add(EncoderFrame frame) = 0;
  // After the last add(), before the file name is asked: passes over all frames that need
  // no file name (the classic GIF's Optimize).
  virtual void endFrames() {}
  // Writes the file, replacing an old one only when complete; nothing is left on failure.
  virtual void finish(const QString& path) = 0;
  // After finish(): the frames the file holds, where the encoder merges frames; -1 when it
  // holds one per frame added.
  virtual int framesWritten() const { return -1; }
};

// What the build chose beside the file name's extension.
struct EncoderChoices {
  std::optional<BestGifOptions> bestGif;  // GIF: the best writer with these options, not the classic one
  bool optimize = true;                   // classic GIF: Optimize (one global colour map)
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
  // Its encoder for one of its extensions (GIF: the classic or the best writer, by the choices).
  std::unique_ptr<FrameEncoder> (*make)(const QString& extension, const EncoderChoices& choices) = nullptr;
};

// GIF first, then WebP, APNG, MP4, WebM.
const std::vector<OutputFormat>& OutputFormats();
// The row for a file name's extension (any case); nullptr for an extension of none.
const OutputFormat* OutputFormatFor(const QString& fileName);
// The encoder for a file name's extension; nullptr for an unknown extension.
std::unique_ptr<FrameEncoder> FrameEncoderForExtension(const QString& fileName, const EncoderChoices& choices = {});
// The export dialog's filter, in Qt's form (WebP first).
QString ExportSaveFilter();

} // namespace framora
