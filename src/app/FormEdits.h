#pragma once
// The Edit window: the shaping edits of the animation beside the main window (trim, crop, resize,
// rotate and flip, timing, caption). It holds no state of its own: it shows the Edits it is given
// and reports every change as a whole new Edits, which the main window makes one undo step of.
// While it is open the preview shows the edited animation (EditView).
#include "production/Edits.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFontComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;

namespace framora {

class FormEdits : public QDialog {
  Q_OBJECT
public:
  explicit FormEdits(QWidget* parent = nullptr);

  // Shows these edits without reporting them.
  void setEdits(const Edits& edits);
  Edits edits() const;
  void applyLanguage(Language language);
  // The aspect lock: 0 free, 1 1:1, 2 4:3, 3 16:9.
  int aspectLock() const;
  bool cropOnPreview() const;
  // What the build would refuse in the edits (empty: nothing), shown below the fields.
  void showProblem(const QString& text);

  QSpinBox *SpinTrimFirst, *SpinTrimLast;
  QPushButton *ButtonRemoveBefore, *ButtonRemoveAfter;
  QPushButton* ButtonCropDrag;
  QComboBox* ComboAspect;
  QSpinBox *SpinCropX, *SpinCropY, *SpinCropW, *SpinCropH;
  QPushButton* ButtonCropNone;
  QSpinBox *SpinResizeW, *SpinResizeH, *SpinResizePercent;
  QComboBox *ComboResampler, *ComboRotate, *ComboFlip;
  QCheckBox *CheckReverse, *CheckYoyo, *CheckDedupe;
  QDoubleSpinBox* SpinSpeed;
  QSpinBox *SpinMaxFps, *SpinDedupe;
  QLineEdit* EditCaption;
  QFontComboBox* ComboFont;
  QSpinBox *SpinCaptionSize, *SpinOutline, *SpinCaptionX, *SpinCaptionY, *SpinCaptionFirst, *SpinCaptionLast;
  QPushButton *ButtonCaptionColour, *ButtonOutlineColour;
  QComboBox* ComboCaptionPosition;
  QPushButton *ButtonPlay, *ButtonReset, *ButtonClose;
  QLabel* LabelProblem;

signals:
  // Every change of a field: the edits as they now stand.
  void editsChanged(const Edits& edits);
  // "Remove frames before / after the current one".
  void removeBeforeCurrent();
  void removeAfterCurrent();
  // Crop on the preview switched on or off, or its aspect lock changed.
  void cropModeChanged();
  void playToggled(bool on);

private:
  void changed();
  void chooseColour(QPushButton* button, Rgb& colour);
  void showColour(QPushButton* button, Rgb colour);

  QGroupBox *GroupTrim, *GroupCrop, *GroupResize, *GroupTurn, *GroupTiming, *GroupCaption;
  QLabel *LabelTrimFirst, *LabelTrimLast, *LabelAspect, *LabelCropPos, *LabelCropSize, *LabelResize, *LabelPercent,
      *LabelResampler, *LabelRotate, *LabelFlip, *LabelSpeed, *LabelMaxFps, *LabelCaption, *LabelFont,
      *LabelCaptionSize, *LabelOutline, *LabelPosition, *LabelCaptionFrames;
  Rgb captionColour_{255, 255, 255}, outlineColour_{0, 0, 0};
  QString defaultFamily_;  // the font combo's first choice: no font chosen
  bool quiet_ = false;
};

} // namespace framora
