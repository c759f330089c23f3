/*
 * Loads a GIF chosen by the user and turns it into numbered BMP frame files that fill the frame
 * list. LoadGif clears the list, then loads the file three ways: a preview image the observer
 * plays and whose sizes fill the width and height texts; a model image whose first damage warning
 * is kept; and, when the frames need composing, an animator that draws each frame on the logical
 * screen. Both routes go through split(), which writes img<i>.bmp files, rows and progress.
 * sourceName_ holds the source file during the split so a fresh folder can be named after it.
 */
#include "production/GifSplitter.h"

#include "codec/BmpFile.h"
#include "codec/GifModelReader.h"
#include "codec/Error.h"
#include "framelist/FrameListEditor.h"
#include "platform/Convert.h"
#include "platform/FileFilter.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "production/GifBuilder.h"
#include "production/ProductionTexts.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace framora {

namespace {

// Codec file calls take std::string paths, so Qt paths are encoded with the local file-name
// encoding first.
std::string localPath(const QString& path) { return QFile::encodeName(path).toStdString(); }

// Blocks after the last image (a comment, a control block cut off) give a model frame
// without a picture; it has nothing to split.
bool holdsImage(const GIFFrame& frame) { return frame.Width() > 0 && frame.Height() > 0; }

// Packs a colour into 24 bits for set and map keys, e.g. Rgb{1,2,3} gives 0x010203.
std::uint32_t rgbKey(Rgb c) { return (std::uint32_t(c.r) << 16) | (std::uint32_t(c.g) << 8) | c.b; }

// The index counts only frames that hold an image, so the names run img0.bmp, img1.bmp, ...
// without gaps.
QString frameName(int index) { return QStringLiteral("img%1.bmp").arg(index); }

// A new folder "<stem>-frames" (or "-frames-2", ...) in `folder`; empty when none can be made.
QString freshFolder(const QString& folder, const QString& stem) {
  // For folder "/x" and stem "anim" the tries are "/x/anim-frames", then "/x/anim-frames-2" and so
  // on. Names that exist, or that mkdir cannot create, move on to the next number, for at most 999
  // tries.
  const QString base = withTrailingSeparator(folder) + (stem.isEmpty() ? QStringLiteral("gif") : stem) +
                       QStringLiteral("-frames");
  for (int n = 1; n < 1000; ++n) {
    const QString candidate = n == 1 ? base : base + QStringLiteral("-%1").arg(n);
    if (QFileInfo::exists(candidate)) continue;
    if (QDir().mkdir(candidate)) return candidate;
  }
  return {};
}

} // namespace

// A frame needs composing when it starts away from the origin, is narrower or lower than the
// screen, or has a transparent colour. For example, on a 100x80 screen a 100x80 frame at (0,0)
// does not, but one at (10,0) does. Frames larger than the screen do not count.
bool GifSplitter::NeedsComposition(const PreviewGIFImage& image) {
  const int sw = image.ScreenWidth(), sh = image.ScreenHeight();
  if (sw < 1 || sh < 1) return false;  // no screen to compose on
  for (int i = 0; i < image.Count(); ++i) {
    const PreviewGIFFrame& f = image.Frames(i);
    if (f.Origin() != Point{0, 0} || f.Width() < sw || f.Height() < sh || f.TransparentColor()) return true;
  }
  return false;
}

// Only these four codes count as damage worth reporting. Any other warning gives an empty text,
// and the text is always in English.
QString GifSplitter::DamageOf(const CodecError& readerWarning) {
  for (const ErrorCode c : {ErrorCode::PrematureEnd, ErrorCode::BadData, ErrorCode::BadTrailer, ErrorCode::UnknownBlockType})
    if (readerWarning.code() == c) return CodecText(readerWarning, Language::English);
  return {};
}

// The first transparent slot's colour is preferred, so the composed frames keep the GIF's own key
// when no opaque palette entry uses it.
Rgb GifSplitter::SeeThroughColour(const GIFImage& image) {
  std::unordered_set<std::uint32_t> opaque;
  std::optional<Rgb> first;
  for (const auto& frame : image.Images()) {
    if (!holdsImage(*frame)) continue;
    const GIFGraphicControlExtension* gce = frame->GraphicControlExtension();
    const int transparent = gce && gce->Transparent() ? gce->TransparentColorIndex() : -1;
    const GIFColorMap& map = frame->ActiveColorMap();
    for (int i = 0; i < map.Count(); ++i) {
      if (i == transparent) {
        if (!first) first = map.Colors(i);
        continue;
      }
      opaque.insert(rgbKey(map.Colors(i)));
    }
  }
  // Otherwise the search below looks for a colour used by no opaque entry of any frame.
  if (first && !opaque.count(rgbKey(*first))) return *first;
  // Unless the tables hold all 2^24 colours, a free one is found, mostly among the first few
  // candidates; the sequence visits every colour once.
  std::uint32_t v = 0xFF00FFu;
  // The loop stops after 2^24 steps, so it ends even when every colour is taken; v is then the
  // last colour tried.
  for (std::uint32_t n = 0; n < (1u << 24) && opaque.count(v); ++n) v = (v * 2654435761u + 0x9E3779B9u) & 0xFFFFFFu;
  return Rgb{static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 8), static_cast<std::uint8_t>(v)};
}

