#pragma once
// The recorder: a frameless frame on the screen around the area to record. Its inside is no
// part of the window (a mask), so it is see-through without a compositor and never recorded.
// The control bar lies below the frame, above it when there is no room below, or inside along
// the area's bottom when there is room for neither (then it hides while recording, so it is
// never in the picture); it is kept on the screen. The user drags the bar to move the frame and
// the border to resize it, or types the size; the bar holds frames per second, the cursor
// choice, the countdown choice, Record / Pause / Stop, the elapsed time and the frame count.
// Keys: F7 record/pause, F8 stop, Escape cancel; on X11 F7 and F8 are grabbed while the
// recorder is open, so they work whatever has the focus. Where they cannot be grabbed (Wayland)
// a tray icon offers Pause and Stop while recording. Everything else is RecordingSession's.
#include "video/RecordingSession.h"
#include "platform/Language.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QSystemTrayIcon;
class QTimer;

namespace framora {

class GlobalKeys;

class FormRecord : public QWidget {
  Q_OBJECT
public:
  static constexpr int kBorder = 5;
  static constexpr int kBarHeight = 34;
  static constexpr int kMinArea = 16;

  explicit FormRecord(Prompter& prompter, QWidget* parent = nullptr);
  ~FormRecord() override;

  RecordingSession& session() { return session_; }
  // Hidden while a recording runs when the area overlaps it (the main window); shown after.
  QWidget* mainWindow = nullptr;

  // The INI file that keeps the last area, rate, cursor and countdown choice; none when empty.
  QString settingsFile;
  // Milliseconds each count of the 3-2-1 countdown shows.
  int countdownStepMs = 1000;

  // Opens the recorder in the language (0 German), recording into `folder` (a recording's own
  // folder is made inside). A closed recorder comes back with the remembered choices, over the
  // remembered area when it lies on a screen, else over `area` (global, logical pixels).
  void open(const QRect& area, const QString& folder, Language language);
  // The area to record in global logical pixels: the frame's inside.
  QRect area() const { return area_; }
  void setArea(const QRect& area);
  // Where the bar is, in global logical pixels, and on which side of the frame.
  enum class BarPlace { Below, Above, Inside };
  BarPlace barPlace() const { return barPlace_; }
  QRect barRect() const { return barRect_; }

  // Handlers.
  void ButtonRecordClick();
  void ButtonStopClick();
  void cancel();
  bool FormKeyDown(int key);  // true when the key was taken
  // The countdown's number on screen; 0 when none runs.
  int countdown() const { return count_; }

  QLineEdit* EditSize;
  QSpinBox* SpinFps;
  QCheckBox *CheckCursor, *CheckCountdown;
  QPushButton *ButtonRecord, *ButtonStop, *ButtonCancel;
  QLabel *LabelTime, *LabelFrames;

protected:
  void paintEvent(QPaintEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;
  void hideEvent(QHideEvent*) override;
  void showEvent(QShowEvent*) override;

private:
  void applyLanguage();
  void render(RecordingSession::State state);
  void showTime(qint64 ms, long long frames);
  void sizeTyped();
  // Starts the recording of the area where the frame really is.
  void startRecording();
  // The countdown's tick, and its end (by the last tick, F7 or Escape).
  void countDown();
  void endCountdown();
  // The tray icon with Pause and Stop, where the keys are not grabbed.
  void showTray(bool on);
  // Puts the window, the bar and the mask where the area and the screen say.
  void placeWindow();
  QRect frameRect() const;  // the area with its border, global
  QRect countdownRect() const;  // where the countdown's number shows, global
  Qt::Edges edgesAt(const QPoint& global) const;

  RecordingSession session_;
  Language language_ = Language::English;
  QWidget* bar_;
  QRect area_{100, 100, 640, 480};
  QRect barRect_, windowRect_;
  BarPlace barPlace_ = BarPlace::Below;
  int count_ = 0;  // the countdown's number on screen; 0: none
  QTimer* countdownTimer_;
  GlobalKeys* globalKeys_;
  QSystemTrayIcon* tray_ = nullptr;
  bool hidMain_ = false;
  // Moving or resizing: the edges held (none: moving), where the drag began and the area then.
  bool dragging_ = false;
  Qt::Edges dragEdges_;
  QPoint dragStart_;
  QRect dragArea_;
};

} // namespace framora
