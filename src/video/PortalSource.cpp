// A Wayland desktop through the ScreenCast portal: the portal hands out a PipeWire stream of a
// monitor (or window) in shared memory, and the newest frame is held back from PipeWire. A
// compositor sends a frame only when the picture changes, so the grab thread cuts the area out
// of the held frame at the chosen rate, as x11grab reads the screen.
#include "video/CaptureSource.h"
#include "video/ScreenCastPortal.h"

extern "C" {
#include <libavutil/time.h>
}

#include <pipewire/pipewire.h>
#include <spa/buffer/meta.h>
#include <spa/param/video/format-utils.h>

#include <QRect>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <mutex>

#include <unistd.h>

namespace framora {

namespace {

// Byte positions of blue, green and red in a 4-byte pixel of each format taken.
struct Layout {
  spa_video_format format;
  int b, g, r;
};
// Only these eight 4-byte formats are accepted. Byte 3 of a B,G,R triple at 0,1,2 is the padding
// or alpha byte, so xRGB keeps blue at 3 and red at 1.
constexpr Layout kLayouts[] = {
    {SPA_VIDEO_FORMAT_BGRx, 0, 1, 2}, {SPA_VIDEO_FORMAT_BGRA, 0, 1, 2}, {SPA_VIDEO_FORMAT_RGBx, 2, 1, 0},
    {SPA_VIDEO_FORMAT_RGBA, 2, 1, 0}, {SPA_VIDEO_FORMAT_xRGB, 3, 2, 1}, {SPA_VIDEO_FORMAT_ARGB, 3, 2, 1},
    {SPA_VIDEO_FORMAT_xBGR, 1, 2, 3}, {SPA_VIDEO_FORMAT_ABGR, 1, 2, 3},
};
constexpr auto kFirstFrameWait = std::chrono::seconds(10);
// Matches the Window value of ScreenCastPortal's SourceType, which is the source_type the portal
// reports for a chosen window.
constexpr quint32 kWindowSource = 2;

const Layout* layoutOf(std::uint32_t format) {
  for (const Layout& l : kLayouts)
    if (l.format == format) return &l;
  return nullptr;
}

class PortalSource : public CaptureSource {
public:
  // pw_init must run before any other PipeWire call, and pw_deinit in the destructor balances it.
  PortalSource() { pw_init(nullptr, nullptr); }
  ~PortalSource() override {
    // The stream goes first so that no PipeWire callback can reach this object while the portal
    // session is being closed.
    closeStream();
    portal_.close();
    pw_deinit();
  }

  QString open(const RecordSettings& settings) override;
  bool next(AVPacket* packet, QString& why) override;
  QString restoreToken() const override { return portal_.restoreToken(); }

private:
  static void onStateChanged(void* self, pw_stream_state, pw_stream_state state, const char* error);
  static void onParamChanged(void* self, std::uint32_t id, const spa_pod* param);
  static void onProcess(void* self);
  // A frame held back from PipeWire, and where the area lies in it.
  struct Held {
    pw_buffer* buffer = nullptr;
    const std::uint8_t* pixels = nullptr;
    std::size_t stride = 0;
    QRect area;
    const Layout* layout = nullptr;
  };
  // Whether the buffer holds a picture of the area; where, in `frame`.
  bool look(pw_buffer* buffer, Held& frame);
  // The area of `frame` as B,G,R,x rows.
  static void cut(const Held& frame, std::uint8_t* out);
  void failWith(const QString& error);
  QString beyond(const QSize& screen) const {
    return QStringLiteral("The area %1x%2+%3+%4 reaches beyond the screen (%5x%6).")
        .arg(region_.width()).arg(region_.height()).arg(region_.x()).arg(region_.y())
        .arg(screen.width()).arg(screen.height());
  }
  void closeStream();

  ScreenCastPortal portal_;
  int fps_ = 1;
  QRect region_;   // the area as asked for
  // For example, a region of 800x600+2020+100 on a monitor placed at 1920,0 becomes
  // 800x600+100+100.
  QRect area_;     // the area in the stream's logical pixels
  bool wholeWindow_ = false;
  QSize logical_;  // the stream's logical size; empty when the portal gave none
  pw_thread_loop* loop_ = nullptr;
  pw_context* context_ = nullptr;
  pw_core* core_ = nullptr;
  pw_stream* stream_ = nullptr;
  spa_hook listener_{};
  pw_stream_events events_{};