// Returns the count of the first loop extension found in frame order, or nullopt when no frame
// carries one.
std::optional<int> GifSplitter::LoopCount(const GIFImage& image) {
  for (const auto& frame : image.Images())
    for (const auto& ext : frame->Extensions())
      if (const auto* loop = dynamic_cast<const GIFAppExtNSLoop*>(ext.get())) return loop->Loops();
  return std::nullopt;
}

// Chooses the bitmap's depth from the number of colours in the composed canvas. With 256 colours
// or fewer it makes an 8-bit palette in first-seen order; otherwise it makes 24-bit pixels.
Bitmap GifSplitter::ComposedBitmap(const Canvas& canvas, Rgb key, bool* seeThrough) {
  // Alpha 0 (nothing drawn there, or cleared by a disposal) becomes the key colour.
  const std::uint32_t keyRgb = rgbKey(key);
  bool anySeeThrough = false;
  const auto rgbOf = [&](std::uint32_t p) {
    if ((p >> 24) != 0) return p & 0xFFFFFFu;
    anySeeThrough = true;
    return keyRgb;
  };
  // Runs of one colour are common, so each pass looks up only where the colour changes.
  std::unordered_map<std::uint32_t, int> index;
  // No 24-bit colour equals this start value, so the first pixel is always looked up.
  std::uint32_t last = 0xFFFFFFFFu;
  for (const std::uint32_t p : canvas.pixels) {
    const std::uint32_t rgb = rgbOf(p);
    if (rgb == last) continue;
    last = rgb;
    // Only a new colour gets the next index. Counting stops at the 257th, which already rules out
    // a palette.
    if (index.emplace(rgb, static_cast<int>(index.size())).second && index.size() > 256) break;
  }
  // Reaching this point with a palette means the first pass saw every pixel, so each colour has an
  // index.
  const bool palette = index.size() <= 256;
  Bitmap out(canvas.width, canvas.height, palette ? 8 : 24);
  if (palette) {
    out.palette().resize(index.size());
    for (const auto& [rgb, i] : index)
      out.palette()[static_cast<std::size_t>(i)] = Rgb{static_cast<std::uint8_t>(rgb >> 16),
                                                       static_cast<std::uint8_t>(rgb >> 8),
                                                       static_cast<std::uint8_t>(rgb)};
  }
  last = 0xFFFFFFFFu;
  std::uint8_t lastIndex = 0;
  for (int y = 0; y < canvas.height; ++y) {
    const std::uint32_t* src = canvas.pixels.data() + static_cast<std::size_t>(y) * canvas.width;
    std::uint8_t* dst = out.row(y);
    for (int x = 0; x < canvas.width; ++x) {
      const std::uint32_t rgb = rgbOf(src[x]);
      if (palette) {
        if (rgb != last) {
          last = rgb;
          // This lookup always finds the colour in palette mode, because the first pass did not
          // stop early.
          lastIndex = static_cast<std::uint8_t>(index.find(rgb)->second);
        }
        dst[x] = lastIndex;
      } else {
        // Bytes go into the row as red, green, blue, in that order.
        dst[3 * x] = static_cast<std::uint8_t>(rgb >> 16);
        dst[3 * x + 1] = static_cast<std::uint8_t>(rgb >> 8);
        dst[3 * x + 2] = static_cast<std::uint8_t>(rgb);
      }
    }
  }
  if (seeThrough) *seeThrough = anySeeThrough;
  return out;
}

// The filter is written in "label|patterns" pairs and converted to Qt's form.
QString GifSplitter::OpenGifFilter() {
  return qtFileFilter(QStringLiteral("All (*.gif,*.bmp)|*.gif;*.bmp|Gif  (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp"));
}

// A blank default folder is replaced by the temporary folder.
QString GifSplitter::FrameOutputFolder(const QString& defaultFolder) {
  // An empty folder would put the frames at the root of the file system.
  return trimBlanks(defaultFolder).isEmpty() ? temporaryFolder() : defaultFolder;
}

GifSplitter::GifSplitter(FrameListEditor& editor, Prompter& prompter) : editor_(editor), prompter_(prompter) {}

// An empty name means the dialog was cancelled, and a default SplitResult is returned.
SplitResult GifSplitter::Button2Click(const QString& defaultFolder, Wording wording) {
  const QString name = prompter_.openFileName(OpenGifFilter(), defaultFolder);
  if (name.isEmpty()) return {};
  return LoadGif(name, defaultFolder, wording);
}

