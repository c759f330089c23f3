/*
 * Records screen frames into numbered files and supplies the helpers around a recording. start()
 * checks the settings, opens a capture source, sizes a byte-bounded queue and launches one
 * grabbing thread and several writer threads. grabLoop stamps each packet with a time on a clock
 * that leaves out pauses and queues it; writeLoop converts it to 4-byte BGR when needed and writes
 * it as PNG or BMP into a newly created file. mutex_ guards the queue, done_ and the timing
 * fields. stop() joins the grabber first, then sets writersDone_ so the writers drain the queue
 * before they exit.
 */
#include "video/ScreenRecorder.h"

#include "libav/LibavPtr.h"
#include "video/CaptureSource.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/time.h>
}

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <png.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSettings>
#include <QThread>

#include <algorithm>
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

namespace framora {

// Rounds to the nearest frame: 2.3 s at 15 fps gives (2300000*15+500000)/1000000 = 35 expected, so
// 30 written frames leave 5 missing; never negative.
long long Recording::missing() const {
  const long long expected = ((endUs - startUs) * fps + 500000) / 1000000;
  return std::max(0LL, expected - static_cast<long long>(frames.size()));
}

QList<int> Recording::delaysMs() const {
  QList<std::int64_t> times;
  for (const RecordedFrame& f : frames) times.append(f.timeUs);
  // Pulls the first time back to startUs when frames before the first written one are gone, so the
  // delays still cover the whole recorded time.
  if (!times.isEmpty()) times.first() = std::min(times.first(), startUs);
  return FrameDelaysMs(times, endUs);
}

// Example: times 0, 33400 and 66700 µs, end 100000 give ms marks 33, 67 and 100, hence delays 33,
// 34 and 33, summing to 100. Rounding marks rather than gaps keeps errors from adding up.
QList<int> FrameDelaysMs(const QList<std::int64_t>& timesUs, std::int64_t endUs) {
  QList<int> delays;
  if (timesUs.isEmpty()) return delays;
  const std::int64_t t0 = timesUs.first();
  auto msFromStart = [t0](std::int64_t t) { return (std::max<std::int64_t>(t - t0, 0) + 500) / 1000; };
  std::int64_t shown = 0;  // ms handed out so far
  for (qsizetype i = 0; i < timesUs.size(); ++i) {
    // The last frame lasts until endUs, but never ends before its own time, so its delay cannot be
    // negative.
    const std::int64_t next = i + 1 < timesUs.size() ? timesUs[i + 1] : std::max(endUs, timesUs[i]);
    // Taking the max with shown keeps every delay non-negative even when the times go backwards.
    const std::int64_t until = std::max(msFromStart(next), shown);
    delays.append(static_cast<int>(until - shown));
    shown = until;
  }
  return delays;
}

// delaysMs yields exactly one delay per frame, so delays[i] always exists.
VideoFrameList RecordedFrameList(const Recording& recording) {
  VideoFrameList list;
  list.folder = recording.folder;
  const QList<int> delays = recording.delaysMs();
  for (qsizetype i = 0; i < recording.frames.size(); ++i)
    list.rows.append({recording.frames[i].file, QString::number(delays[i]), QStringLiteral("0")});
  list.count = static_cast<int>(list.rows.size());
  list.width = recording.width;
  list.height = recording.height;
  return list;
}

// The width 4 is a minimum: 7 gives "rec0007.png", 12345 gives "rec12345.bmp".
QString RecordedFrameFileName(long long number, FrameFileFormat format) {
  return QStringLiteral("rec%1.%2")
      .arg(number, 4, 10, QLatin1Char('0'))
      .arg(format == FrameFileFormat::Png ? QStringLiteral("png") : QStringLiteral("bmp"));
}

QString RecordedFrameIn(const QString& folder) {
  // Links, broken ones too, and anything else of such a name count: nothing there is written over.
  const QStringList names = QDir(folder).entryList({QStringLiteral("rec*.png"), QStringLiteral("rec*.bmp")},
                                                   QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                                   QDir::Name);
  // Names are sorted, so the reported one is the same from call to call; empty when none matches.
  return names.value(0);
}

std::optional<QRect> ParseRegion(const QString& text) {
  // At most five digits per field keeps toInt far from overflow, and with no sign allowed x and y
  // are never negative; "640x480+10+20" becomes a 640x480 rectangle at (10,20).
  static const QRegularExpression shape(QStringLiteral("^([0-9]{1,5})x([0-9]{1,5})\\+([0-9]{1,5})\\+([0-9]{1,5})$"));
  const QRegularExpressionMatch m = shape.match(text.trimmed());
  if (!m.hasMatch()) return std::nullopt;
  const QRect r(m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt());
  // A zero size such as "0x480+0+0" matches the pattern but is refused here.
  if (r.width() < 1 || r.height() < 1) return std::nullopt;
  return r;
}

QString X11Unavailable(const std::function<QString(const char*)>& env) {
  const bool wayland = !env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == QLatin1String("wayland");
  // A set DISPLAY always permits an attempt, even in a Wayland session (XWayland); the Wayland
  // test only picks the message.
  if (!env("DISPLAY").isEmpty()) return {};
  if (wayland)
    return QStringLiteral(
        "Screen recording needs X11, and this Wayland session gives no X11 display. It works in an X11 session "
        "(choose \"GNOME on Xorg\" or an X11 session at login) and, for windows that run through XWayland, "
        "when XWayland is running (DISPLAY set).");
  return QStringLiteral("Screen recording needs an X11 display, and DISPLAY is not set.");
}

QString X11Unavailable() {
  return X11Unavailable([](const char* name) { return qEnvironmentVariable(name); });
}

CaptureBackend ChooseCaptureBackend(const std::function<QString(const char*)>& env) {
  // Unlike X11Unavailable, DISPLAY plays no part: a Wayland session takes the portal even when
  // XWayland is running.
  const bool wayland = !env("WAYLAND_DISPLAY").isEmpty() || env("XDG_SESSION_TYPE") == QLatin1String("wayland");
  return wayland ? CaptureBackend::Portal : CaptureBackend::X11;
}

CaptureBackend ChooseCaptureBackend() {
  return ChooseCaptureBackend([](const char* name) { return qEnvironmentVariable(name); });
}

static const QString kRestoreTokenKey = QStringLiteral("recorder/portal_restore_token");

QString LoadRestoreToken(const QString& stateFile) {
  if (stateFile.isEmpty()) return {};
  // A missing key gives an empty token.
  return QSettings(stateFile, QSettings::IniFormat).value(kRestoreTokenKey).toString();
}

void KeepRestoreToken(const QString& stateFile, const QString& token) {
  // An empty token is not written, so a kept token survives a recording in which the desktop gave
  // none.
  if (stateFile.isEmpty() || token.isEmpty()) return;
  QSettings(stateFile, QSettings::IniFormat).setValue(kRestoreTokenKey, token);
}

namespace {

struct FileCloser {
  void operator()(std::FILE* f) const {
    if (f) std::fclose(f);
  }
};

// A new frame file, never an existing one nor through a link: what lies at the name (another
// recording's frame, a link planted in a shared folder) is left as it is.
std::FILE* createExclusively(const QString& path) {
  // O_EXCL fails with EEXIST when anything lies at the name, O_NOFOLLOW refuses a link as the last
  // component, and O_CLOEXEC keeps the descriptor out of child processes; 0666 is narrowed by the
  // umask.
  const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE* f = ::fdopen(fd, "wb");
  if (!f) ::close(fd);
  return f;
}

// Writes rows of 4-byte B,G,R,x pixels as a 24-bit PNG; false with errno-like text in `why`.
bool writePng(std::FILE* file, const std::uint8_t* pixels, int stride, int width, int height, QString& why) {
  // No error handlers are given, so libpng's defaults apply and an error jumps back to the setjmp
  // below.
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    why = QStringLiteral("out of memory");
    return false;
  }
  // Any libpng failure after this point returns here; errno is whatever the failing write left,
  // EIO when that is zero (the caller clears errno beforehand).
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    why = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
  }
  png_init_io(png, file);
  // Speed over size: screen pictures compress well even at the lowest level.
  png_set_compression_level(png, 1);
  // Only the SUB filter is allowed, so libpng does not try the other filters on each row.
  png_set_filter(png, 0, PNG_FILTER_SUB);
  png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // BGR order plus a filler byte after the colour let the 4-byte B,G,R,x rows go in unchanged
  // while 3-byte RGB pixels are stored.
  png_set_bgr(png);
  png_set_filler(png, 0, PNG_FILLER_AFTER);
  // Rows are addressed by stride, which may exceed width*4.
  for (int y = 0; y < height; ++y) png_write_row(png, const_cast<png_bytep>(pixels + std::ptrdiff_t(y) * stride));
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

void putLe(std::vector<std::uint8_t>& b, std::size_t at, std::uint32_t v, int bytes) {
  // Lowest byte first: v=54 with 4 bytes writes 36 00 00 00.
  for (int i = 0; i < bytes; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}

// The same pixels as a 24-bit bottom-up BMP.
bool writeBmp(std::FILE* file, const std::uint8_t* pixels, int stride, int width, int height, QString& why) {
  // Rows are padded to a multiple of 4 bytes: width 5 needs 15 bytes, and (15+3)&~3 = 16.
  const std::uint32_t rowBytes = (std::uint32_t(width) * 3 + 3) & ~3u;
  // 54 bytes are the 14-byte file header and the 40-byte info header; the zero fill covers
  // compression none, resolution, palette counts and row padding.
  std::vector<std::uint8_t> out(54 + std::size_t(rowBytes) * height, 0);
  out[0] = 'B';
  out[1] = 'M';
  putLe(out, 2, std::uint32_t(out.size()), 4);
  putLe(out, 10, 54, 4);
  putLe(out, 14, 40, 4);
  putLe(out, 18, std::uint32_t(width), 4);
  // A positive height marks a bottom-up image, which is why rows are copied in reverse below.
  putLe(out, 22, std::uint32_t(height), 4);
  putLe(out, 26, 1, 2);
  putLe(out, 28, 24, 2);
  putLe(out, 34, rowBytes * std::uint32_t(height), 4);
  for (int y = 0; y < height; ++y) {
    const std::uint8_t* src = pixels + std::ptrdiff_t(height - 1 - y) * stride;
    std::uint8_t* dst = out.data() + 54 + std::size_t(y) * rowBytes;
    // BMP keeps 24-bit pixels as B,G,R, so the first three bytes copy straight and the fourth is
    // dropped.
    for (int x = 0; x < width; ++x, src += 4, dst += 3) std::memcpy(dst, src, 3);
  }
  if (std::fwrite(out.data(), 1, out.size(), file) != out.size()) {
    why = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
    return false;
  }
  return true;
}

} // namespace

// One kept grab: its file number, its time on the recording's clock, and the packet holding its
// pixels.
struct ScreenRecorder::Job {
  long long number = 0;
  std::int64_t timeUs = 0;
  av::PacketPtr packet;
};

ScreenRecorder::ScreenRecorder() = default;

ScreenRecorder::~ScreenRecorder() {
  if (running()) cancel();
}

// A monotonic clock in microseconds, so wall-clock changes do not disturb the timing.
std::int64_t ScreenRecorder::nowUs() const { return av_gettime_relative(); }

QString ScreenRecorder::start(const RecordSettings& settings) {
  // The portal's dialog runs an event loop inside open(), in which Record may be pressed again.
  if (running() || opening_) return QStringLiteral("A recording is already running.");
  settings_ = settings;
  const QRect r = settings_.region;
  if (r.width() < 1 || r.height() < 1 || r.x() < 0 || r.y() < 0)
    return QStringLiteral("The area %1x%2+%3+%4 cannot be recorded: it needs a size and a place on the screen.")
        .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y());
  if (settings_.fps < kMinRecordFps || settings_.fps > kMaxRecordFps)
    return QStringLiteral("Frames per second must be %1 to %2, not %3.").arg(kMinRecordFps).arg(kMaxRecordFps).arg(settings_.fps);
  if (!QFileInfo(settings_.folder).isDir())
    return QStringLiteral("The folder %1 does not exist.").arg(settings_.folder);
  // The frames would start at rec0001 again and createExclusively never overwrites, so a folder
  // holding earlier frames is refused up front.
  if (const QString earlier = RecordedFrameIn(settings_.folder); !earlier.isEmpty())
    return QStringLiteral("The folder %1 already holds %2; record into an empty folder or remove the frames of the "
                          "earlier recording.")
        .arg(QDir::toNativeSeparators(settings_.folder), earlier);