  // PipeWire's thread only.
  spa_video_info_raw info_{};
  // It is set by the first frame accepted and then pins the size: any later frame whose cut area
  // differs stops the recording.
  QSize taken_;  // the size of the frames so far

  std::mutex mutex_;
  std::condition_variable changed_;
  Held held_;  // the newest frame
  QString error_;
  // The time of the next tick in av_gettime_relative microseconds; 0 until next() is first called.
  std::int64_t due_ = 0;
};

QString PortalSource::open(const RecordSettings& settings) {
  fps_ = settings.fps;
  if (QString why = portal_.start(settings.cursor, settings.restoreToken); !why.isEmpty()) return why;
  const ScreenCastPortal::Stream stream = portal_.stream();
  // The area is cut out of a monitor, in desktop coordinates; a window chosen in the dialog is
  // recorded whole.
  region_ = settings.region;
  wholeWindow_ = stream.sourceType == kWindowSource;
  // Only a monitor stream has a position set, so for a window the region stays as given and is not
  // used to cut anyway.
  area_ = region_.translated(-stream.position);
  logical_ = stream.size;
  // The check is skipped when the portal gave no size. look() then repeats it against the real
  // frame size.
  if (!wholeWindow_ && !logical_.isEmpty() && !QRect(QPoint(), logical_).contains(area_)) return beyond(logical_);

  QString why;
  const int fd = portal_.openPipeWireRemote(why);
  if (fd < 0) return why;
  loop_ = pw_thread_loop_new("framora-capture", nullptr);
  // Each step runs only if the one before succeeded, so closeStream() below can tidy up whatever
  // was made.
  context_ = loop_ ? pw_context_new(pw_thread_loop_get_loop(loop_), nullptr, 0) : nullptr;
  if (!context_ || pw_thread_loop_start(loop_) < 0) {
    ::close(fd);
    return QStringLiteral("PipeWire could not be started in this program.");
  }
  // The thread loop is already running, so PipeWire objects may be created only while holding its
  // lock.
  pw_thread_loop_lock(loop_);
  core_ = pw_context_connect_fd(context_, fd, nullptr, 0);
  if (core_) {
    // The stream is created only on a connected core. Each failure leaves stream_ null, which is
    // the single test after unlocking.
    stream_ = pw_stream_new(core_, "framora-recording",
                            pw_properties_new(PW_KEY_MEDIA_TYPE, "Video", PW_KEY_MEDIA_CATEGORY, "Capture",
                                              PW_KEY_MEDIA_ROLE, "Screen", nullptr));
  }
  if (stream_) {
    events_.version = PW_VERSION_STREAM_EVENTS;
    events_.state_changed = &PortalSource::onStateChanged;
    events_.param_changed = &PortalSource::onParamChanged;
    events_.process = &PortalSource::onProcess;
    pw_stream_add_listener(stream_, &listener_, &events_, this);
    // Shared-memory formats only: no modifiers offered, so no DMA-BUF.
    std::uint8_t buffer[1024];
    spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
    spa_rectangle size{1920, 1080}, smallest{1, 1}, largest{16384, 16384};
    spa_fraction rate{0, 1}, slowest{0, 1}, fastest{1000, 1};
    // In an enum choice the first value is the default, which is why BGRx appears twice among the
    // nine values. The size range from 1x1 to 16384x16384 and the rate range from 0/1 to 1000/1
    // let the compositor pick its own size and rate.
    const spa_pod* params[] = {static_cast<const spa_pod*>(spa_pod_builder_add_object(
        &b, SPA_TYPE_OBJECT_Format, SPA_PARAM_EnumFormat, SPA_FORMAT_mediaType, SPA_POD_Id(SPA_MEDIA_TYPE_video),
        SPA_FORMAT_mediaSubtype, SPA_POD_Id(SPA_MEDIA_SUBTYPE_raw), SPA_FORMAT_VIDEO_format,
        SPA_POD_CHOICE_ENUM_Id(9, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRx, SPA_VIDEO_FORMAT_BGRA,
                               SPA_VIDEO_FORMAT_RGBx, SPA_VIDEO_FORMAT_RGBA, SPA_VIDEO_FORMAT_xRGB,
                               SPA_VIDEO_FORMAT_ARGB, SPA_VIDEO_FORMAT_xBGR, SPA_VIDEO_FORMAT_ABGR),
        SPA_FORMAT_VIDEO_size, SPA_POD_CHOICE_RANGE_Rectangle(&size, &smallest, &largest),
        SPA_FORMAT_VIDEO_framerate, SPA_POD_CHOICE_RANGE_Fraction(&rate, &slowest, &fastest)))};
    // MAP_BUFFERS makes PipeWire map memfd buffers into memory, so look() can read spa_data::data
    // directly.
    const auto flags = static_cast<pw_stream_flags>(PW_STREAM_FLAG_AUTOCONNECT | PW_STREAM_FLAG_MAP_BUFFERS);
    if (pw_stream_connect(stream_, PW_DIRECTION_INPUT, stream.node, flags, params, 1) < 0) {
      pw_stream_destroy(stream_);
      stream_ = nullptr;
    }
  }
  pw_thread_loop_unlock(loop_);
  if (!stream_) {
    closeStream();
    return QStringLiteral("The screen cast's PipeWire stream could not be opened.");
  }

  // The first frame tells the monitor's pixels, and so the frames' size.
  std::unique_lock lock(mutex_);
  // The predicate is checked again after each wake-up. Either onProcess storing a first frame or
  // failWith ends the wait early, and a timeout fills error_ so the same exit path handles it.
  if (!changed_.wait_for(lock, kFirstFrameWait, [this] { return held_.buffer || !error_.isEmpty(); }))
    error_ = QStringLiteral("The screen cast sent no picture within %1 seconds.")
                 .arg(std::chrono::duration_cast<std::chrono::seconds>(kFirstFrameWait).count());
  if (!error_.isEmpty()) {
    const QString error = error_;
    lock.unlock();
    closeStream();
    return error;
  }
  // The size is in the monitor's own pixels, not in logical ones. An 800x600 area on a screen
  // scaled to 200 % records 1600x1200 frames.
  width_ = held_.area.width();
  height_ = held_.area.height();
  // cut() always writes B,G,R then a fourth byte, which is the layout of BGR0.
  format_ = AV_PIX_FMT_BGR0;
  return {};
}

bool PortalSource::next(AVPacket* packet, QString& why) {
  // A tick length in microseconds; at 30 fps it is 33333.
  const std::int64_t period = 1000000 / fps_;
  std::unique_lock lock(mutex_);
  // The first call takes a frame at once and starts the clock there.
  if (due_ == 0) due_ = av_gettime_relative();
  // Wakes come both from the timeout and from notify_all, so the loop re-reads the clock and waits
  // again until the tick is due or an error arrives.
  for (std::int64_t now = av_gettime_relative(); error_.isEmpty() && now < due_; now = av_gettime_relative())
    changed_.wait_for(lock, std::chrono::microseconds(due_ - now));
  if (!error_.isEmpty()) {
    why = error_;
    return false;
  }
  if (av_new_packet(packet, width_ * height_ * 4) < 0) {
    why = QStringLiteral("Out of memory; the recording stopped.");
    return false;
  }
  // The copy is made with mutex_ held, so onProcess cannot give this buffer back to PipeWire while
  // it is being read.
  cut(held_, packet->data);
  // The next tick; ticks already past are missed rather than taken in a burst.
  due_ += period;
  // With due_ at 1033333 after the step, a period of 33333 and a clock of 1100000, (66667 / 33333
  // + 1) = 3 periods are added, making due_ 1133332, the first tick still ahead.
  if (const std::int64_t now = av_gettime_relative(); due_ <= now) due_ += ((now - due_) / period + 1) * period;
  return true;
}

void PortalSource::failWith(const QString& error) {
  std::lock_guard lock(mutex_);
  // Only the first error is kept, so a later state change such as UNCONNECTED after ERROR does not
  // replace the more telling reason.
  if (error_.isEmpty()) error_ = error;
  // Wakes both the first-frame wait in open() and the tick wait in next().
  changed_.notify_all();
}

void PortalSource::onStateChanged(void* self, pw_stream_state, pw_stream_state state, const char* error) {
  auto* s = static_cast<PortalSource*>(self);
  // Runs on PipeWire's thread. Only ERROR and UNCONNECTED end a recording; the other states pass
  // silently.
  if (state == PW_STREAM_STATE_ERROR)
    s->failWith(QStringLiteral("The screen cast failed (%1); the recording stopped.").arg(QString::fromUtf8(error)));
  else if (state == PW_STREAM_STATE_UNCONNECTED)
    s->failWith(QStringLiteral("The desktop ended the screen cast; the recording stopped."));
}

void PortalSource::onParamChanged(void* self, std::uint32_t id, const spa_pod* param) {
  auto* s = static_cast<PortalSource*>(self);
  if (id != SPA_PARAM_Format || !param) return;
  spa_video_info_raw info{};
  // A format outside kLayouts ends the recording here rather than in look(), which would otherwise
  // drop every frame without a word.
  if (spa_format_video_raw_parse(param, &info) < 0 || !layoutOf(info.format)) {
    s->failWith(QStringLiteral("The screen cast offers no picture format this program reads."));
    return;
  }
  // info_ is read only on PipeWire's thread, in look(), so it needs no lock.
  s->info_ = info;
  std::uint8_t buffer[1024];
  spa_pod_builder b = SPA_POD_BUILDER_INIT(buffer, sizeof buffer);
  // Asks for 4 buffers (2 to 16) of one block each in plain or memfd memory, and for a VideoCrop
  // meta region that look() reads to find the visible part of each frame.
  const spa_pod* params[] = {
      static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &b, SPA_TYPE_OBJECT_ParamBuffers, SPA_PARAM_Buffers, SPA_PARAM_BUFFERS_buffers,
          SPA_POD_CHOICE_RANGE_Int(4, 2, 16), SPA_PARAM_BUFFERS_blocks, SPA_POD_Int(1), SPA_PARAM_BUFFERS_dataType,
          SPA_POD_CHOICE_FLAGS_Int((1 << SPA_DATA_MemPtr) | (1 << SPA_DATA_MemFd)))),
      static_cast<const spa_pod*>(spa_pod_builder_add_object(
          &b, SPA_TYPE_OBJECT_ParamMeta, SPA_PARAM_Meta, SPA_PARAM_META_type, SPA_POD_Id(SPA_META_VideoCrop),
          SPA_PARAM_META_size, SPA_POD_Int(sizeof(spa_meta_region)))),
  };
  pw_stream_update_params(s->stream_, params, 2);
}