void SplitObserver::newList(FrameListEditor& editor) { editor.newList(); }

// Without an observer, a shared default SplitObserver receives the calls.
SplitObserver& GifSplitter::told() {
  static SplitObserver quiet;
  return observer ? *observer : quiet;
}

// The list is cleared before any check, so every early return leaves an empty list.
SplitResult GifSplitter::LoadGif(const QString& fileName, const QString& defaultFolder, Wording wording) {
  SplitResult result;
  result.path = fileName;
  const ProductionTexts texts = ProductionTextsFor(wording.language);
  told().newList(editor_);

  // The suffix is compared case-insensitively. A name without a dot is rejected too.
  if (QFileInfo(fileName).suffix().toLower() != QStringLiteral("gif") || !fileName.contains(u'.')) {
    prompter_.message(MessageKind::Error, texts.TextInvalidFormat);
    result.outcome = SplitResult::Outcome::InvalidFormat;
    return result;
  }

  auto preview = std::make_shared<PreviewGIFImage>();
  QString sizeText;
  try {
    // The size is read inside the try, so a FileError from FileSizeBytes gets the same error box
    // as an unreadable GIF.
    preview->LoadFromFile(localPath(fileName));
    sizeText = KilobyteText(FileSizeBytes(fileName));
  } catch (const std::exception& e) {
    prompter_.message(MessageKind::Error, ErrorTextNaming(e, fileName, wording));
    result.outcome = SplitResult::Outcome::Unreadable;
    return result;
  }
  const int images = preview->Count();
  // A single image, or keepStoredFrames, never composes, whatever the frames' geometry.
  const bool composed = !keepStoredFrames && images > 1 && NeedsComposition(*preview);
  editor_.setWidthText(QString::number(composed ? preview->ScreenWidth() : preview->Width()));
  editor_.setHeightText(QString::number(composed ? preview->ScreenHeight() : preview->Height()));
  told().playAnimation(fileName, preview);
  told().status(fileName, sizeText);

  // A static GIF is still played and its size shown before the warning.
  if (images <= 1) {
    prompter_.message(MessageKind::Warning, texts.TextStaticGif);
    result.outcome = SplitResult::Outcome::Static;
    return result;
  }
  GIFImage model;
  QString damage;
  // Only the first damage-class warning is kept. Warnings of other codes leave damage empty for a
  // later one.
  model.OnWarning = [&damage](Severity, const CodecError& message) {
    if (damage.isEmpty()) damage = DamageOf(message);
  };
  try {
    model.LoadFromFile(localPath(fileName));
  } catch (const std::exception& e) {
    prompter_.message(MessageKind::Error, ErrorTextNaming(e, fileName, wording));
    result.outcome = SplitResult::Outcome::ModelFailed;
    return result;
  }
  SplitResult split;
  // split() reads this when the frame names are in use and it needs a folder named after the
  // source.
  sourceName_ = fileName;
  if (composed) {
    // The animator loads its own copy of the file to compose frames from.
    GIFAnimator player;
    try {
      player.Image().LoadFromFile(localPath(fileName));
    } catch (const std::exception& e) {
      prompter_.message(MessageKind::Error, ErrorTextNaming(e, fileName, wording));
      result.outcome = SplitResult::Outcome::Unreadable;
      return result;
    }
    split = SplitComposedFrames(model, player, defaultFolder, wording);
  } else {
    split = SplitFrames(model, defaultFolder, wording);
  }
  // The path, damage and loop count are set on the split's result whatever its outcome.
  split.path = fileName;
  split.damage = damage;
  split.loops = LoopCount(model);
  sourceName_.clear();
  return split;
}

SplitResult GifSplitter::SplitFrames(const GIFImage& image, const QString& defaultFolder, Wording wording) {
  // Stored frames are written as decoded, each at its own size with its own disposal.
  return split(image, defaultFolder, wording, false, [](const GIFFrame& frame, int) { return FrameToBitmap(frame); });
}

