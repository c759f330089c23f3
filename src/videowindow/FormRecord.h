#pragma once
// The recorder: a frameless frame on the screen around the area to record. Its inside is no
// part of the window (a mask), so it is see-through without a compositor and never recorded;
// the border and the bar below it lie outside the area. The user drags the bar to move it and
// the border to resize it, or types the size; the bar holds frames per second, the cursor
// choice, Record / Pause / Stop, the elapsed time and the frame count.
// Keys: F7 record/pause, F8 stop, Escape cancel. Everything else is RecordingSession's.
#include "video/RecordingSession.h"

#include <QWidget>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace framora {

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

  // Opens the recorder over `area` (global, logical pixels) in the language (0 German),
  // recording into `folder` (a recording's own folder is made inside).
  void open(const QRect& area, const QString& folder, int language);
  // The area to record in global logical pixels: the window's inside.
  QRect area() const;
  void setArea(const QRect& area);

  // Handlers.
  void ButtonRecordClick();
  void ButtonStopClick();
  void cancel();
  bool FormKeyDown(int key);  // true when the key was taken

  QLineEdit* EditSize;
  QSpinBox* SpinFps;
  QCheckBox* CheckCursor;
  QPushButton *ButtonRecord, *ButtonStop, *ButtonCancel;
  QLabel *LabelTime, *LabelFrames;

protected:
  void paintEvent(QPaintEvent*) override;
  void resizeEvent(QResizeEvent*) override;
  void mousePressEvent(QMouseEvent*) override;
  void mouseMoveEvent(QMouseEvent*) override;
  void mouseReleaseEvent(QMouseEvent*) override;
  void keyPressEvent(QKeyEvent*) override;
  void closeEvent(QCloseEvent*) override;

private:
  void applyLanguage();
  void render(RecordingSession::State state);
  void showTime(qint64 ms, long long frames);
  void sizeTyped();
  int barWidth() const;
  Qt::Edges edgesAt(const QPoint& p) const;

  RecordingSession session_;
  int language_ = 1;
  QSize areaSize_;
  bool hidMain_ = false;
  // Moving or resizing: the edges held (none: moving), where the drag began and the area then.
  bool dragging_ = false;
  Qt::Edges dragEdges_;
  QPoint dragStart_;
  QRect dragArea_;
};

} // namespace framora
