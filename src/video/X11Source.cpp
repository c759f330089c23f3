// The X11 screen through FFmpeg's x11grab device, which itself keeps the rate.
#include "video/CaptureSource.h"

extern "C" {
#include <libavdevice/version.h>
}

#include <dlfcn.h>

namespace framora {

namespace {

QString avError(int code) {
  char text[AV_ERROR_MAX_STRING_SIZE] = {};
  av_strerror(code, text, sizeof text);
  return QString::fromLocal8Bit(text);
}

// libavdevice is loaded only when a recording starts: linked, it brings libavfilter, SDL, GL,
// PulseAudio and a hundred more libraries into every framora-cli command's start.
bool registerDevices() {
  static const bool loaded = [] {
    const QByteArray soname = "libavdevice.so." + QByteArray::number(LIBAVDEVICE_VERSION_MAJOR);
    void* lib = dlopen(soname.constData(), RTLD_NOW | RTLD_GLOBAL);
    auto registerAll = lib ? reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all")) : nullptr;
    if (registerAll) registerAll();
    return registerAll != nullptr;
  }();
  return loaded;
}

// The device for `url` with its options; the error code when it does not open.
int openGrabber(const QString& url, const QString& size, const RecordSettings& s, av::InputPtr& out) {
  if (!registerDevices()) return AVERROR_DEMUXER_NOT_FOUND;
  const AVInputFormat* x11grab = av_find_input_format("x11grab");
  if (!x11grab) return AVERROR_DEMUXER_NOT_FOUND;
  AVDictionary* options = nullptr;
  if (!size.isEmpty()) av_dict_set(&options, "video_size", size.toLatin1().constData(), 0);
  av_dict_set(&options, "framerate", QByteArray::number(s.fps).constData(), 0);
  av_dict_set(&options, "draw_mouse", s.cursor ? "1" : "0", 0);
  AVFormatContext* raw = nullptr;
  const int previousLevel = av_log_get_level();
  av_log_set_level(AV_LOG_QUIET);  // a failure is said in our own words
  const int rc = avformat_open_input(&raw, url.toLocal8Bit().constData(), x11grab, &options);
  av_log_set_level(previousLevel);
  av_dict_free(&options);
  if (rc < 0) return rc;
  out.reset(raw);
  return 0;
}

class X11Source : public CaptureSource {
public:
  QString open(const RecordSettings& settings) override {
    QString display = settings.display;
    if (const QString why = X11Unavailable(); display.isEmpty() && !why.isEmpty()) return why;
    if (display.isEmpty()) display = qEnvironmentVariable("DISPLAY");
    const QRect r = settings.region;
    const QString url = QStringLiteral("%1+%2,%3").arg(display).arg(r.x()).arg(r.y());
    if (const int rc = openGrabber(url, QStringLiteral("%1x%2").arg(r.width()).arg(r.height()), settings, input_);
        rc == AVERROR_DEMUXER_NOT_FOUND) {
      return QStringLiteral("FFmpeg's x11grab device is not available: install libavdevice%1 (Debian's FFmpeg has it).")
          .arg(LIBAVDEVICE_VERSION_MAJOR);
    } else if (rc < 0) {
      // Most often the area reaches beyond the screen: open the whole screen to say so.
      av::InputPtr whole;
      if (openGrabber(display, {}, settings, whole) == 0 && whole->nb_streams > 0) {
        const AVCodecParameters* p = whole->streams[0]->codecpar;
        if (r.right() >= p->width || r.bottom() >= p->height)
          return QStringLiteral("The area %1x%2+%3+%4 reaches beyond the screen (%5x%6).")
              .arg(r.width()).arg(r.height()).arg(r.x()).arg(r.y()).arg(p->width).arg(p->height);
      }
      return QStringLiteral("The X11 screen %1 cannot be recorded: %2.").arg(display, avError(rc));
    }
    if (input_->nb_streams < 1) return QStringLiteral("The X11 screen %1 gives no picture.").arg(display);
    const AVCodecParameters* p = input_->streams[0]->codecpar;
    width_ = p->width;
    height_ = p->height;
    format_ = static_cast<AVPixelFormat>(p->format);
    return {};
  }

  bool next(AVPacket* packet, QString& why) override {
    for (;;) {
      const int rc = av_read_frame(input_.get(), packet);
      if (rc == AVERROR(EAGAIN)) continue;
      if (rc >= 0) return true;
      why = QStringLiteral("The screen could no longer be read (%1); the recording stopped.").arg(avError(rc));
      return false;
    }
  }

private:
  av::InputPtr input_;
};

} // namespace

std::unique_ptr<CaptureSource> MakeX11Source() { return std::make_unique<X11Source>(); }

} // namespace framora