void PortalSource::onProcess(void* self) {
  auto* s = static_cast<PortalSource*>(self);
  // Only the newest frame matters; older ones go straight back.
  pw_buffer* newest = nullptr;
  // Every buffer waiting is taken, and all but the last go back at once, so a slow grab thread
  // never piles up buffers.
  while (pw_buffer* b = pw_stream_dequeue_buffer(s->stream_)) {
    if (newest) pw_stream_queue_buffer(s->stream_, newest);
    newest = b;
  }
  if (!newest) return;
  Held frame;
  if (!s->look(newest, frame)) {
    pw_stream_queue_buffer(s->stream_, newest);
    return;
  }
  // It is kept, not copied, until a newer one comes: only the frames taken are copied.
  pw_buffer* older = nullptr;
  {
    std::lock_guard lock(s->mutex_);
    older = s->held_.buffer;
    s->held_ = frame;
    // Only the first frame is signalled. Later frames just replace held_, because next() waits for
    // its tick, not for new pictures.
    if (!older) s->changed_.notify_all();  // the first frame
  }
  // The older buffer is queued outside the lock, and only after held_ no longer points at it.
  if (older) pw_stream_queue_buffer(s->stream_, older);
}

bool PortalSource::look(pw_buffer* buffer, Held& frame) {
  const spa_data& d = buffer->buffer->datas[0];
  const Layout* layout = layoutOf(info_.format);
  // An unmapped, empty or corrupted buffer is skipped without an error. The frame held before
  // stays in use.
  if (!layout || !d.data || !d.chunk || d.chunk->size == 0 || (d.chunk->flags & SPA_CHUNK_FLAG_CORRUPTED))
    return false;
  const QRect whole(0, 0, int(info_.size.width), int(info_.size.height));
  QRect visible = whole;
  // The crop region is taken only when it has a size and is clipped to the frame, so a bad crop
  // cannot point outside the buffer.
  if (const auto* crop = static_cast<const spa_meta_region*>(
          spa_buffer_find_meta_data(buffer->buffer, SPA_META_VideoCrop, sizeof(spa_meta_region)));
      crop && crop->region.size.width > 0 && crop->region.size.height > 0)
    visible = QRect(crop->region.position.x, crop->region.position.y, int(crop->region.size.width),
                    int(crop->region.size.height)) & whole;
  // The monitor's own pixels per logical pixel (2 on a screen scaled to 200 %).
  const double scale = logical_.isEmpty() ? 1.0 : double(visible.width()) / logical_.width();
  // A window is taken whole from the visible region's corner; after the first frame its size is
  // pinned to taken_. A monitor area is scaled and moved by the crop: 800x600+100+100 at scale 2
  // with no crop gives 1600x1200+200+200.
  const QRect px =
      wholeWindow_ ? QRect(visible.topLeft(), taken_.isEmpty() ? visible.size() : taken_)
                   : QRect(int(std::lround(area_.x() * scale)), int(std::lround(area_.y() * scale)),
                           int(std::lround(area_.width() * scale)), int(std::lround(area_.height() * scale)))
                         .translated(visible.topLeft());
  // From the second frame on, a size change or an area that no longer fits ends the recording
  // rather than producing frames of mixed size.
  if (!taken_.isEmpty() && (px.size() != taken_ || !visible.contains(px))) {
    failWith(QStringLiteral("The recorded screen or window changed its size; the recording stopped."));
    return false;
  }
  if (px.isEmpty() || !visible.contains(px)) {
    failWith(beyond(logical_.isEmpty() ? visible.size() : logical_));
    return false;
  }
  // A stride of 0 means tightly packed rows of 4 bytes per pixel. The offset is reduced modulo
  // maxsize, with 1 used when maxsize is 0 so there is no division by zero.
  const std::size_t stride = d.chunk->stride > 0 ? std::size_t(d.chunk->stride) : std::size_t(whole.width()) * 4;
  const std::size_t offset = d.chunk->offset % std::max<std::uint32_t>(d.maxsize, 1);
  // px.bottom() is the last row and px.right() the last column, so the sum is just past the last
  // byte cut. A buffer too small for it is skipped quietly, not treated as an error.
  if (offset + std::size_t(px.bottom()) * stride + std::size_t(px.right() + 1) * 4 > d.maxsize) return false;
  taken_ = px.size();
  frame = {buffer, static_cast<const std::uint8_t*>(d.data) + offset, stride, px, layout};
  return true;
}

