#pragma once
// GIF production: what the main window's Create, Load GIF and preview commands do, without
// the window.
//   GifBuilder      "Create animated GIF": frame list -> one animation file (this header)
//   FramePipeline   runs the frame source on worker threads, hands the frames over in row order
//   FrameEncoder    the one encoder interface; the format table (FrameEncoder.cpp) chooses it by
//                   the output's extension: ClassicGifEncoder (GifEncoder.h), BestGifEncoder,
//                   the FFmpeg encoders
//   BuildObserver   what the build tells its caller besides boxes (progress, busy, the picture
//                   being added, the written file); boxes go through the Prompter
//   GifSplitter     "Load GIF": a GIF -> BMP frame files that fill the frame list
//   BrowserPreview  the preview page
//
// A build, one route for every format: the rows are read once (and edited into a timeline
// when the edits change it: Edits.h); the frame source decodes each frame, places it on the
// canvas (unless the encoder takes pictures as loaded, as the classic GIF writer does, and no
// picture edit is set), applies the picture edits and lets the encoder prepare it (reduce,
// convert), on the workers (an encoder that reads the frames twice gets the edited frames of
// its first pass again from memory, up to 256 MB of them); this
// thread hands the frames to the encoder in row order and shows the boxes of their delays, so
// boxes and bytes are those of one thread; the encoder's passes over all frames run
// (Optimize); the caller is asked for the file name (the window's save dialog); the encoder
// writes the file.
#include "codec/BestGif.h"
#include "codec/GIFImage.h"
#include "codec/Picture.h"
#include "framelist/FrameListModel.h"
#include "messages/Messages.h"
#include "production/Edits.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace framora {

class Prompter;

// What the main window shows when the build starts.
struct BuildInputs {
  QString EditPfad;     // frame folder text
  QString EditWidth;    // logical screen width text (empty: the largest frame's)
  QString EditHeight;   // logical screen height text (empty: the largest frame's)
  bool loop = true;         // CheckBoxLoop
  int loopCount = 0;        // with loop: the loop block's count, 0 forever (a loaded GIF's)
  bool transparent = false; // CheckBoxTrans
  bool optimize = true;     // CheckBoxOpt
  Rgb transparentColour{255, 251, 240}; // PanelColor (cream: nothing picked)
  Wording wording = Language::English;  // the window's interface language, or Wording::Shell()
  // The name proposed for the file; its extension chooses the encoder.
  QString outputName = QStringLiteral("animation.gif");
  // A GIF written by the best GIF writer with these choices instead of the classic build
  // (its size and loop come from the fields above).
  std::optional<BestGifOptions> bestGif;
  int quality = -1;       // lossy formats: 0..100, -1 the format's default
  bool lossless = false;  // WebP: lossless
  // Shaping edits, applied by the frame source on the workers for every format; none: the
  // build as described. Pictures edited: the canvas (the size above) is what the crop cuts,
  // and the logical screen is the edited size.
  Edits edits;
};

// Asked once the frames are ready: the file to write, given the proposed name; empty cancels.
// The answer gets the encoder's extension (".gif").
using OutputPathQuery = std::function<QString(const QString& proposed)>;

// What a build tells its caller, on the thread that called CreateAnimatedGif. Every method
// does nothing unless overridden.
class BuildObserver {
public:
  virtual ~BuildObserver() = default;
  // The build starts (whatever plays stops).
  virtual void started() {}
  // Frames are being read: on, and off again before the file name is asked.
  virtual void busy(bool /*on*/) {}
  // What the build is doing ("Creating animated GIF"); empty once it has ended.
  virtual void activity(const QString& /*text*/) {}
  // Frames added / frames to add.
  virtual void progress(int /*done*/, int /*total*/) {}
  // Every frame's picture as it is added.
  virtual void picture(const std::shared_ptr<const Picture>& /*picture*/) {}
  // The file is written (the window plays it), then its path and "<n> Kb".
  virtual void written(const QString& /*path*/) {}
  virtual void status(const QString& /*path*/, const QString& /*sizeText*/) {}
  // A row's delay could not be kept: it was raised or lowered to a limit, or it was no number
  // and the build's replacement was used. `text` is the box the build shows for it; an
  // observer that reports it otherwise returns true and the box is not shown.
  enum class DelayNotice { Raised, Lowered, Invalid };
  virtual bool delayAdjusted(int /*row*/, DelayNotice /*notice*/, const QString& /*text*/) { return false; }
  // Called every ~15 ms while the calling thread waits for workers, the colour-map
  // optimisation or the writing of the file, e.g. to let the window repaint. It must not
  // start another command or touch CurrentGif.
  virtual void idle() {}
};