  const CaptureBackend backend =
      settings_.backend == CaptureBackend::Automatic ? ChooseCaptureBackend() : settings_.backend;
  auto source = backend == CaptureBackend::Portal ? MakePortalSource() : MakeX11Source();
  opening_ = true;
  const QString why = source->open(settings_);
  opening_ = false;
  if (!why.isEmpty()) return why;
  source_ = std::move(source);
  restoreToken_ = source_->restoreToken();

  // The max with 1 covers a negative error return from av_image_get_buffer_size.
  const int frameBytes = std::max(1, av_image_get_buffer_size(source_->format(), source_->width(), source_->height(), 1));
  // Half a second of frames (at least four) may wait for the writers, at most 256 MB.
  const std::size_t frames = std::max(4, settings_.fps / 2);
  // 1920x1080 BGR0 is 8294400 bytes: at 15 fps, 7 frames give about 58 MB; at 60 fps, 30 frames
  // give about 249 MB, just under the cap. Two frames are always allowed, even when they exceed
  // the cap.
  queueLimit_ = std::max<std::size_t>(2 * std::size_t(frameBytes), std::min<std::size_t>(frames * frameBytes, 256u << 20));
  // Every run starts from fresh state, so one recorder can record again after stop().
  queue_.clear();
  queueBytes_ = 0;
  writersDone_ = false;
  stop_ = false;
  paused_ = false;
  failed_ = false;
  ended_ = false;
  written_ = grabbed_ = dropped_ = 0;
  error_.clear();
  done_.clear();
  pausedUs_ = 0;
  startUs_ = 0;
  begun_ = false;
  int threads = settings_.writerThreads;
  if (threads <= 0) threads = std::clamp(QThread::idealThreadCount(), 1, 4);
  for (int i = 0; i < threads; ++i) writers_.emplace_back([this] { writeLoop(); });
  thread_ = std::thread([this] { grabLoop(); });
  return {};
}

