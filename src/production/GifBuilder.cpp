#include "production/GifBuilder.h"

#include "codec/Limits.h"
#include "platform/Convert.h"
#include "platform/FileFilter.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "production/FrameEncoder.h"
#include "production/FramePipeline.h"
#include "production/GifEncoder.h"
#include "production/ProductionTexts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <malloc.h>
#include <stdexcept>
#include <vector>

namespace framora {

namespace {

using Col = FrameListModel::Column;

// Thrown on the calling thread once cancel() was asked; not a std::exception, so no error
// handler of the build takes it for a failure.
struct BuildStopped {};

// Shows the box of a delay notice unless the observer reports it itself.
void noticeDelay(BuildObserver& tell, Prompter& prompter, int row, BuildObserver::DelayNotice notice,
                 MessageKind kind, const QString& text) {
  if (!tell.delayAdjusted(row, notice, text)) prompter.message(kind, text);
}

// A delay in units of the encoder's rule kept within its limits, with the boxes the build shows.
int clampedUnits(int units, const DelayRule& rule, int row, BuildObserver& tell, Prompter& prompter) {
  using N = BuildObserver::DelayNotice;
  if (units < rule.minimum) {
    noticeDelay(tell, prompter, row, N::Raised, MessageKind::Information, rule.raised);
    units = rule.minimum;
  } else if (units > rule.maximum) {
    noticeDelay(tell, prompter, row, N::Lowered, MessageKind::Information, rule.lowered);
    units = rule.maximum;
  }
  return units;
}

// A delay cell in milliseconds; a cell that is no number gets the rule's replacement, with its box.
int cellMilliseconds(const QString& cell, const DelayRule& rule, int row, BuildObserver& tell, Prompter& prompter) {
  const std::optional<int> ms = toInt(trimBlanks(cell));
  if (ms) return *ms;
  noticeDelay(tell, prompter, row, BuildObserver::DelayNotice::Invalid, MessageKind::Error, prodmsg::InvalidDelay);
  return rule.invalid * rule.unitMs;
}

// A delay cell in milliseconds, kept to the encoder's unit within its limits, with the boxes
// the build shows.
int delayMilliseconds(const QString& cell, const DelayRule& rule, int row, BuildObserver& tell, Prompter& prompter) {
  const std::optional<int> ms = toInt(trimBlanks(cell));
  if (!ms) return cellMilliseconds(cell, rule, row, tell, prompter);
  return clampedUnits(*ms / rule.unitMs, rule, row, tell, prompter) * rule.unitMs;
}

} // namespace

QString FrameFolderOf(const QString& folderText) {
  QString folder = trimBlanks(folderText);
  if (!folder.endsWith(pathSeparator())) folder += pathSeparator();
  return folder;
}

QString GifSaveFilter() {
  return qtFileFilter(QStringLiteral("All (*.gif;*.bmp)|*.gif;*.bmp|GIF Image (*.gif)|*.gif|Bitmaps (*.bmp)|*.bmp"));
}

bool BelowClassicDelayFloor(const QString& cell) {
  const std::optional<int> ms = toInt(trimBlanks(cell));
  return ms && *ms / 10 < ClassicGifEncoder(false).delayRule().minimum;
}

std::int64_t FileSizeBytes(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly))
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()),
                    QStringLiteral("Datei \"%1\" kann nicht ge\u00f6ffnet werden. %2").arg(path, file.errorString()));
  const qint64 size = file.size();
  return size < 0 ? 0 : size;
}

QString KilobyteText(std::int64_t bytes) { return QString::number(bytes / 1024) + QStringLiteral(" Kb"); }

QString WithExtension(const QString& fileName, const QString& extension) {
  const qsizetype slash = fileName.lastIndexOf(u'/');
  const qsizetype dot = fileName.lastIndexOf(u'.');
  const QString stem = dot > slash ? fileName.left(dot) : fileName;
  return stem + u'.' + extension;
}

QString WithGifExtension(const QString& fileName) { return WithExtension(fileName, QStringLiteral("gif")); }

GifBuilder::GifBuilder(const FrameListModel& model, Prompter& prompter) : model_(model), prompter_(prompter) {}
GifBuilder::~GifBuilder() = default;

void GifBuilder::cancel() {
  if (running_) cancelRequested_ = true;
}

int GifBuilder::DetectBackgroundIndex(const GIFImage& image) {
  try {
    const GIFFrame& first = image.Images().Frames(0);
    return first.Pixels(0, image.Height() - 1);
  } catch (const std::exception&) {
    prompter_.message(MessageKind::Information, prodmsg::ErrorBackcolorIndex);
    return -1;
  }
}

