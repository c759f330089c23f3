#pragma once
// The preview of the edits, shown over the preview area while the Edit window is open: the
// current row's frame of the edited animation, or the animation playing at its delays, fitted
// to the area (PreviewRect). While cropping it shows the row's picture before the edits with the
// crop rectangle and its handles, which the mouse drags.
#include "production/EditedFrames.h"

#include <QImage>
#include <QTimer>
#include <QWidget>

#include <memory>

namespace framora::widgets {

class EditView : public QWidget {
  Q_OBJECT
public:
  explicit EditView(QWidget* parent = nullptr);

  // The edited animation to show (null: nothing); the frame shown stays where it can.
  void setFrames(std::shared_ptr<const EditedFrames> frames);
  const EditedFrames* frames() const { return frames_.get(); }
  // The frame of the edited sequence that shows this row (the still picture).
  void showRow(int row);
  int frameIndex() const { return frame_; }
  // Plays the edited sequence at its delays, looping, from the frame shown.
  void play();
  void stop();
  bool isPlaying() const { return timer_.isActive(); }
  // Cropping: the row's picture before the edits, the rectangle (canvas pixels) and the aspect
  // lock (0 free) the handles keep.
  void setCropping(bool on, const QRect& crop, double aspect);
  bool cropping() const { return cropping_; }
  QRect crop() const { return crop_; }
  // Where the picture is drawn in the view.
  QRect pictureRect() const;
  // A point of the view in canvas pixels while cropping.
  QPoint canvasPoint(const QPoint& viewPoint) const;
  const QImage& shownImage() const { return image_; }

signals:
  // A drag of the crop ended with this rectangle.
  void cropDragged(const QRect& crop);

protected:
  void paintEvent(QPaintEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseMoveEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

private:
  void load();
  void advance();

  std::shared_ptr<const EditedFrames> frames_;
  int frame_ = 0;
  int row_ = 0;
  bool cropping_ = false;
  QRect crop_;
  double aspect_ = 0;
  QImage image_;
  QTimer timer_;
  // A drag in progress.
  int handle_ = 0;
  QPoint pressed_;
  QRect cropAtPress_;
};

} // namespace framora::widgets