// number rises only for queued frames, so dropped grabs leave no gaps in the file names.
void ScreenRecorder::grabLoop() {
  long long number = 0;
  for (;;) {
    av::PacketPtr packet(av_packet_alloc());
    QString why;
    const bool got = source_->next(packet.get(), why);
    const std::int64_t now = nowUs();
    if (!got) {
      if (!stop_) fail(why);
      std::lock_guard lock(mutex_);
      if (!ended_) {
        // The end is the current time minus all pauses, the one still running included.
        endUs_ = now - pausedUs_ - (paused_ ? now - pauseBegan_ : 0);
        ended_ = true;
      }
      break;
    }
    // The lock is held for the rest of the iteration and released on each continue or break.
    std::unique_lock lock(mutex_);
    if (stop_) {
      // The recording ends at the first grab after Stop, so the last frame lasts its period.
      if (!ended_) {
        // A stop during a pause ends the recording where that pause began.
        endUs_ = paused_ ? pauseBegan_ - pausedUs_ : now - pausedUs_;
        ended_ = true;
      }
      break;
    }
    // Paused grabs are read and thrown away, and are not counted in grabbed_.
    if (paused_) continue;
    if (!begun_) {
      // The recording's clock starts with its first frame.
      startUs_ = now - pausedUs_;
      begun_ = true;
    }
    ++grabbed_;
    const std::size_t bytes = std::size_t(packet->size);
    if (queueBytes_ + bytes > queueLimit_) {
      ++dropped_;  // the writers are behind: keep the grabs on time
      continue;
    }
    auto job = std::make_unique<Job>();
    job->number = ++number;
    job->timeUs = now - pausedUs_;
    job->packet = std::move(packet);
    queueBytes_ += bytes;
    queue_.push_back(std::move(job));
    // One job wakes one writer.
    wake_.notify_one();
  }
}