struct BuildResult {
  enum class Outcome {
    NoImageFiles, // row 0 had no file name (box shown)
    BadSize,      // width or height neither empty nor a number, or out of range (box shown)
    BadEdits,     // an edit does not fit the values allowed, the rows or the picture (box shown)
    Failed,       // an error box was shown; nothing saved
    Cancelled,    // no file name given
    Stopped,      // stopped by cancel(): nothing written, no box
    Saved,
    Busy,         // called again (from idle) while a build runs: ignored
  };
  Outcome outcome = Outcome::Failed;
  int frames = 0;       // frames written (rows that changed nothing may be merged into others)
  int width = 0, height = 0;  // CurrentGif's logical screen once the frames are added
  QString savedPath;    // the written file (Saved only)
  QString sizeText;     // "<n> Kb" (Saved only)
  std::shared_ptr<const Picture> lastPicture; // the last picture loaded (Image1)
  // Frame pictures read in spite of damaged data: the file and the decoder's words.
  std::vector<std::pair<QString, QString>> damaged;
};

class GifBuilder {
public:
  GifBuilder(const FrameListModel& model, Prompter& prompter);
  ~GifBuilder();
  GifBuilder(const GifBuilder&) = delete;
  GifBuilder& operator=(const GifBuilder&) = delete;

  // Unset: nobody is told.
  BuildObserver* observer = nullptr;
  // Worker threads for loading and reducing frames and encoding them: 0 = one per core,
  // 1 = one frame at a time (loaded on the calling thread; the optimisation and the writing
  // on one helper while the calling thread idles). Frames in flight ahead of the row being
  // added: lookAhead (0 = 2 per worker).
  int threadCount = 0;
  int lookAhead = 0;

  // The whole build. Rows are read once, when it starts.
  BuildResult CreateAnimatedGif(const BuildInputs& inputs, const OutputPathQuery& outputPath);
  // Asks the running build to stop (from the observer's idle, or any thread): its workers end
  // after the frame in hand, nothing is written and an existing file stays as it was. The
  // build then returns Stopped. Without a running build it does nothing.
  void cancel();

  // Adds one frame to CurrentGif with the loop, delay, disposal and transparency rules of
  // the build in progress (options of the last CreateAnimatedGif call).
  GIFFrame& AddFrame(PreparedFrame&& picture, int delay, int disposal);
  GIFFrame& AddFrame(const PreparedFrame& picture, int delay, int disposal);
  GIFFrame& AddFrame(const Picture& picture, int delay, int disposal);

  // The colour index of the bottom-left pixel of the image's first frame; -1 (after the
  // box "Error backcolor index!") when there is none.
  int DetectBackgroundIndex(const GIFImage& image);

  // The image built by the last classic GIF build (kept until the next build or release); null
  // after any other format.
  GIFImage* CurrentGif() const;
  void ReleaseCurrentGif();
  int AutoTransIndex() const;

private:
  const FrameListModel& model_;
  Prompter& prompter_;
  std::unique_ptr<class FrameEncoder> encoder_;  // the last build's
  class ClassicGifEncoder* classic_ = nullptr;   // encoder_ when it is the classic GIF writer
  bool running_ = false;
  std::atomic<bool> cancelRequested_{false};
};

// Whether a delay cell (milliseconds) is a whole number below the classic build's floor of 10
// hundredths, which it raises to 100 ms with a "Minimum delay 10ms!" box.
bool BelowClassicDelayFloor(const QString& cell);

// The file's size in bytes (0 when it cannot be told); FileError when it cannot be opened.
std::int64_t FileSizeBytes(const QString& path);
// Whole kilobytes followed by " Kb".
QString KilobyteText(std::int64_t bytes);
// The file name with its extension replaced by ".<extension>" (added when there is none).
QString WithExtension(const QString& fileName, const QString& extension);
QString WithGifExtension(const QString& fileName);
// The frame folder of a folder text: trimmed, with a separator appended when missing.
QString FrameFolderOf(const QString& folderText);
// The save dialog's filter for GIF files, in Qt's form.
QString GifSaveFilter();

} // namespace framora
