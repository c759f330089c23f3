#pragma once
// Where a recording's pictures come from: the X11 screen through FFmpeg's x11grab, or a
// Wayland desktop through the ScreenCast portal and PipeWire. The recorder's grab thread asks
// for one frame after another; the source hands each out at the chosen rate.
#include "libav/LibavPtr.h"
#include "video/ScreenRecorder.h"

#include <QString>

#include <memory>

namespace framora {

class CaptureSource {
public:
  virtual ~CaptureSource() = default;
  // Opens the source for settings.region; an error text when it cannot (nothing started).
  virtual QString open(const RecordSettings& settings) = 0;
  // Waits for the next frame (width() x height() pixels of format()) and puts it in `packet`;
  // false when the source ended, with the reason in `why`.
  virtual bool next(AVPacket* packet, QString& why) = 0;
  int width() const { return width_; }
  int height() const { return height_; }
  AVPixelFormat format() const { return format_; }
  // A token that lets the next recording skip the desktop's permission dialog; empty if none.
  virtual QString restoreToken() const { return {}; }

protected:
  int width_ = 0, height_ = 0;
  AVPixelFormat format_ = AV_PIX_FMT_NONE;
};

std::unique_ptr<CaptureSource> MakeX11Source();
std::unique_ptr<CaptureSource> MakePortalSource();

} // namespace framora