void ScreenRecorder::writeLoop() {
  // Each writer keeps its own conversion buffer and scaler, so they share no scratch state.
  const QString folder = QDir(settings_.folder).absolutePath() + QLatin1Char('/');
  std::vector<std::uint8_t> converted;
  av::SwsPtr sws;
  for (;;) {
    std::unique_ptr<Job> job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return !queue_.empty() || writersDone_; });
      // A writer exits only on an empty queue, so frames queued before stop() still get written.
      if (queue_.empty()) return;
      job = std::move(queue_.front());
      queue_.pop_front();
      queueBytes_ -= std::size_t(job->packet->size);
      // After a failure, jobs are still popped so the queue drains and the writers can finish.
      if (failed_) continue;  // nothing more after a failed write
    }
    // source_ stays alive until stop() has joined every writer.
    const int w = source_->width(), h = source_->height();
    const std::uint8_t* pixels = job->packet->data;
    int stride = 0;
    {
      std::uint8_t* planes[4] = {};
      int lines[4] = {};
      const AVPixelFormat format = source_->format();
      // With alignment 1 this gives the plane pointers and line sizes of the tightly packed
      // packet; plane 0's line size is the stride.
      av_image_fill_arrays(planes, lines, job->packet->data, format, w, h, 1);
      stride = lines[0];
      if (format != AV_PIX_FMT_BGR0 && format != AV_PIX_FMT_BGRA) {
        // Screens of other depths: converted to the 4-byte layout the writers take.
        sws.reset(sws_getCachedContext(sws.release(), w, h, format, w, h, AV_PIX_FMT_BGR0, SWS_POINT, nullptr,
                                       nullptr, nullptr));
        converted.resize(std::size_t(w) * h * 4);
        std::uint8_t* dst[4] = {converted.data()};
        const int dstLines[4] = {w * 4};
        if (sws) sws_scale(sws.get(), planes, lines, 0, h, dst, dstLines);
        pixels = converted.data();
        stride = w * 4;
      }
    }
    const QString name = RecordedFrameFileName(job->number, settings_.format);
    const QString path = folder + name;
    QString why;
    // errno is cleared so the message reports this open's error.
    errno = 0;
    std::unique_ptr<std::FILE, FileCloser> file(createExclusively(path));
    const bool created = file != nullptr;
    bool ok = created;
    if (!ok) why = QString::fromLocal8Bit(std::strerror(errno));
    if (ok) {
      ok = settings_.format == FrameFileFormat::Png ? writePng(file.get(), pixels, stride, w, h, why)
                                                    : writeBmp(file.get(), pixels, stride, w, h, why);
      errno = 0;
      if (ok && (std::fflush(file.get()) != 0 || std::ferror(file.get()))) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
      }
      // The file is closed by hand to check fclose, which can report a delayed write error;
      // release() keeps FileCloser from closing it a second time.
      std::FILE* raw = file.release();
      errno = 0;
      if (std::fclose(raw) != 0 && ok) {
        ok = false;
        why = QString::fromLocal8Bit(std::strerror(errno ? errno : EIO));
      }
    }
    if (!ok) {
      if (created) QFile::remove(path);  // no half-written frame stays behind; what was there before stays
      // fail() sets stop_, so the grabber ends at its next grab.
      fail(QStringLiteral("The frame file %1 could not be written (%2); the recording stopped. The frames written "
                          "before it are kept.")
               .arg(QDir::toNativeSeparators(path), why));
      continue;
    }
    std::lock_guard lock(mutex_);
    // Writers finish out of order; stop() sorts done_.
    done_.emplace_back(job->number, job->timeUs);
    ++written_;
  }
}

