#pragma once
// "Load GIF": play an existing GIF and split it into numbered BMP frame files
// ("img" + n + ".bmp") that fill the frame list. GUI-free; the window passes its frame-list
// editor (rows and companion texts), a Prompter and an observer for the animation view and
// the status bar, as the build has its BuildObserver.
//
// A GIF of full, opaque frames splits into the frames' own 8-bit pictures. When any frame is
// smaller than the logical screen, lies at an offset or is transparent, its stored pictures
// are only pieces, so every frame is written as the player composes it on the logical screen
// (disposal applied) and the rows get disposal 0: rebuilt, the frames look as they did.
// Pixels still transparent after composition (nothing was drawn there yet) keep the first
// frame's transparent colour, so that Transparent with that colour gives them back.
#include "codec/GIFImage.h"
#include "codec/Player.h"
#include "codec/PreviewGIFImage.h"
#include "messages/Messages.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace framora {

class FrameListEditor;
class Prompter;

// What the split tells its caller besides boxes; every call on the calling thread.
class SplitObserver {
public:
  virtual ~SplitObserver() = default;
  // The New command of the frame list runs first (by default just the editor's).
  virtual void newList(FrameListEditor& editor);
  // The file has been read for the animation view: hide Image1, show GIFAnimator with this
  // image (or load `path` into it), and start it.
  virtual void playAnimation(const QString& /*path*/, const std::shared_ptr<PreviewGIFImage>& /*image*/) {}
  // Status panel 0 and 1.
  virtual void status(const QString& /*path*/, const QString& /*sizeText*/) {}
  // A failed split empties the animation view and hides ButtonStop.
  virtual void clearAnimation() {}
  virtual void hideStopButton() {}
  // Frames written / frames.
  virtual void progress(int /*done*/, int /*total*/) {}
  // Whether any of these frame files (clean absolute paths) is still referred to, by the list or
  // its undo history: then the split goes into a fresh folder instead of replacing them.
  virtual bool inUse(const QStringList& /*paths*/) { return false; }
};

struct SplitResult {
  enum class Outcome {
    Cancelled,      // open dialog cancelled: nothing changed
    InvalidFormat,  // not a .gif name
    Unreadable,     // the animation view could not read it (box shown)
    Static,         // one image only (warning shown)
    ModelFailed,    // the model reader failed (box shown)
    Failed,         // the split stopped at a frame (box shown)
    Split,
  };
  Outcome outcome = Outcome::Cancelled;
  QString path;         // the GIF file
  QString folder;       // where the frames went (DefaultFolder, or the temporary folder, or a fresh
                        // folder in it when frame files of those names were in use)
  int framesWritten = 0;
  int frameCount = 0;   // frames of the model that hold an image
  bool composed = false;  // the frames were written composed on the logical screen
  // Composed frames with pixels a viewer sees through: they have this colour, which no drawn
  // pixel of the file has, so that Transparent with it gives them back on a rebuild.
  std::optional<Rgb> transparentColour;
  // The file's loop block: its count (0 = forever); none when it has no loop block.
  std::optional<int> loops;
  // The file's data is damaged (cut short, bad image data): the reader's words in English;
  // the frames were split as far as they could be read. Empty for an undamaged file.
  QString damage;
};

class GifSplitter {
public:
  GifSplitter(FrameListEditor& editor, Prompter& prompter);

  SplitObserver* observer = nullptr;  // none: the frame list's New alone
  // Write the stored frame pictures even where they are only pieces of what is seen.
  bool keepStoredFrames = false;

  // The Load GIF command: open dialog (starting in defaultFolder), then LoadGif.
  SplitResult Button2Click(const QString& defaultFolder, Wording wording);
  // Everything after the dialog, for a chosen file.
  SplitResult LoadGif(const QString& fileName, const QString& defaultFolder, Wording wording);
  // Writes the frame files of a model image into the folder and fills the rows.
  SplitResult SplitFrames(const GIFImage& image, const QString& defaultFolder, Wording wording);
  // The same with the frames composed by the player from the file it read.
  SplitResult SplitComposedFrames(const GIFImage& image, GIFAnimator& player, const QString& defaultFolder,
                                  Wording wording);

  // The open dialog's filter, in Qt's form.
  static QString OpenGifFilter();
  // The folder the frame files go to: defaultFolder, or the temporary folder when it is empty.
  static QString FrameOutputFolder(const QString& defaultFolder);
  // Whether the stored frames are pieces of the picture: a frame smaller than the logical
  // screen, at an offset, or with a transparent colour.
  static bool NeedsComposition(const PreviewGIFImage& image);
  // A GIF model reader's warning that means damaged data, in English; empty for any other.
  static QString DamageOf(const CodecError& readerWarning);
  // A composed picture as a BMP-ready bitmap: 8 bits with its colours in the order they first
  // appear when it has at most 256 of them, else 24 bits. Pixels a viewer sees through get
  // `key`; `seeThrough` tells whether there were any.
  static Bitmap ComposedBitmap(const Canvas& canvas, Rgb key, bool* seeThrough = nullptr);
  // A colour that no drawn pixel of the image can have (none of its colour tables holds it
  // as an opaque entry): the first frame's transparent colour where that is free.
  static Rgb SeeThroughColour(const GIFImage& image);
  // The count of the image's loop block (0 = forever); none without one.
  static std::optional<int> LoopCount(const GIFImage& image);

private:
  SplitObserver& told();
  // `written`, when set, runs once every frame is written, before the closing message.
  SplitResult split(const GIFImage& image, const QString& defaultFolder, Wording wording, bool composed,
                    const std::function<Bitmap(const GIFFrame& frame, int index)>& picture,
                    const std::function<void(SplitResult&)>& written = {});
  FrameListEditor& editor_;
  Prompter& prompter_;
  QString sourceName_;  // the GIF being split, which names a fresh folder
};

} // namespace framora