SplitResult GifSplitter::SplitComposedFrames(const GIFImage& image, GIFAnimator& player, const QString& defaultFolder,
                                             Wording wording) {
  // One key colour serves every frame, so the rows can share one transparent colour.
  const Rgb key = SeeThroughColour(image);
  bool anySeeThrough = false;
  // Settled before "Frames saved in" is shown, so that the list shows its final rows.
  const auto seeThroughRows = [&](SplitResult& result) {
    if (!anySeeThrough) return;
    result.transparentColour = key;
    // Each frame is the whole picture: a frame that is cleared before the next one is drawn
    // lets nothing of it show through the next one's see-through pixels.
    FrameListModel& rows = editor_.model();
    // Disposal 2 is set on every written row, not only on rows with see-through pixels.
    for (int i = 0; i < result.framesWritten; ++i) rows.setCell(i, FrameListModel::DisposalColumn, QStringLiteral("2"));
  };
  return split(
      image, defaultFolder, wording, true,
      [&](const GIFFrame&, int index) {
        // An empty canvas raises an error that split()'s try turns into an error box and Failed.
        const Canvas& canvas = player.Compose(index);
        if (canvas.pixels.empty())
          throw std::runtime_error(QStringLiteral("Frame %1 cannot be composed on the logical screen of %2 x %3")
                                       .arg(index)
                                       .arg(player.Image().ScreenWidth())
                                       .arg(player.Image().ScreenHeight())
                                       .toStdString());
        bool seeThrough = false;
        Bitmap bitmap = ComposedBitmap(canvas, key, &seeThrough);
        anySeeThrough = anySeeThrough || seeThrough;
        return bitmap;
      },
      seeThroughRows);
}

// Frames without an image are skipped before counting, so n, names and rows agree.
SplitResult GifSplitter::split(const GIFImage& image, const QString& defaultFolder, Wording wording, bool composed,
                               const std::function<Bitmap(const GIFFrame& frame, int index)>& picture,
                               const std::function<void(SplitResult&)>& written) {
  SplitResult result;
  result.composed = composed;
  result.folder = FrameOutputFolder(defaultFolder);
  std::vector<const GIFFrame*> frames;
  for (const auto& frame : image.Images())
    if (holdsImage(*frame)) frames.push_back(frame.get());
  const int n = static_cast<int>(frames.size());
  // The observer decides whether the target names are already in use. If so, the frames go to a
  // fresh folder instead of overwriting them.
  if (observer) {
    QStringList names;
    for (int i = 0; i < n; ++i)
      names << QDir::cleanPath(QFileInfo(withTrailingSeparator(result.folder) + frameName(i)).absoluteFilePath());
    if (observer->inUse(names)) {
      const QString fresh = freshFolder(result.folder, QFileInfo(sourceName_).completeBaseName());
      if (fresh.isEmpty()) {
        prompter_.message(MessageKind::Error,
                          (wording.language == Language::English ? QStringLiteral("No folder for the frames could be made in %1")
                                         : QStringLiteral("In %1 konnte kein Ordner f\u00fcr die Einzelbilder angelegt werden"))
                              .arg(result.folder));
        result.outcome = SplitResult::Outcome::Failed;
        return result;
      }
      result.folder = fresh;
    }
  }
  const QString prefix = withTrailingSeparator(result.folder);
  result.frameCount = n;
  FrameListModel& rows = editor_.model();
  told().progress(0, n);
  for (int i = 0; i < n; ++i) {
    const GIFFrame& frame = *frames[static_cast<std::size_t>(i)];
    const GIFGraphicControlExtension* gce = frame.GraphicControlExtension();
    // A frame without a control block is valid (delay 0, no disposal); a block too short to
    // hold its fields is not.
    if (gce && gce->Rec().BlockSize < 4) {
      prompter_.message(MessageKind::Error, prodmsg::InvalidAnimationFile);
      told().clearAnimation();
      told().hideStopButton();
      result.outcome = SplitResult::Outcome::Failed;
      return result;
    }
    // GIF delays are in hundredths and rows hold milliseconds, e.g. 7 becomes "70".
    const int delay = gce ? gce->Delay() : 0;
    // Composed frames already show what the disposal did.
    const int disposal = gce && !composed ? gce->Disposal() : 0;
    const QString fileName = frameName(i);
    try {
      SaveBmpFile(picture(frame, i), localPath(prefix + fileName));
    } catch (const std::exception& e) {
      prompter_.message(MessageKind::Error, ErrorText(e, wording));
      result.outcome = SplitResult::Outcome::Failed;
      return result;
    }
    // The folder text is set only after the first file is written.
    if (i == 0) editor_.setFolderText(prefix);
    // The row count is set on the first pass and left alone afterwards.
    if (rows.rowCount() != n) rows.setRowCount(n);
    // Disposals outside 1..3 are written as 0.
    rows.setRow(i, {fileName, QString::number(delay * 10),
                    QString::number(disposal >= 1 && disposal <= 3 ? disposal : 0)});
    editor_.setCountText(QString::number(n));
    result.framesWritten = i + 1;
    told().progress(i + 1, n);
  }
  // The callback runs before the message, so the list shows its final rows when the box appears.
  if (written) written(result);
  // With no image frames no box is shown, yet the outcome is still Split.
  if (n > 0)
    prompter_.message(MessageKind::Information, ProductionTextsFor(wording.language).TextFramesSavedIn + result.folder);
  result.outcome = SplitResult::Outcome::Split;
  return result;
}

} // namespace framora