// Callable from the grabber and from any writer: the first message and its end time win, later
// calls only keep the flags set.
void ScreenRecorder::fail(const QString& message) {
  std::lock_guard lock(mutex_);
  if (!failed_) {
    error_ = message;
    endUs_ = nowUs() - pausedUs_ - (paused_ ? nowUs() - pauseBegan_ : 0);
    ended_ = true;
  }
  failed_ = true;
  stop_ = true;
}

void ScreenRecorder::pause() {
  std::lock_guard lock(mutex_);
  // Ignored when not running, already paused or stopping.
  if (!running() || paused_ || stop_) return;
  pauseBegan_ = nowUs();
  paused_ = true;
}

void ScreenRecorder::resume() {
  std::lock_guard lock(mutex_);
  if (!paused_) return;
  // Pausing from 10 s to 13 s adds 3 s to pausedUs_, so the clock resumes at 10 s.
  pausedUs_ += nowUs() - pauseBegan_;
  paused_ = false;
}

std::int64_t ScreenRecorder::elapsedMs() const {
  std::lock_guard lock(mutex_);
  if (!begun_) return 0;
  const std::int64_t now = nowUs();
  // Once ended, endUs_ is used, so the counter stops moving.
  const std::int64_t end = ended_ ? endUs_ : now - pausedUs_ - (paused_ ? now - pauseBegan_ : 0);
  return std::max<std::int64_t>(0, end - startUs_) / 1000;
}