GIFImage* GifBuilder::CurrentGif() const { return classic_ ? &classic_->Image() : nullptr; }

void GifBuilder::ReleaseCurrentGif() {
  classic_ = nullptr;
  encoder_.reset();
}

int GifBuilder::AutoTransIndex() const { return classic_ ? classic_->AutoTransIndex() : -1; }

GIFFrame& GifBuilder::AddFrame(const Picture& picture, int delay, int disposal) {
  if (!classic_) throw std::logic_error("AddFrame needs a build in progress");
  return AddFrame(classic_->Reduce(picture), delay, disposal);
}

GIFFrame& GifBuilder::AddFrame(const PreparedFrame& picture, int delay, int disposal) {
  return AddFrame(PreparedFrame(picture), delay, disposal);
}

GIFFrame& GifBuilder::AddFrame(PreparedFrame&& picture, int delay, int disposal) {
  if (!classic_) throw std::logic_error("AddFrame needs a build in progress");
  return classic_->AddFrame(std::move(picture), delay, disposal);
}

BuildResult GifBuilder::CreateAnimatedGif(const BuildInputs& inputs, const OutputPathQuery& outputPath) {
  BuildResult result;
  if (running_) {
    result.outcome = BuildResult::Outcome::Busy;
    return result;
  }
  running_ = true;
  cancelRequested_ = false;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};
  BuildObserver none;
  BuildObserver& tell = observer ? *observer : none;
  tell.started();
  ReleaseCurrentGif();

  if (model_.cell(0, Col::FileColumn).isEmpty()) {
    prompter_.message(MessageKind::Error, ProductionTextsFor(inputs.wording.language).TextNoImageFiles);
    result.outcome = BuildResult::Outcome::NoImageFiles;
    return result;
  }
  // The format table chooses the encoder; a name of no format gets GIF's.
  const OutputFormat* format = OutputFormatFor(inputs.outputName);
  if (!format) format = &OutputFormats().front();
  encoder_ = format->make(QFileInfo(inputs.outputName).suffix().toLower(), {inputs.bestGif, inputs.optimize});
  FrameEncoder& encoder = *encoder_;
  // Blocks of 4 MB and more (a large frame's pixels) each get their own mapping, returned to the
  // system when freed. Otherwise glibc raises its threshold to the size of a freed one and takes
  // such frames from the heap, which the small blocks that stay between them (an encoder's
  // finished frames) keep growing. A GIF build keeps up to 16 MB freed at the top of a heap, so
  // that smaller frames, freed and taken again for every frame, are not handed back and faulted
  // in anew (a tenth of the best writer's time on 1280x720). FFmpeg's encoders have many
  // threads, each with a heap of its own, where that adds up: they keep glibc's 128 KB.
  mallopt(M_MMAP_THRESHOLD, 4 << 20);
  mallopt(M_TRIM_THRESHOLD, encoder.extension() == QLatin1String("gif") ? 16 << 20 : 128 << 10);
  classic_ = dynamic_cast<ClassicGifEncoder*>(encoder_.get());
  if (classic_) classic_->backgroundIndex = [this](const GIFImage& image) { return DetectBackgroundIndex(image); };

  // An empty edit (as the video window's import leaves it) means the largest frame's size:
  // the screen starts at 0 and grows to every frame added.
  const auto screenSize = [](const QString& text) -> std::optional<int> {
    const QString t = trimBlanks(text);
    return t.isEmpty() ? std::optional<int>(0) : toInt(t);
  };
  const std::optional<int> givenWidth = screenSize(inputs.EditWidth);
  const std::optional<int> givenHeight = screenSize(inputs.EditHeight);
  if (!givenWidth || !givenHeight) {
    prompter_.message(MessageKind::Error, ProductionTextsFor(inputs.wording.language)
                                              .TextSizeNoNumber.arg(trimBlanks(inputs.EditWidth),
                                                                    trimBlanks(inputs.EditHeight)));
    result.outcome = BuildResult::Outcome::BadSize;
    return result;
  }
  // A GIF's header holds 16 bits each way; 0 means the largest frame's.
  if (*givenWidth < 0 || *givenHeight < 0 || *givenWidth > 65535 || *givenHeight > 65535) {
    prompter_.message(MessageKind::Error,
                      ProductionTextsFor(inputs.wording.language).TextSizeTooLarge.arg(*givenWidth).arg(*givenHeight));
    result.outcome = BuildResult::Outcome::BadSize;
    return result;
  }

  // The rows as they stand now, read once; the list ends at the first row without a file name.
  std::vector<FrameRow> rows;
  for (int i = 0; i < model_.rowCount() && !trimBlanks(model_.cell(i, Col::FileColumn)).isEmpty(); ++i)
    rows.push_back(model_.row(i));
  const int n = static_cast<int>(rows.size());

  tell.busy(true);
  const QString folder = FrameFolderOf(inputs.EditPfad);
  tell.activity(prodmsg::CreatingGif);
  // Every way out from here removes the cursor and the activity text.
  struct Restore {
    BuildObserver& tell;
    bool cursor = true;
    ~Restore() {
      if (cursor) tell.busy(false);
      tell.activity(QString());
    }
  } restore{tell};

  // A cancel is taken up wherever this thread waits or moves on to the next frame; the worker
  // pools and pipelines end their threads as the exception leaves them.
  const auto checkCancel = [this] {
    if (cancelRequested_) throw BuildStopped{};
  };
  const IdleHandler idle = [&tell, &checkCancel] {
    tell.idle();
    checkCancel();
  };
  const auto stopped = [&] {
    ReleaseCurrentGif();
    result = BuildResult{};
    result.outcome = BuildResult::Outcome::Stopped;
    return result;
  };
  const int threads = WorkerThreads(threadCount);
  std::vector<QString> paths;
  paths.reserve(rows.size());
  for (const FrameRow& r : rows) paths.push_back(folder + r.fileName);
  result.outcome = BuildResult::Outcome::Failed;
  const auto fail = [&](const QString& text) {
    prompter_.message(MessageKind::Error, text);
    return result;
  };

  const Edits& edits = inputs.edits;
  const bool shaping = edits.changesPictures();  // frames go on the canvas for every encoder
  const bool retimed = edits.changesTimeline();
  const auto badEdits = [&](const QString& text) {
    fail(text);
    result.outcome = BuildResult::Outcome::BadEdits;
    return result;
  };
  if (const QString err = EditsError(edits, inputs.wording.language); !err.isEmpty()) return badEdits(err);
  int width = *givenWidth, height = *givenHeight;
  if (encoder.onCanvas() || shaping) {
    // As in the classic build, the canvas grows to the largest frame: a size given smaller than
    // a frame does not crop it.
    for (const QString& path : paths) {
      std::optional<std::pair<int, int>> size = PictureSizeFromHeader(QFile::encodeName(path).toStdString());
      if (!size) {
        try {
          Picture picture;
          picture.LoadFromFile(QFile::encodeName(path).toStdString());
          size = std::pair(picture.Bitmap().width(), picture.Bitmap().height());
        } catch (const std::exception& e) {
          return fail(ErrorTextNaming(e, path, inputs.wording));
        }
      }
      width = std::max(width, size->first);
      height = std::max(height, size->second);
    }
    // Every frame is held on the whole canvas in true colour: refuse what no memory holds.
    if (!Limits{}.frameFits(std::size_t(width), std::size_t(height)) || width > 65535 || height > 65535)
      return fail(ProductionTextsFor(inputs.wording.language)
                      .TextCanvasTooLarge.arg(width)
                      .arg(height)
                      .arg(qulonglong(Limits{}.maxFramePixels)));
    result.width = width;
    result.height = height;
  }
  if (const QString err = EditsErrorFor(edits, n, width, height, inputs.wording.language); !err.isEmpty()) return badEdits(err);
  // The logical screen: the edited size.
  const PictureSize screen = shaping ? EditedSize(edits, width, height) : PictureSize{width, height};
  if (shaping) {
    if (!Limits{}.frameFits(std::size_t(screen.width), std::size_t(screen.height)))
      return fail(ProductionTextsFor(inputs.wording.language)
                      .TextCanvasTooLarge.arg(screen.width)
                      .arg(screen.height)
                      .arg(qulonglong(Limits{}.maxFramePixels)));
    result.width = screen.width;
    result.height = screen.height;
  }

  FrameEncoderSettings settings;
  settings.width = screen.width;
  settings.height = screen.height;
  settings.loop = inputs.loop;
  settings.loopCount = inputs.loopCount;
  if (inputs.transparent) settings.transparentColour = inputs.transparentColour;
  settings.quality = inputs.quality;
  settings.lossless = inputs.lossless;
  settings.threads = threads;
  settings.idle = idle;
  try {
    encoder.begin(settings);
  } catch (const std::exception& e) {
    return fail(ErrorText(e, inputs.wording));
  }

  // A row's picture as loaded, and on the canvas when wanted (no canvas read ahead: on its own size).
  const auto read = [&](int row, bool onCanvas) {
    LoadedFrame out;
    const QString& path = paths[static_cast<std::size_t>(row)];
    try {
      auto picture = std::make_shared<Picture>();
      picture->LoadFromFile(QFile::encodeName(path).toStdString());
      const Bitmap& b = picture->Bitmap();
      if (onCanvas)
        out.canvas = PlaceOnCanvas(b, width > 0 ? width : b.width(), height > 0 ? height : b.height(),
                                   settings.transparentColour);
      out.picture = std::move(picture);
    } catch (const std::exception& e) {
      out.error = ErrorTextNaming(e, path, inputs.wording);
    }
    return out;
  };
  const int workers = threads == 1 ? 0 : threads;  // one thread: everything on this one
  const int window = lookAhead > 0 ? lookAhead : 2 * std::max(1, workers);
  const DelayRule delayRule = encoder.delayRule();

  // The edited timeline: frame k shows row sourceOf(k). Duplicates are found on the canvas,
  // reading the trimmed rows once more, one frame held at a time.
  std::vector<TimelineFrame> timeline;
  std::vector<int> units;  // retimed: each frame's delay in the rule's units, the rounding carried
  const RowRange trimmed = TrimmedRows(edits, n);
  const int dedupeRows = edits.dedupeThreshold >= 0 ? trimmed.last - trimmed.first + 1 : 0;
  if (retimed) {
    std::vector<int> delays(rows.size());
    for (int i = trimmed.first; i <= trimmed.last; ++i)
      delays[std::size_t(i)] = cellMilliseconds(rows[std::size_t(i)].delay, delayRule, i, tell, prompter_);
    std::vector<bool> duplicate(rows.size(), false);
    if (dedupeRows > 0) try {
      tell.progress(0, dedupeRows);
      FramePipeline pipeline([&](int j) { return read(trimmed.first + j, true); }, dedupeRows, workers, window);
      RgbaImage kept;
      for (int j = 0; j < dedupeRows; ++j) {
        checkCancel();
        LoadedFrame frame = pipeline.take(j, idle);
        if (!frame.error.isEmpty()) return fail(frame.error);
        if (j > 0 && SameWithin(kept, frame.canvas, edits.dedupeThreshold))
          duplicate[std::size_t(trimmed.first + j)] = true;
        else
          kept = std::move(frame.canvas);
        tell.progress(j + 1, dedupeRows);
      }
    } catch (const BuildStopped&) {
      return stopped();
    }
    timeline = EditTimeline(delays, edits, duplicate);
    long long end = 0;
    for (const TimelineFrame& f : timeline) {
      const long long before = (end * 2 + delayRule.unitMs) / (2 * delayRule.unitMs);
      end += f.delayMs;
      units.push_back(int((end * 2 + delayRule.unitMs) / (2 * delayRule.unitMs) - before));
    }
  }
  const int frames = retimed ? int(timeline.size()) : n;
  const auto sourceOf = [&](int k) { return retimed ? timeline[std::size_t(k)].source : k; };

  // Frames of a first pass the encoder does not keep itself are held for the second within a
  // fixed budget, so that a short clip is decoded (and edited) once.
  constexpr std::size_t kCanvasKeptBudget = std::size_t(128) << 20;
  std::vector<RgbaImage> canvasKept(encoder.wantsFirstPass() ? std::size_t(frames) : 0);
  std::size_t canvasKeptBytes = 0;
  static const Picture noPicture;

  // The frame source, on the workers: decode, place on the canvas, edit, let the encoder prepare.
  const auto load = [&](int k, bool prepare) {
    LoadedFrame out;
    if (prepare && encoder.keeps(k)) {
      try {
        out.work = encoder.prepareKept(k);
      } catch (const std::exception& e) {
        out.error = ErrorTextNaming(e, paths[static_cast<std::size_t>(sourceOf(k))], inputs.wording);
      }
      if (out.work || !out.error.isEmpty()) return out;
    }
    const bool held = prepare && !canvasKept.empty() && !canvasKept[std::size_t(k)].pixels.empty();
    if (held) {
      out.canvas = std::move(canvasKept[std::size_t(k)]);
    } else {
      out = read(sourceOf(k), encoder.onCanvas() || shaping);
      if (!out.error.isEmpty()) return out;
    }
    try {
      if (shaping && !held) out.canvas = EditPicture(std::move(out.canvas), edits, k);
      if (prepare) out.work = encoder.prepare(k, out.picture ? *out.picture : noPicture, out.canvas);
      if (out.work && !encoder.needsCanvasWhenPrepared()) out.canvas = {};
    } catch (const std::exception& e) {
      out.error = ErrorTextNaming(e, paths[static_cast<std::size_t>(sourceOf(k))], inputs.wording);
    }
    return out;
  };
  const bool twoPasses = encoder.wantsFirstPass();
  const int total = twoPasses ? 2 * frames : frames;
  int done = 0;
  // Every picture is shown, and its damage noted, once: as it is first read.
  const auto loaded = [&](int k, const LoadedFrame& frame) {
    if (!frame.picture) return;
    result.lastPicture = frame.picture;
    if (!frame.picture->Warning().empty())
      result.damaged.emplace_back(paths[static_cast<std::size_t>(sourceOf(k))],
                                  QString::fromStdString(frame.picture->Warning()));
    tell.picture(frame.picture);
  };
  // The classic screen grows with its frames, failed build or not.
  const auto classicScreen = [&] {
    if (!classic_) return;
    result.frames = classic_->Image().Images().Count();
    result.width = classic_->Image().Width();
    result.height = classic_->Image().Height();
  };
  tell.progress(0, total);
  try {
    if (twoPasses) {
      FramePipeline pipeline([&](int i) { return load(i, false); }, frames, workers, window);
      for (int i = 0; i < frames; ++i) {
        checkCancel();
        LoadedFrame frame = pipeline.take(i, idle);
        if (!frame.error.isEmpty()) return fail(frame.error);
        loaded(i, frame);
        if (!encoder.look(frame.canvas) && canvasKeptBytes + frame.canvas.pixels.size() <= kCanvasKeptBudget) {
          canvasKeptBytes += frame.canvas.pixels.size();
          canvasKept[std::size_t(i)] = std::move(frame.canvas);
        }
        tell.progress(++done, total);
      }
      encoder.endFirstPass();
    }
    FramePipeline pipeline([&](int i) { return load(i, true); }, frames, workers, window);
    for (int i = 0; i < frames; ++i) {
      checkCancel();
      const int source = sourceOf(i);
      const FrameRow& row = rows[static_cast<std::size_t>(source)];
      const QString disposalText = trimBlanks(row.disposal);
      const std::optional<int> disposal = toInt(disposalText);
      if (!disposal) {
        classicScreen();
        return fail(invalidIntegerMessage(disposalText));
      }
      LoadedFrame frame = pipeline.take(i, idle);
      if (!frame.error.isEmpty()) {
        classicScreen();
        return fail(frame.error);
      }
      if (!twoPasses) loaded(i, frame);
      EncoderFrame added;
      added.index = i;
      added.picture = std::move(frame.picture);
      added.image = std::move(frame.canvas);
      added.prepared = std::move(frame.work);
      encoder.taken(added);
      added.delayMs = retimed ? clampedUnits(units[std::size_t(i)], delayRule, source, tell, prompter_) * delayRule.unitMs
                              : delayMilliseconds(row.delay, delayRule, i, tell, prompter_);
      added.disposal = *disposal >= 1 && *disposal <= 3 ? *disposal : 0;
      try {
        encoder.add(std::move(added));
      } catch (const std::exception& e) {
        classicScreen();
        return fail(ErrorTextNaming(e, paths[static_cast<std::size_t>(source)], inputs.wording));
      }
      result.frames = i + 1;
      tell.progress(++done, total);
    }
  } catch (const BuildStopped&) {
    return stopped();
  } catch (const std::exception& e) {
    classicScreen();
    return fail(ErrorText(e, inputs.wording));
  }
  classicScreen();
  tell.busy(false);
  restore.cursor = false;

  try {
    encoder.endFrames();
    checkCancel();
  } catch (const BuildStopped&) {
    return stopped();
  } catch (const std::exception& e) {
    return fail(ErrorText(e, inputs.wording));
  }
  const QString chosen = outputPath ? outputPath(inputs.outputName) : QString();
  if (chosen.isEmpty()) {
    result.outcome = BuildResult::Outcome::Cancelled;
    return result;
  }
  const QString file = WithExtension(chosen, encoder.extension());
  try {
    // Every encoder writes the file last, after its steps that wait calling idle.
    checkCancel();
    encoder.finish(file);
    if (const int written = encoder.framesWritten(); written >= 0) result.frames = written;
    tell.written(file);
    result.sizeText = KilobyteText(FileSizeBytes(file));
  } catch (const BuildStopped&) {
    return stopped();
  } catch (const std::exception& e) {
    return fail(ErrorText(e, inputs.wording));
  }
  result.savedPath = file;
  result.outcome = BuildResult::Outcome::Saved;
  tell.status(file, result.sizeText);
  return result;
}

} // namespace framora
