#pragma once
// Records a region of the screen into numbered lossless frame files (rec0001.png, ...): on X11
// through FFmpeg's x11grab device, on Wayland through the desktop portal's ScreenCast stream
// (PipeWire), both behind one CaptureSource. One thread grabs at the chosen rate and stamps each frame
// with its capture time; writer threads encode and write the files, so a slow disk or encoder
// drops frames instead of delaying the grabs. Pausing keeps grabbing (the device would
// otherwise catch up with a burst) but keeps nothing, and its time counts nowhere.
#include "video/FrameListSink.h"

#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

namespace framora {

enum class FrameFileFormat { Png, Bmp };

inline constexpr int kMinRecordFps = 1;
inline constexpr int kMaxRecordFps = 60;
inline constexpr int kDefaultRecordFps = 15;

// How the screen is read: Automatic takes the portal in a Wayland session, else X11.
enum class CaptureBackend { Automatic, X11, Portal };

struct RecordSettings {
  CaptureBackend backend = CaptureBackend::Automatic;
  QString display;  // X display, e.g. ":0"; empty: $DISPLAY
  // In screen pixels (X11); through the portal in the desktop's logical pixels, the frames then
  // having the monitor's own pixels (a scale factor of 2 gives frames twice the size).
  QRect region;
  int fps = kDefaultRecordFps;
  bool cursor = false;
  QString folder;   // where the frame files go; must exist
  FrameFileFormat format = FrameFileFormat::Png;
  int writerThreads = 0;  // 0: one per core, at most 4
  // Portal: the token of an earlier recording, so the desktop need not ask again; may be empty.
  QString restoreToken;
};

struct RecordedFrame {
  QString file;          // name without folder
  std::int64_t timeUs;   // capture time on the recording's clock (pauses taken out)
};

struct Recording {
  QString folder;              // with trailing separator
  QList<RecordedFrame> frames; // the files written, in capture order
  std::int64_t startUs = 0;    // the first frame's capture time, on the recording's clock
  std::int64_t endUs = 0;      // when it ended, on the recording's clock
  int width = 0, height = 0;
  int fps = 0;
  long long grabbed = 0;       // frames delivered by the device while not paused
  long long dropped = 0;       // of those, not written because the writers were behind
  QString error;               // what stopped it early; empty after an ordinary stop

  // Recorded time in ms: from the start to the end with pauses taken out.
  std::int64_t durationMs() const { return (endUs - startUs + 500) / 1000; }
  // Frames the chosen rate asks for in the recorded time, less those written.
  long long missing() const;
  // The frames' delays (FrameDelaysMs): together the recorded time.
  QList<int> delaysMs() const;
};

// Whole-millisecond delays of frames captured at timesUs, recording ending at endUs: each
// frame lasts until the next one; rounding errors are carried so that the delays add up to
// the time from the first frame to the end.
QList<int> FrameDelaysMs(const QList<std::int64_t>& timesUs, std::int64_t endUs);

// The frame list a recording gives: its frames with their delays, disposal 0, the area's size.
VideoFrameList RecordedFrameList(const Recording& recording);

// "rec0001.png", four digits at least.
QString RecordedFrameFileName(long long number, FrameFileFormat format);

// The first name in `folder` like those a recording writes (rec*.png, rec*.bmp in any case, of
// any kind of entry); empty when there is none.
QString RecordedFrameIn(const QString& folder);

// Parses "WxH+X+Y"; nothing when it is not that shape or the size is not positive.
std::optional<QRect> ParseRegion(const QString& text);

// Why no X11 screen can be recorded here (a Wayland session without X11 access, no display);
// empty when one can be tried. `env` gives the environment's variables.
QString X11Unavailable(const std::function<QString(const char*)>& env);
// The same for this process's environment.
QString X11Unavailable();
// The backend Automatic stands for: the portal in a Wayland session ($WAYLAND_DISPLAY set or
// XDG_SESSION_TYPE=wayland), else X11.
CaptureBackend ChooseCaptureBackend(const std::function<QString(const char*)>& env);
CaptureBackend ChooseCaptureBackend();

// The portal's restore token kept in the window state file `stateFile` (framora-window.ini);
// an empty file name keeps nothing.
QString LoadRestoreToken(const QString& stateFile);
void KeepRestoreToken(const QString& stateFile, const QString& token);

class CaptureSource;

class ScreenRecorder {
public:
  ScreenRecorder();
  ~ScreenRecorder();  // cancels a recording still running
  ScreenRecorder(const ScreenRecorder&) = delete;
  ScreenRecorder& operator=(const ScreenRecorder&) = delete;

  // Opens the device and starts grabbing. An error text when it cannot (nothing written).
  QString start(const RecordSettings& settings);
  bool running() const { return thread_.joinable(); }
  void pause();
  void resume();
  bool paused() const { return paused_; }
  // True once a write error or the device stopped the recording; stop() then gives the error.
  bool failed() const { return failed_; }
  long long framesWritten() const { return written_; }
  // Frames grabbed so far while not paused (written or about to be, or dropped).
  long long framesGrabbed() const { return grabbed_; }
  // After a portal recording started: the token for the next one (empty otherwise).
  QString restoreToken() const { return restoreToken_; }
  // Recorded time so far in ms, pauses taken out.
  std::int64_t elapsedMs() const;
  // Ends grabbing, waits for the writers and gives what was recorded.
  Recording stop();
  // Ends grabbing and deletes every file the recording wrote.
  void cancel();

private:
  struct Job;
  void grabLoop();
  void writeLoop();
  void fail(const QString& message);
  std::int64_t nowUs() const;

  RecordSettings settings_;
  std::unique_ptr<CaptureSource> source_;
  bool opening_ = false;
  QString restoreToken_;
  std::thread thread_;
  std::vector<std::thread> writers_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::unique_ptr<Job>> queue_;
  std::size_t queueBytes_ = 0, queueLimit_ = 0;
  bool writersDone_ = false;
  std::atomic<bool> stop_{false}, paused_{false}, failed_{false};
  std::atomic<long long> written_{0}, grabbed_{0}, dropped_{0};
  QString error_;
  std::vector<std::pair<long long, std::int64_t>> done_;  // frame number, capture time
  std::int64_t startUs_ = 0, pausedUs_ = 0, pauseBegan_ = 0, endUs_ = 0;
  bool begun_ = false;  // the first frame was kept
  std::atomic<bool> ended_{false};
};

} // namespace framora