Recording ScreenRecorder::stop() {
  Recording rec;
  if (!running()) return rec;
  // stop_ is atomic, so the grabber sees it without the lock, at its next grab.
  stop_ = true;
  // The grabber is joined before writersDone_ is set, so no job can be queued after the writers
  // are told to finish.
  thread_.join();
  {
    std::lock_guard lock(mutex_);
    // Set under the lock, so a writer cannot miss it between testing its wait condition and going
    // to sleep.
    writersDone_ = true;
  }
  wake_.notify_all();
  for (std::thread& t : writers_) t.join();
  writers_.clear();

  // Numbers rise with capture time, so sorting by number gives capture order.
  std::sort(done_.begin(), done_.end());
  rec.folder = QDir(settings_.folder).absolutePath() + QLatin1Char('/');
  for (const auto& [number, time] : done_) rec.frames.append({RecordedFrameFileName(number, settings_.format), time});
  // With no kept frame, start equals end and the duration is zero.
  rec.startUs = begun_ ? startUs_ : endUs_;
  rec.endUs = endUs_;
  rec.width = source_->width();
  rec.height = source_->height();
  // The source is released only after the writers have stopped reading its size and format.
  source_.reset();
  rec.fps = settings_.fps;
  rec.grabbed = grabbed_;
  rec.dropped = dropped_;
  rec.error = error_;
  return rec;
}

void ScreenRecorder::cancel() {
  const Recording rec = stop();
  // Only the files the recording listed as written are removed.
  for (const RecordedFrame& f : rec.frames) QFile::remove(rec.folder + f.file);
}

} // namespace framora
