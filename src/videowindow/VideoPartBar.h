#pragma once
// The video window's choice of what to extract: start and end time (typed, or taken from the
// player's position), the frame rate and the size, and the button that extracts with them.
// Left as it starts (from 0 to the end, every frame, the video's size) it is the whole video.
#include "video/VideoExtractor.h"

#include <QWidget>

#include <functional>

class QDoubleSpinBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QToolButton;

namespace framora {

class VideoPartBar : public QWidget {
  Q_OBJECT
public:
  explicit VideoPartBar(QWidget* parent = nullptr);

  VideoPart part() const;
  void setPart(const VideoPart& part);
  void applyLanguage(Language language);
  // The player's position in milliseconds for the two "here" buttons; unset: they are disabled.
  void setPositionSource(std::function<qint64()> position);
  // Whether there is a video to extract from.
  void setExtractEnabled(bool on);

  QDoubleSpinBox *EditFrom, *EditTo, *SpinFps;
  QSpinBox *SpinWidth, *SpinHeight;
  QToolButton *ButtonFromHere, *ButtonToHere;
  QPushButton* ButtonExtract;
  QLabel *LabelPart, *LabelSize;

signals:
  void extractRequested();

private:
  std::function<qint64()> position_;
};

} // namespace framora
