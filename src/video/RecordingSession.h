#pragma once
// The recorder window's working state on QtCore alone: where a recording goes (a fresh folder
// of its own inside the default folder, so no earlier frames are overwritten), Record, Pause,
// Stop and Cancel, the ticking time and frame count, and the hand-over of the frames to the
// frame list on Stop. Messages go through a Prompter.
#include "video/ScreenRecorder.h"

#include <QObject>
#include <QTimer>

namespace framora {

class FrameListSink;
class Prompter;

// What the recorder remembers between uses, in the window settings file (an INI file).
struct RecorderChoices {
  QRect area;  // empty: none remembered
  int fps = kDefaultRecordFps;
  bool cursor = false;
  bool countdown = true;  // 3-2-1 before the recording starts
  friend bool operator==(const RecorderChoices&, const RecorderChoices&) = default;
};
// The defaults for what is missing or out of range.
RecorderChoices LoadRecorderChoices(const QString& iniFile);
void SaveRecorderChoices(const QString& iniFile, const RecorderChoices& choices);

class RecordingSession : public QObject {
  Q_OBJECT
public:
  enum class State { Idle, Recording, Paused };

  explicit RecordingSession(Prompter* prompter = nullptr, QObject* parent = nullptr);
  ~RecordingSession() override;

  // What the next recording uses; the folder of the settings is the base folder, in which each
  // recording makes a folder "recording-<date>-<time>".
  RecordSettings settings;
  FrameListSink* sink = nullptr;
  // The window state file that keeps the portal's restore token (framora-window.ini), so the
  // desktop asks only once; empty: nothing kept.
  QString stateFile;

  State state() const { return state_; }
  // The folder of the current or last recording; empty before the first.
  QString folder() const { return folder_; }
  std::int64_t elapsedMs() const { return recorder_.elapsedMs(); }
  long long frames() const { return recorder_.framesWritten(); }

  // Idle: starts a recording (false after an error message); Paused: resumes.
  bool record();
  void pause();
  // F7: record, pause or resume.
  bool toggle();
  // Ends the recording and hands its frames to the sink (one replacement of the list).
  void stop();
  // Ends the recording and deletes its files and folder.
  void cancel();

signals:
  void stateChanged(framora::RecordingSession::State state);
  // About ten times a second while a recording runs.
  void tick(qint64 elapsedMs, long long frames);
  // After a stop (also one the recorder made itself after an error) or a cancel.
  void finished();

private:
  void setState(State s);
  void poll();

  Prompter* prompter_;
  ScreenRecorder recorder_;
  QTimer timer_;
  State state_ = State::Idle;
  QString folder_;
};

} // namespace framora