void PortalSource::cut(const Held& frame, std::uint8_t* out) {
  const QRect& px = frame.area;
  const Layout& l = *frame.layout;
  for (int y = 0; y < px.height(); ++y) {
    const std::uint8_t* in = frame.pixels + std::size_t(px.y() + y) * frame.stride + std::size_t(px.x()) * 4;
    // BGRx and BGRA already match the output, so whole rows are copied. The fourth byte is then
    // copied as it is, not set to 0xff.
    if (l.b == 0 && l.g == 1 && l.r == 2) {
      std::memcpy(out, in, std::size_t(px.width()) * 4);
      out += std::size_t(px.width()) * 4;
      continue;
    }
    for (int x = 0; x < px.width(); ++x, in += 4, out += 4) {
      out[0] = in[l.b];
      out[1] = in[l.g];
      out[2] = in[l.r];
      out[3] = 0xff;
    }
  }
}

void PortalSource::closeStream() {
  // Stopping the loop first means no callback runs during destruction. The rest is torn down in
  // reverse order of creation.
  if (loop_) pw_thread_loop_stop(loop_);
  if (stream_) pw_stream_destroy(stream_);
  if (core_) pw_core_disconnect(core_);
  if (context_) pw_context_destroy(context_);
  if (loop_) pw_thread_loop_destroy(loop_);
  // Nulling every handle makes a second call, as from the destructor after a failed open(), do
  // nothing.
  stream_ = nullptr;
  core_ = nullptr;
  context_ = nullptr;
  loop_ = nullptr;
}

} // namespace

// The source is returned unopened; open() must succeed before next() is called.
std::unique_ptr<CaptureSource> MakePortalSource() { return std::make_unique<PortalSource>(); }

} // namespace framora
