#include "production/GifBuilder.h"

#include "codec/Limits.h"
#include "platform/Convert.h"
#include "platform/FileFilter.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "production/AnimationEncoder.h"
#include "production/BestGifEncoder.h"
#include "production/FrameEncoder.h"
#include "production/FramePipeline.h"
#include "production/ProductionTexts.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <stdexcept>
#include <vector>

namespace framora {

namespace {

using Col = FrameListModel::Column;

QString messageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

// The image's reduction; with Transparent on, the picked colour is kept exact so that the
// graphic control block finds it in every true-colour frame.
ReductionSettings reductionFor(const GIFImage& image, const BuildInputs& inputs) {
  ReductionSettings settings = image.Reduction();
  if (inputs.transparent) settings.TransparentColor = inputs.transparentColour;
  return settings;
}

constexpr int kClassicMinHundredths = 10, kClassicMaxHundredths = 5000;

// Shows the box of a delay notice unless the observer reports it itself.
void noticeDelay(BuildObserver& tell, Prompter& prompter, int row, BuildObserver::DelayNotice notice,
                 MessageKind kind, const QString& text) {
  if (!tell.delayAdjusted(row, notice, text)) prompter.message(kind, text);
}

// A delay cell in milliseconds -> hundredths, with the boxes the build shows.
int delayHundredths(const QString& cell, int row, BuildObserver& tell, Prompter& prompter) {
  using N = BuildObserver::DelayNotice;
  const std::optional<int> ms = toInt(trimBlanks(cell));
  if (!ms) {
    noticeDelay(tell, prompter, row, N::Invalid, MessageKind::Error, prodmsg::InvalidDelay);
    return 500;
  }
  int h = *ms / 10;
  if (h < kClassicMinHundredths) {
    noticeDelay(tell, prompter, row, N::Raised, MessageKind::Information, prodmsg::MinimumDelay);
    h = kClassicMinHundredths;
  }
  if (h > kClassicMaxHundredths) {
    noticeDelay(tell, prompter, row, N::Lowered, MessageKind::Information, prodmsg::MaximumDelay);
    h = kClassicMaxHundredths;
  }
  return h;
}

// A delay cell in milliseconds for a frame encoder, kept to the ms within its limits.
int delayMilliseconds(const QString& cell, int minimum, int maximum, int row, BuildObserver& tell, Prompter& prompter) {
  using N = BuildObserver::DelayNotice;
  const std::optional<int> ms = toInt(trimBlanks(cell));
  if (!ms) {
    noticeDelay(tell, prompter, row, N::Invalid, MessageKind::Error, prodmsg::InvalidDelay);
    return 5000;
  }
  if (*ms < minimum) {
    noticeDelay(tell, prompter, row, N::Raised, MessageKind::Information, QStringLiteral("Minimum delay %1ms!").arg(minimum));
    return minimum;
  }
  if (*ms > maximum) {
    noticeDelay(tell, prompter, row, N::Lowered, MessageKind::Information, QStringLiteral("Maximum delay %1ms!").arg(maximum));
    return maximum;
  }
  return *ms;
}

} // namespace

struct GifBuilder::Run {
  const BuildInputs& inputs;
  BuildObserver& tell;
  const std::vector<FrameRow>& rows;
  const std::vector<QString>& paths;
  int width, height;
  int threads;
  IdleHandler idle;
  bool& cursor;  // the busy cursor is still shown
};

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
  return ms && *ms / 10 < kClassicMinHundredths;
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

int GifBuilder::DetectBackgroundIndex(const GIFImage& image) {
  try {
    const GIFFrame& first = image.Images().Frames(0);
    return first.Pixels(0, image.Height() - 1);
  } catch (const std::exception&) {
    prompter_.message(MessageKind::Information, prodmsg::ErrorBackcolorIndex);
    return -1;
  }
}

GIFFrame& GifBuilder::AddFrame(const Picture& picture, int delay, int disposal) {
  if (!currentGif_) throw std::logic_error("AddFrame needs a build in progress");
  return AddFrame(PrepareFrame(picture.Bitmap(), reductionFor(*currentGif_, inputs_)), delay, disposal);
}

GIFFrame& GifBuilder::AddFrame(const PreparedFrame& picture, int delay, int disposal) {
  return AddFrame(PreparedFrame(picture), delay, disposal);
}

GIFFrame& GifBuilder::AddFrame(PreparedFrame&& picture, int delay, int disposal) {
  if (!currentGif_) throw std::logic_error("AddFrame needs a build in progress");
  GIFFrame& frame = currentGif_->Add(std::move(picture));
  if (currentGif_->Images().Count() == 1 && inputs_.loop) GIFAppExtNSLoop::Create(frame).SetLoops(inputs_.loopCount);
  // A picture with its own transparency already brought a control block; a second one would
  // leave readers to choose between two delays and two transparency settings.
  GIFGraphicControlExtension* existing = frame.GraphicControlExtension();
  GIFGraphicControlExtension& gce = existing ? *existing : GIFGraphicControlExtension::Create(frame);
  gce.SetDelay(delay);
  gce.SetDisposal(disposal >= 1 && disposal <= 3 ? disposal : 0);
  if (inputs_.transparent) {
    try {
      gce.SetTransparentColor(inputs_.transparentColour);
    } catch (const std::exception&) {
      gce.SetTransparentColorIndex(autoTransIndex_ & 0xFF);
    }
    gce.SetTransparent(true);
  }
  return frame;
}

BuildResult GifBuilder::CreateAnimatedGif(const BuildInputs& inputs, const OutputPathQuery& outputPath) {
  BuildResult result;
  if (running_) {
    result.outcome = BuildResult::Outcome::Busy;
    return result;
  }
  running_ = true;
  struct Running {
    bool& flag;
    ~Running() { flag = false; }
  } running{running_};
  BuildObserver none;
  BuildObserver& tell = observer ? *observer : none;
  inputs_ = inputs;
  autoTransIndex_ = -1;
  tell.started();
  currentGif_.reset();

  if (model_.cell(0, Col::FileColumn).isEmpty()) {
    prompter_.message(MessageKind::Error, ProductionTextsFor(inputs.language).TextNoImageFiles);
    result.outcome = BuildResult::Outcome::NoImageFiles;
    return result;
  }
  currentGif_ = std::make_unique<GIFImage>();
  // An empty edit (as the video window's import leaves it) means the largest frame's size:
  // the screen starts at 0 and grows to every frame added.
  const auto screenSize = [](const QString& text) -> std::optional<int> {
    const QString t = trimBlanks(text);
    return t.isEmpty() ? std::optional<int>(0) : toInt(t);
  };
  const std::optional<int> width = screenSize(inputs.EditWidth);
  const std::optional<int> height = screenSize(inputs.EditHeight);
  if (!width || !height) {
    prompter_.message(MessageKind::Error, ProductionTextsFor(inputs.language)
                                              .TextSizeNoNumber.arg(trimBlanks(inputs.EditWidth),
                                                                    trimBlanks(inputs.EditHeight)));
    result.outcome = BuildResult::Outcome::BadSize;
    return result;
  }
  // A GIF's header holds 16 bits each way; 0 means the largest frame's.
  if (*width < 0 || *height < 0 || *width > 65535 || *height > 65535) {
    prompter_.message(MessageKind::Error,
                      ProductionTextsFor(inputs.language).TextSizeTooLarge.arg(*width).arg(*height));
    result.outcome = BuildResult::Outcome::BadSize;
    return result;
  }
  currentGif_->SetWidth(*width);
  currentGif_->SetHeight(*height);

  // The rows as they stand now; the list ends at the first row without a file name.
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

  const IdleHandler idle = [&tell] { tell.idle(); };
  const int threads = WorkerThreads(threadCount);
  std::vector<QString> paths;
  paths.reserve(rows.size());
  for (const FrameRow& r : rows) paths.push_back(folder + r.fileName);

  std::unique_ptr<FrameEncoder> frameEncoder = FrameEncoderForExtension(inputs.outputName);
  if (!frameEncoder && inputs.bestGif) frameEncoder = std::make_unique<BestGifEncoder>(*inputs.bestGif);
  if (frameEncoder) {
    currentGif_.reset();
    Run run{inputs, tell, rows, paths, *width, *height, threads, idle, restore.cursor};
    buildFrames(*frameEncoder, run, result, outputPath);
    return result;
  }

  bool failed = false;
  {
    const int workers = threads == 1 ? 0 : threads;  // one thread: everything on this one
    const int window = lookAhead > 0 ? lookAhead : 2 * std::max(1, workers);
    FramePipeline pipeline(paths, reductionFor(*currentGif_, inputs), inputs.language, workers, window);

    tell.progress(0, n);
    for (int i = 0; i < n && !failed; ++i) {
      const FrameRow& row = rows[static_cast<std::size_t>(i)];
      const QString disposalText = trimBlanks(row.disposal);
      const std::optional<int> disposal = toInt(disposalText);
      if (!disposal) {
        prompter_.message(MessageKind::Error, invalidIntegerMessage(disposalText));
        failed = true;
        break;
      }
      LoadedFrame frame = pipeline.take(i, idle);
      if (!frame.error.isEmpty()) {
        prompter_.message(MessageKind::Error, frame.error);
        failed = true;
        break;
      }
      result.lastPicture = frame.picture;
      if (!frame.picture->Warning().empty())
        result.damaged.emplace_back(folder + row.fileName, QString::fromStdString(frame.picture->Warning()));
      tell.picture(frame.picture);
      if (i == 1 && inputs.transparent) {
        GIFImage probe;  // the second frame converted on its own
        try {
          probe.Add(frame.prepared);
        } catch (const std::exception&) {
        }
        autoTransIndex_ = DetectBackgroundIndex(probe);
      }
      const int delay = delayHundredths(row.delay, i, tell, prompter_);
      try {
        AddFrame(std::move(frame.prepared), delay, *disposal);
      } catch (const std::exception& e) {
        prompter_.message(MessageKind::Error, ErrorTextNaming(e, paths[static_cast<std::size_t>(i)], inputs.language));
        failed = true;
        break;
      }
      tell.progress(i + 1, n);
    }
  }
  result.frames = currentGif_->Images().Count();
  result.width = currentGif_->Width();
  result.height = currentGif_->Height();
  if (failed) {
    result.outcome = BuildResult::Outcome::Failed;
    return result;
  }
  tell.busy(false);
  restore.cursor = false;

  const std::unique_ptr<AnimationEncoder> encoder = AnimationEncoderFor(inputs.outputName);
  const EncodeOptions options{inputs.optimize, threads, idle};
  try {
    encoder->prepare(*currentGif_, options);
  } catch (const std::exception& e) {
    prompter_.message(MessageKind::Error, messageOf(e));
    result.outcome = BuildResult::Outcome::Failed;
    return result;
  }
  const QString chosen = outputPath ? outputPath(inputs.outputName) : QString();
  if (chosen.isEmpty()) {
    result.outcome = BuildResult::Outcome::Cancelled;
    return result;
  }
  const QString file = WithExtension(chosen, encoder->extension());
  try {
    encoder->write(*currentGif_, file, options);
    tell.written(file);
    result.sizeText = KilobyteText(FileSizeBytes(file));
  } catch (const std::exception& e) {
    prompter_.message(MessageKind::Error, ErrorText(e, inputs.language));
    result.outcome = BuildResult::Outcome::Failed;
    return result;
  }
  result.savedPath = file;
  result.outcome = BuildResult::Outcome::Saved;
  tell.status(file, result.sizeText);
  return result;
}

void GifBuilder::buildFrames(FrameEncoder& encoder, Run& run, BuildResult& result, const OutputPathQuery& outputPath) {
  const BuildInputs& inputs = run.inputs;
  BuildObserver& tell = run.tell;
  // Every encoder's extension has its row in the format table.
  const OutputFormat& format = *OutputFormatFor(QStringLiteral("frames.") + encoder.extension());
  const int n = static_cast<int>(run.rows.size());
  result.outcome = BuildResult::Outcome::Failed;
  const auto fail = [&](const QString& text) { prompter_.message(MessageKind::Error, text); };

  // As in the classic build, the canvas grows to the largest frame: a size given smaller than
  // a frame does not crop it.
  int width = run.width, height = run.height;
  for (const QString& path : run.paths) {
    std::optional<std::pair<int, int>> size = PictureSizeFromHeader(QFile::encodeName(path).toStdString());
    if (!size) {
      try {
        Picture picture;
        picture.LoadFromFile(QFile::encodeName(path).toStdString());
        size = std::pair(picture.Bitmap().width(), picture.Bitmap().height());
      } catch (const std::exception& e) {
        fail(ErrorTextNaming(e, path, inputs.language));
        return;
      }
    }
    width = std::max(width, size->first);
    height = std::max(height, size->second);
  }
  // Every frame is held on the whole canvas in true colour: refuse what no memory holds.
  if (!Limits{}.frameFits(std::size_t(width), std::size_t(height)) || width > 65535 || height > 65535) {
    fail(ProductionTextsFor(inputs.language)
             .TextCanvasTooLarge.arg(width)
             .arg(height)
             .arg(qulonglong(Limits{}.maxFramePixels)));
    return;
  }
  result.width = width;
  result.height = height;

  FrameEncoderSettings settings;
  settings.width = width;
  settings.height = height;
  settings.loop = inputs.loop;
  settings.loopCount = inputs.loopCount;
  if (inputs.transparent) settings.transparentColour = inputs.transparentColour;
  settings.quality = inputs.quality;
  settings.lossless = inputs.lossless;
  settings.threads = run.threads;
  settings.idle = run.idle;
  try {
    encoder.begin(settings);
  } catch (const std::exception& e) {
    fail(ErrorText(e, inputs.language));
    return;
  }

  const auto load = [&](int i, bool prepare) {
    LoadedFrame out;
    if (prepare && encoder.keeps(i)) return out;
    const QString& path = run.paths[static_cast<std::size_t>(i)];
    try {
      auto picture = std::make_shared<Picture>();
      picture->LoadFromFile(QFile::encodeName(path).toStdString());
      out.canvas = PlaceOnCanvas(picture->Bitmap(), width, height, settings.transparentColour);
      if (prepare) out.work = encoder.prepare(out.canvas);
      out.picture = std::move(picture);
    } catch (const std::exception& e) {
      out.error = ErrorTextNaming(e, path, inputs.language);
    }
    return out;
  };
  const int workers = run.threads == 1 ? 0 : run.threads;
  const int window = lookAhead > 0 ? lookAhead : 2 * std::max(1, workers);
  const bool twoPasses = encoder.wantsFirstPass();
  const int total = twoPasses ? 2 * n : n;
  int done = 0;
  // Every picture is shown, and its damage noted, once: as it is first read.
  const auto loaded = [&](int i, const LoadedFrame& frame) {
    if (!frame.picture) return;
    result.lastPicture = frame.picture;
    if (!frame.picture->Warning().empty())
      result.damaged.emplace_back(run.paths[static_cast<std::size_t>(i)], QString::fromStdString(frame.picture->Warning()));
    tell.picture(frame.picture);
  };
  tell.progress(0, total);
  try {
    if (twoPasses) {
      FramePipeline pipeline([&](int i) { return load(i, false); }, n, workers, window);
      for (int i = 0; i < n; ++i) {
        LoadedFrame frame = pipeline.take(i, run.idle);
        if (!frame.error.isEmpty()) return fail(frame.error);
        loaded(i, frame);
        encoder.look(frame.canvas);
        tell.progress(++done, total);
      }
      encoder.endFirstPass();
    }
    FramePipeline pipeline([&](int i) { return load(i, true); }, n, workers, window);
    for (int i = 0; i < n; ++i) {
      const FrameRow& row = run.rows[static_cast<std::size_t>(i)];
      const QString disposalText = trimBlanks(row.disposal);
      const std::optional<int> disposal = toInt(disposalText);
      if (!disposal) return fail(invalidIntegerMessage(disposalText));
      LoadedFrame frame = pipeline.take(i, run.idle);
      if (!frame.error.isEmpty()) return fail(frame.error);
      if (!twoPasses) loaded(i, frame);
      EncoderFrame added;
      added.index = i;
      added.delayMs = delayMilliseconds(row.delay, format.minimumDelayMs, format.maximumDelayMs, i, tell, prompter_);
      added.disposal = *disposal >= 1 && *disposal <= 3 ? *disposal : 0;
      added.image = std::move(frame.canvas);
      added.prepared = std::move(frame.work);
      encoder.add(std::move(added));
      result.frames = i + 1;
      tell.progress(++done, total);
    }
  } catch (const std::exception& e) {
    return fail(ErrorText(e, inputs.language));
  }
  tell.busy(false);
  run.cursor = false;

  const QString chosen = outputPath ? outputPath(inputs.outputName) : QString();
  if (chosen.isEmpty()) {
    result.outcome = BuildResult::Outcome::Cancelled;
    return;
  }
  const QString file = WithExtension(chosen, encoder.extension());
  try {
    encoder.finish(file);
    if (const int written = encoder.framesWritten(); written >= 0) result.frames = written;
    tell.written(file);
    result.sizeText = KilobyteText(FileSizeBytes(file));
  } catch (const std::exception& e) {
    return fail(ErrorText(e, inputs.language));
  }
  result.savedPath = file;
  result.outcome = BuildResult::Outcome::Saved;
  tell.status(file, result.sizeText);
}

} // namespace framora
