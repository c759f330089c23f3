/*
 * Keeps the recorder's remembered choices in an INI file and drives one recording at a time
 * through ScreenRecorder: record() makes a fresh folder and starts, a 100 ms timer polls the
 * recorder for the time, the frame count and failures, and stop() or cancel() returns to Idle.
 * stop() hands the frames to the sink as one list replacement, and cancel() throws the files away.
 * The portal's restore token is read from and written back to stateFile around each start, so the
 * desktop's permission dialog need not come back.
 */
#include "video/RecordingSession.h"

#include "platform/Prompter.h"
#include "video/FrameListSink.h"

#include <QDateTime>
#include <QDir>
#include <QSettings>

namespace framora {

RecorderChoices LoadRecorderChoices(const QString& iniFile) {
  RecorderChoices c;
  // With no settings file every field keeps the defaults that RecorderChoices declares.
  if (iniFile.isEmpty()) return c;
  const QSettings ini(iniFile, QSettings::IniFormat);
  // An area that ParseRegion cannot read becomes an empty QRect, which means none is remembered.
  c.area = ParseRegion(ini.value(QStringLiteral("recorder/area")).toString()).value_or(QRect());
  bool ok = false;
  const int fps = ini.value(QStringLiteral("recorder/fps")).toInt(&ok);
  // An fps outside kMinRecordFps..kMaxRecordFps, or one that is not a number, keeps the default
  // rather than being clamped.
  if (ok && fps >= kMinRecordFps && fps <= kMaxRecordFps) c.fps = fps;
  c.cursor = ini.value(QStringLiteral("recorder/cursor"), c.cursor).toBool();
  c.countdown = ini.value(QStringLiteral("recorder/countdown"), c.countdown).toBool();
  return c;
}

void SaveRecorderChoices(const QString& iniFile, const RecorderChoices& c) {
  if (iniFile.isEmpty()) return;
  QSettings ini(iniFile, QSettings::IniFormat);
  // An empty area is not written, so the area remembered earlier stays in the file. Otherwise it
  // is stored as WxH+X+Y, for example "800x600+100+50".
  if (!c.area.isEmpty())
    ini.setValue(QStringLiteral("recorder/area"),
                 QStringLiteral("%1x%2+%3+%4").arg(c.area.width()).arg(c.area.height()).arg(c.area.x()).arg(c.area.y()));
  ini.setValue(QStringLiteral("recorder/fps"), c.fps);
  ini.setValue(QStringLiteral("recorder/cursor"), c.cursor);
  ini.setValue(QStringLiteral("recorder/countdown"), c.countdown);
}

RecordingSession::RecordingSession(Prompter* prompter, QObject* parent) : QObject(parent), prompter_(prompter) {
  // A 100 ms interval gives the tick signal about ten times a second.
  timer_.setInterval(100);
  connect(&timer_, &QTimer::timeout, this, &RecordingSession::poll);
}

RecordingSession::~RecordingSession() {
  // A session that is destroyed mid-recording discards what was recorded instead of handing it
  // over.
  if (state_ != State::Idle) cancel();
}

void RecordingSession::setState(State s) {
  if (s == state_) return;
  state_ = s;
  emit stateChanged(s);
}

bool RecordingSession::record() {
  if (state_ == State::Paused) {
    recorder_.resume();
    setState(State::Recording);
    return true;
  }
  // Calling record() while recording already runs is a harmless success, so toggle() and a Record
  // button can share it.
  if (state_ == State::Recording) return true;
  auto error = [this](const QString& text) {
    if (prompter_) prompter_->message(MessageKind::Error, text, QStringLiteral("Error"));
    return false;
  };
  const QDir base(settings.folder);
  if (!base.exists() && !QDir().mkpath(base.path()))
    return error(QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(base.path())));
  const QString stem = QStringLiteral("recording-") + QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-HHmmss"));
  QString name = stem;
  // The stem carries the time to the second, so two starts in the same second would collide. The
  // second one tries "-2", then "-3", until the name is free.
  for (int n = 2; base.exists(name); ++n) name = stem + QStringLiteral("-%1").arg(n);
  if (!base.mkdir(name))
    return error(QStringLiteral("The folder %1 cannot be created.").arg(QDir::toNativeSeparators(base.filePath(name))));
  folder_ = base.filePath(name);
  RecordSettings s = settings;
  s.folder = folder_;
  // A token given in the settings wins over the one kept in the state file.
  if (s.restoreToken.isEmpty()) s.restoreToken = LoadRestoreToken(stateFile);
  if (const QString why = recorder_.start(s); !why.isEmpty()) {
    // The freshly made folder is removed again, so a failed start leaves nothing on disk.
    QDir(folder_).removeRecursively();
    folder_.clear();
    return error(why);
  }
  // The token is saved right after a successful start, because the portal may issue a new one each
  // time.
  KeepRestoreToken(stateFile, recorder_.restoreToken());
  timer_.start();
  setState(State::Recording);
  return true;
}

void RecordingSession::pause() {
  if (state_ != State::Recording) return;
  recorder_.pause();
  setState(State::Paused);
  // One tick on pause shows the frozen time and count at once, since the timer keeps polling but
  // the values stop moving.
  emit tick(recorder_.elapsedMs(), recorder_.framesWritten());
}

bool RecordingSession::toggle() {
  if (state_ == State::Recording) {
    pause();
    return true;
  }
  return record();
}

void RecordingSession::poll() {
  if (recorder_.failed()) {
    // poll() runs only while the timer runs, and the timer is stopped on every path back to Idle.
    stop();  // keeps and hands over what was written, then says why it ended
    return;
  }
  emit tick(recorder_.elapsedMs(), recorder_.framesWritten());
}

void RecordingSession::stop() {
  if (state_ == State::Idle) return;
  timer_.stop();
  const Recording rec = recorder_.stop();
  // The state is Idle before the sink and the message box see the result, so nothing reacting to
  // them finds a recording still running.
  setState(State::Idle);
  emit tick(rec.frames.isEmpty() ? 0 : rec.durationMs(), rec.frames.size());
  if (!rec.frames.isEmpty() && sink) sink->replaceFrameList(RecordedFrameList(rec));
  // The folder is deleted only when no frame was written. A recording that failed part way keeps
  // its frames.
  if (rec.frames.isEmpty()) QDir(folder_).removeRecursively();  // nothing worth keeping
  // An error message takes the place of the "No frame" warning, so at most one message is shown.
  if (prompter_ && !rec.error.isEmpty()) prompter_->message(MessageKind::Error, rec.error, QStringLiteral("Error"));
  else if (prompter_ && rec.frames.isEmpty())
    prompter_->message(MessageKind::Warning, QStringLiteral("No frame was recorded."), QStringLiteral("Warning"));
  emit finished();
}

void RecordingSession::cancel() {
  if (state_ == State::Idle) return;
  timer_.stop();
  recorder_.cancel();
  QDir dir(folder_);
  // The recorder's cancel is expected to have deleted its own files. The folder goes only if it is
  // then empty, so anything else put there survives.
  if (dir.isEmpty()) dir.removeRecursively();  // only the recording's own files were in it
  setState(State::Idle);
  emit tick(0, 0);
  emit finished();
}

} // namespace framora
