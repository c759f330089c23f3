/*
 * A non-modal tool dialog showing one Edits value as fields grouped by trim, crop, resize, rotate
 * and flip, timing and caption. setEdits writes a value into the fields with quiet_ set so nothing
 * is emitted, and edits() reads the fields back into a new value. Field changes run changed, which
 * emits editsChanged with the whole value; No crop and Remove all edits write their value and emit
 * it themselves. The crop-on-preview button and the aspect list go to cropModeChanged, the remove
 * and play buttons to their own handlers, and applyLanguage words everything in English or German.
 */
#include "app/FormEdits.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFontComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

namespace framora {

namespace {

// Sets the object name and hands the widget back, so creating and naming fit in one expression.
template <class T> T* named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QSpinBox* spin(QWidget* parent, const char* name, int low, int high) {
  auto* s = named(new QSpinBox(parent), name);
  s->setRange(low, high);
  s->setKeyboardTracking(false);  // a typed number is one change, not one per digit
  return s;
}

} // namespace

FormEdits::FormEdits(QWidget* parent) : QDialog(parent) {
  setObjectName(QStringLiteral("FormEdits"));
  // A tool window and not modal, so the preview and the main window stay usable while it is open.
  setWindowFlag(Qt::Tool);
  setModal(false);
  auto* layout = new QVBoxLayout(this);

  // Trim.
  GroupTrim = named(new QGroupBox(this), "GroupTrim");
  auto* trim = new QGridLayout(GroupTrim);
  LabelTrimFirst = new QLabel(GroupTrim);
  // Zero is the lowest value, which applyLanguage shows as first or last through the special value
  // text.
  SpinTrimFirst = spin(GroupTrim, "SpinTrimFirst", 0, 65535);
  LabelTrimLast = new QLabel(GroupTrim);
  SpinTrimLast = spin(GroupTrim, "SpinTrimLast", 0, 65535);
  ButtonRemoveBefore = named(new QPushButton(GroupTrim), "ButtonRemoveBefore");
  ButtonRemoveAfter = named(new QPushButton(GroupTrim), "ButtonRemoveAfter");
  trim->addWidget(LabelTrimFirst, 0, 0);
  trim->addWidget(SpinTrimFirst, 0, 1);
  trim->addWidget(LabelTrimLast, 0, 2);
  trim->addWidget(SpinTrimLast, 0, 3);
  trim->addWidget(ButtonRemoveBefore, 1, 0, 1, 4);
  trim->addWidget(ButtonRemoveAfter, 2, 0, 1, 4);
  layout->addWidget(GroupTrim);

  // Crop.
  GroupCrop = named(new QGroupBox(this), "GroupCrop");
  auto* crop = new QGridLayout(GroupCrop);
  ButtonCropDrag = named(new QPushButton(GroupCrop), "ButtonCropDrag");
  ButtonCropDrag->setCheckable(true);
  LabelAspect = new QLabel(GroupCrop);
  ComboAspect = named(new QComboBox(GroupCrop), "ComboAspect");
  // The index is the lock aspectLock returns, in CropAspect's order: free, 1:1, 4:3, 16:9; only
  // item 0 has words, set by applyLanguage.
  ComboAspect->addItems({QString(), QStringLiteral("1:1"), QStringLiteral("4:3"), QStringLiteral("16:9")});
  LabelCropPos = new QLabel(GroupCrop);
  SpinCropX = spin(GroupCrop, "SpinCropX", 0, 65535);
  SpinCropY = spin(GroupCrop, "SpinCropY", 0, 65535);
  LabelCropSize = new QLabel(GroupCrop);
  SpinCropW = spin(GroupCrop, "SpinCropW", 0, 65535);
  SpinCropH = spin(GroupCrop, "SpinCropH", 0, 65535);
  ButtonCropNone = named(new QPushButton(GroupCrop), "ButtonCropNone");
  crop->addWidget(ButtonCropDrag, 0, 0, 1, 2);
  crop->addWidget(LabelAspect, 0, 2);
  crop->addWidget(ComboAspect, 0, 3);
  crop->addWidget(LabelCropPos, 1, 0);
  crop->addWidget(SpinCropX, 1, 1);
  crop->addWidget(SpinCropY, 1, 2);
  crop->addWidget(ButtonCropNone, 1, 3);
  crop->addWidget(LabelCropSize, 2, 0);
  crop->addWidget(SpinCropW, 2, 1);
  crop->addWidget(SpinCropH, 2, 2);
  layout->addWidget(GroupCrop);

  // Resize.
  GroupResize = named(new QGroupBox(this), "GroupResize");
  auto* resize = new QGridLayout(GroupResize);
  LabelResize = new QLabel(GroupResize);
  SpinResizeW = spin(GroupResize, "SpinResizeW", 0, 65535);
  SpinResizeH = spin(GroupResize, "SpinResizeH", 0, 65535);
  LabelPercent = new QLabel(GroupResize);
  // Up to 1000 percent, with 0 shown as off.
  SpinResizePercent = spin(GroupResize, "SpinResizePercent", 0, 1000);
  SpinResizePercent->setSuffix(QStringLiteral(" %"));
  LabelResampler = new QLabel(GroupResize);
  ComboResampler = named(new QComboBox(GroupResize), "ComboResampler");
  // edits() casts the index to Resampler and setEdits casts it back, so this order has to match
  // that enum's.
  ComboResampler->addItems({QStringLiteral("Lanczos3"), QStringLiteral("Bicubic"), QStringLiteral("Bilinear"),
                            QStringLiteral("Area"), QStringLiteral("Nearest")});
  resize->addWidget(LabelResize, 0, 0);
  resize->addWidget(SpinResizeW, 0, 1);
  resize->addWidget(SpinResizeH, 0, 2);
  resize->addWidget(LabelPercent, 1, 0);
  resize->addWidget(SpinResizePercent, 1, 1);
  resize->addWidget(LabelResampler, 2, 0);
  resize->addWidget(ComboResampler, 2, 1, 1, 2);
  layout->addWidget(GroupResize);

  // Rotate and flip.
  GroupTurn = named(new QGroupBox(this), "GroupTurn");
  auto* turn = new QHBoxLayout(GroupTurn);
  LabelRotate = new QLabel(GroupTurn);
  ComboRotate = named(new QComboBox(GroupTurn), "ComboRotate");
  // Index times 90 is the rotation in degrees, as edits() and setEdits convert it.
  ComboRotate->addItems({QStringLiteral("0\u00b0"), QStringLiteral("90\u00b0"), QStringLiteral("180\u00b0"),
                         QStringLiteral("270\u00b0")});
  LabelFlip = new QLabel(GroupTurn);
  ComboFlip = named(new QComboBox(GroupTurn), "ComboFlip");
  // Three items worded by applyLanguage as none, horizontally and vertically; the index converts
  // to and from Flip.
  ComboFlip->addItems({QString(), QString(), QString()});
  for (QWidget* w : std::initializer_list<QWidget*>{LabelRotate, ComboRotate, LabelFlip, ComboFlip}) turn->addWidget(w);
  layout->addWidget(GroupTurn);

  // Timing.
  GroupTiming = named(new QGroupBox(this), "GroupTiming");
  auto* timing = new QGridLayout(GroupTiming);
  CheckReverse = named(new QCheckBox(GroupTiming), "CheckReverse");
  CheckYoyo = named(new QCheckBox(GroupTiming), "CheckYoyo");
  LabelSpeed = new QLabel(GroupTiming);
  SpinSpeed = named(new QDoubleSpinBox(GroupTiming), "SpinSpeed");
  // Speed from a quarter to four times, in quarter steps.
  SpinSpeed->setRange(0.25, 4);
  SpinSpeed->setSingleStep(0.25);
  SpinSpeed->setDecimals(2);
  SpinSpeed->setSuffix(QStringLiteral(" \u00d7"));
  SpinSpeed->setKeyboardTracking(false);
  LabelMaxFps = new QLabel(GroupTiming);
  // 0 is shown as any.
  SpinMaxFps = spin(GroupTiming, "SpinMaxFps", 0, 1000);
  CheckDedupe = named(new QCheckBox(GroupTiming), "CheckDedupe");
  // Threshold 0 to 255, read into the edits only while CheckDedupe is ticked.
  SpinDedupe = spin(GroupTiming, "SpinDedupe", 0, 255);
  timing->addWidget(CheckReverse, 0, 0);
  timing->addWidget(CheckYoyo, 0, 1);
  timing->addWidget(LabelSpeed, 1, 0);
  timing->addWidget(SpinSpeed, 1, 1);
  timing->addWidget(LabelMaxFps, 2, 0);
  timing->addWidget(SpinMaxFps, 2, 1);
  timing->addWidget(CheckDedupe, 3, 0);
  timing->addWidget(SpinDedupe, 3, 1);
  layout->addWidget(GroupTiming);

  // Caption.
  GroupCaption = named(new QGroupBox(this), "GroupCaption");
  auto* caption = new QGridLayout(GroupCaption);
  LabelCaption = new QLabel(GroupCaption);
  EditCaption = named(new QLineEdit(GroupCaption), "EditCaption");
  LabelFont = new QLabel(GroupCaption);
  ComboFont = named(new QFontComboBox(GroupCaption), "ComboFont");
  ComboFont->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
  ComboFont->setMinimumContentsLength(12);
  // Taken before setEdits first runs, so it is the combo's starting family; setEdits falls back to
  // it and edits() leaves the font empty while it is chosen.
  defaultFamily_ = ComboFont->currentFont().family();
  LabelCaptionSize = new QLabel(GroupCaption);
  // A caption size of at least 1 pixel.
  SpinCaptionSize = spin(GroupCaption, "SpinCaptionSize", 1, 1000);
  ButtonCaptionColour = named(new QPushButton(GroupCaption), "ButtonCaptionColour");
  LabelOutline = new QLabel(GroupCaption);
  SpinOutline = spin(GroupCaption, "SpinOutline", 0, 100);
  ButtonOutlineColour = named(new QPushButton(GroupCaption), "ButtonOutlineColour");
  LabelPosition = new QLabel(GroupCaption);
  ComboCaptionPosition = named(new QComboBox(GroupCaption), "ComboCaptionPosition");
  // Top, bottom and at x, y; the index converts to CaptionPosition, and setEdits enables the x and
  // y boxes only for Custom.
  ComboCaptionPosition->addItems({QString(), QString(), QString()});
  SpinCaptionX = spin(GroupCaption, "SpinCaptionX", 0, 65535);
  SpinCaptionY = spin(GroupCaption, "SpinCaptionY", 0, 65535);
  LabelCaptionFrames = new QLabel(GroupCaption);
  SpinCaptionFirst = spin(GroupCaption, "SpinCaptionFirst", 0, 65535);
  SpinCaptionLast = spin(GroupCaption, "SpinCaptionLast", 0, 65535);
  caption->addWidget(LabelCaption, 0, 0);
  caption->addWidget(EditCaption, 0, 1, 1, 3);
  caption->addWidget(LabelFont, 1, 0);
  caption->addWidget(ComboFont, 1, 1, 1, 3);
  caption->addWidget(LabelCaptionSize, 2, 0);
  caption->addWidget(SpinCaptionSize, 2, 1);
  caption->addWidget(ButtonCaptionColour, 2, 2, 1, 2);
  caption->addWidget(LabelOutline, 3, 0);
  caption->addWidget(SpinOutline, 3, 1);
  caption->addWidget(ButtonOutlineColour, 3, 2, 1, 2);
  caption->addWidget(LabelPosition, 4, 0);
  caption->addWidget(ComboCaptionPosition, 4, 1);
  caption->addWidget(SpinCaptionX, 4, 2);
  caption->addWidget(SpinCaptionY, 4, 3);
  caption->addWidget(LabelCaptionFrames, 5, 0);
  caption->addWidget(SpinCaptionFirst, 5, 1);
  caption->addWidget(SpinCaptionLast, 5, 2);
  layout->addWidget(GroupCaption);

  LabelProblem = named(new QLabel(this), "LabelProblem");
  LabelProblem->setWordWrap(true);
  // Stays hidden until showProblem gets a non-empty text.
  LabelProblem->setStyleSheet(QStringLiteral("color: #b00020"));
  LabelProblem->hide();
  layout->addWidget(LabelProblem);

  auto* buttons = new QHBoxLayout;
  ButtonPlay = named(new QPushButton(this), "ButtonPlay");
  // Checkable, so play and stop arrive through one toggled signal.
  ButtonPlay->setCheckable(true);
  ButtonReset = named(new QPushButton(this), "ButtonReset");
  ButtonClose = named(new QPushButton(this), "ButtonClose");
  for (QPushButton* b : {ButtonPlay, ButtonReset, ButtonClose}) {
    // Without auto-default, Enter in a field doesn't press Play, Reset or Close.
    b->setAutoDefault(false);
    buttons->addWidget(b);
  }
  layout->addLayout(buttons);

  // Every field reports the edits as they now stand.
  for (QSpinBox* s : findChildren<QSpinBox*>()) connect(s, &QSpinBox::valueChanged, this, &FormEdits::changed);
  // SpinSpeed is a QDoubleSpinBox, not a QSpinBox, so the findChildren loop above misses it.
  connect(SpinSpeed, &QDoubleSpinBox::valueChanged, this, &FormEdits::changed);
  // ComboAspect is left out: it changes the crop mode, not the edits.
  for (QComboBox* c : {ComboResampler, ComboRotate, ComboFlip, ComboCaptionPosition})
    connect(c, &QComboBox::currentIndexChanged, this, &FormEdits::changed);
  connect(ComboFont, &QFontComboBox::currentFontChanged, this, &FormEdits::changed);
  for (QCheckBox* c : {CheckReverse, CheckYoyo, CheckDedupe}) connect(c, &QCheckBox::toggled, this, &FormEdits::changed);
  // The caption reports when editing ends, on Enter or leaving the field, rather than on each
  // keystroke.
  connect(EditCaption, &QLineEdit::editingFinished, this, &FormEdits::changed);
  // The lambdas hand chooseColour the member colour by reference, which it replaces on a pick.
  connect(ButtonCaptionColour, &QPushButton::clicked, this, [this] { chooseColour(ButtonCaptionColour, captionColour_); });
  connect(ButtonOutlineColour, &QPushButton::clicked, this, [this] { chooseColour(ButtonOutlineColour, outlineColour_); });
  connect(ButtonCropNone, &QPushButton::clicked, this, [this] {
    // setEdits writes quietly, so No crop emits the changed value itself, once.
    Edits e = edits();
    e.crop = {};
    setEdits(e);
    emit editsChanged(e);
  });
  connect(ButtonCropDrag, &QPushButton::toggled, this, &FormEdits::cropModeChanged);
  connect(ComboAspect, &QComboBox::currentIndexChanged, this, &FormEdits::cropModeChanged);
  connect(ButtonRemoveBefore, &QPushButton::clicked, this, &FormEdits::removeBeforeCurrent);
  connect(ButtonRemoveAfter, &QPushButton::clicked, this, &FormEdits::removeAfterCurrent);
  connect(ButtonPlay, &QPushButton::toggled, this, &FormEdits::playToggled);
  // Resets every field to a default Edits and emits that value once.
  connect(ButtonReset, &QPushButton::clicked, this, [this] {
    setEdits({});
    emit editsChanged({});
  });
  connect(ButtonClose, &QPushButton::clicked, this, &QDialog::close);

  // Fills the fields from a default Edits; quiet_ keeps the connections above from firing.
  setEdits({});
  // Labels start in English.
  applyLanguage(Language::English);
}

void FormEdits::changed() {
  // quiet_ is true only while setEdits writes, so its writes emit nothing.
  if (!quiet_) emit editsChanged(edits());
}

void FormEdits::showColour(QPushButton* button, Rgb c) {
  // Paints the button in the colour, with black text when r + g + b is over 380 and white
  // otherwise: (200, 150, 40) sums to 390 and gets black, pure blue sums to 255 and gets white.
  button->setStyleSheet(QStringLiteral("background-color: rgb(%1, %2, %3); color: %4")
                            .arg(c.r)
                            .arg(c.g)
                            .arg(c.b)
                            .arg(c.r + c.g + c.b > 380 ? QStringLiteral("black") : QStringLiteral("white")));
}

void FormEdits::chooseColour(QPushButton* button, Rgb& colour) {
  // A cancelled dialog gives an invalid colour, which leaves colour and button unchanged.
  const QColor chosen = QColorDialog::getColor(QColor(colour.r, colour.g, colour.b), this);
  if (!chosen.isValid()) return;
  colour = Rgb{std::uint8_t(chosen.red()), std::uint8_t(chosen.green()), std::uint8_t(chosen.blue())};
  showColour(button, colour);
  changed();
}

void FormEdits::setEdits(const Edits& e) {
  // Set before the first write and cleared after the last, so the value changes below emit no
  // editsChanged.
  quiet_ = true;
  SpinTrimFirst->setValue(e.trimFirst);
  SpinTrimLast->setValue(e.trimLast);
  SpinCropX->setValue(e.crop.x);
  SpinCropY->setValue(e.crop.y);
  SpinCropW->setValue(e.crop.width);
  SpinCropH->setValue(e.crop.height);
  SpinResizeW->setValue(e.resize.width);
  SpinResizeH->setValue(e.resize.height);
  SpinResizePercent->setValue(e.resize.percent);
  ComboResampler->setCurrentIndex(static_cast<int>(e.resize.resampler));
  // Degrees to index, held to 0 to 3: 180 gives 2, 360 gives 4 and is held at 3, and a negative
  // result is held at 0.
  ComboRotate->setCurrentIndex(std::clamp(e.rotate / 90, 0, 3));
  ComboFlip->setCurrentIndex(static_cast<int>(e.flip));
  CheckReverse->setChecked(e.reverse);
  CheckYoyo->setChecked(e.yoyo);
  SpinSpeed->setValue(e.speed);
  SpinMaxFps->setValue(e.maxFps);
  // A threshold below 0 means off: -1 leaves the box unticked with 0 in the spin; 12 ticks it and
  // shows 12.
  CheckDedupe->setChecked(e.dedupeThreshold >= 0);
  SpinDedupe->setValue(std::max(0, e.dedupeThreshold));
  EditCaption->setText(e.caption.text);
  // An empty family shows the starting family.
  ComboFont->setCurrentFont(QFont(e.caption.font.isEmpty() ? defaultFamily_ : e.caption.font));
  SpinCaptionSize->setValue(e.caption.size);
  captionColour_ = e.caption.colour;
  outlineColour_ = e.caption.outlineColour;
  showColour(ButtonCaptionColour, captionColour_);
  showColour(ButtonOutlineColour, outlineColour_);
  SpinOutline->setValue(e.caption.outlineWidth);
  ComboCaptionPosition->setCurrentIndex(static_cast<int>(e.caption.position));
  SpinCaptionX->setValue(e.caption.x);
  SpinCaptionY->setValue(e.caption.y);
  SpinCaptionFirst->setValue(e.caption.firstFrame);
  SpinCaptionLast->setValue(e.caption.lastFrame);
  // x and y only count for a custom position, so they are enabled only then.
  SpinCaptionX->setEnabled(e.caption.position == CaptionPosition::Custom);
  SpinCaptionY->setEnabled(e.caption.position == CaptionPosition::Custom);
  quiet_ = false;
}

Edits FormEdits::edits() const {
  Edits e;
  e.trimFirst = SpinTrimFirst->value();
  e.trimLast = SpinTrimLast->value();
  e.crop = {SpinCropX->value(), SpinCropY->value(), SpinCropW->value(), SpinCropH->value()};
  e.resize.width = SpinResizeW->value();
  e.resize.height = SpinResizeH->value();
  e.resize.percent = SpinResizePercent->value();
  e.resize.resampler = static_cast<Resampler>(ComboResampler->currentIndex());
  // Index 2 gives 180 degrees.
  e.rotate = ComboRotate->currentIndex() * 90;
  e.flip = static_cast<Flip>(ComboFlip->currentIndex());
  e.reverse = CheckReverse->isChecked();
  e.yoyo = CheckYoyo->isChecked();
  e.speed = SpinSpeed->value();
  e.maxFps = SpinMaxFps->value();
  // Unticked gives -1, the off value setEdits reads back as unticked.
  e.dedupeThreshold = CheckDedupe->isChecked() ? SpinDedupe->value() : -1;
  e.caption.text = EditCaption->text();
  // The family only when it was chosen: the default font stays the system's sans serif.
  if (ComboFont->currentFont().family() != defaultFamily_)
    e.caption.font = ComboFont->currentFont().family();
  e.caption.size = SpinCaptionSize->value();
  e.caption.colour = captionColour_;
  e.caption.outlineWidth = SpinOutline->value();
  e.caption.outlineColour = outlineColour_;
  e.caption.position = static_cast<CaptionPosition>(ComboCaptionPosition->currentIndex());
  e.caption.x = SpinCaptionX->value();
  e.caption.y = SpinCaptionY->value();
  e.caption.firstFrame = SpinCaptionFirst->value();
  e.caption.lastFrame = SpinCaptionLast->value();
  return e;
}

void FormEdits::showProblem(const QString& text) {
  LabelProblem->setText(text);
  // Empty text hides the label.
  LabelProblem->setVisible(!text.isEmpty());
}

// The combo's index, 0 for free; CropAspect turns it into a width-over-height ratio.
int FormEdits::aspectLock() const { return ComboAspect->currentIndex(); }
bool FormEdits::cropOnPreview() const { return ButtonCropDrag->isChecked(); }

void FormEdits::applyLanguage(Language language) {
  const bool english = language == Language::English;
  // Picks the English or German literal, both read as UTF-8.
  const auto t = [english](const char* en, const char* de) {
    return english ? QString::fromUtf8(en) : QString::fromUtf8(de);
  };
  setWindowTitle(t("Edit animation", "Animation bearbeiten"));
  GroupTrim->setTitle(t("Trim", "Zuschneiden (Zeit)"));
  LabelTrimFirst->setText(t("Keep from frame", "Behalten ab Bild"));
  LabelTrimLast->setText(t("to frame", "bis Bild"));
  // A special value text shows in place of the minimum, 0, here meaning the first or last frame.
  SpinTrimFirst->setSpecialValueText(t("first", "erstem"));
  SpinTrimLast->setSpecialValueText(t("last", "letztem"));
  ButtonRemoveBefore->setText(t("Remove frames before the current one", "Bilder vor dem aktuellen entfernen"));
  ButtonRemoveAfter->setText(t("Remove frames after the current one", "Bilder nach dem aktuellen entfernen"));
  GroupCrop->setTitle(t("Crop", "Beschneiden"));
  ButtonCropDrag->setText(t("Drag on the preview", "In der Vorschau ziehen"));
  LabelAspect->setText(t("Aspect:", "Seitenverh\u00e4ltnis:"));
  // Only item 0 has words; the ratios read the same in both languages.
  ComboAspect->setItemText(0, t("free", "frei"));
  LabelCropPos->setText(t("x, y:", "x, y:"));
  LabelCropSize->setText(t("Width, height:", "Breite, H\u00f6he:"));
  ButtonCropNone->setText(t("No crop", "Nicht beschneiden"));
  GroupResize->setTitle(t("Resize", "Gr\u00f6\u00dfe \u00e4ndern"));
  LabelResize->setText(t("Width \u00d7 height:", "Breite \u00d7 H\u00f6he:"));
  SpinResizeW->setSpecialValueText(t("auto", "auto"));
  SpinResizeH->setSpecialValueText(t("auto", "auto"));
  LabelPercent->setText(t("or percent:", "oder Prozent:"));
  SpinResizePercent->setSpecialValueText(t("off", "aus"));
  LabelResampler->setText(t("Resampler:", "Skalierung:"));
  // Lanczos3 at item 0 is a name in both languages, so only items 1 to 4 are relabelled.
  ComboResampler->setItemText(1, t("Bicubic", "Bikubisch"));
  ComboResampler->setItemText(2, t("Bilinear", "Bilinear"));
  ComboResampler->setItemText(3, t("Area", "Fl\u00e4che"));
  ComboResampler->setItemText(4, t("Nearest (pixel art)", "N\u00e4chster (Pixel-Art)"));
  GroupTurn->setTitle(t("Rotate and flip", "Drehen und spiegeln"));
  LabelRotate->setText(t("Rotate:", "Drehen:"));
  LabelFlip->setText(t("Flip:", "Spiegeln:"));
  ComboFlip->setItemText(0, t("none", "nicht"));
  ComboFlip->setItemText(1, t("horizontally", "horizontal"));
  ComboFlip->setItemText(2, t("vertically", "vertikal"));
  GroupTiming->setTitle(t("Timing", "Zeitablauf"));
  CheckReverse->setText(t("Reverse", "R\u00fcckw\u00e4rts"));
  CheckYoyo->setText(t("Yo-yo", "Jo-Jo"));
  LabelSpeed->setText(t("Speed:", "Geschwindigkeit:"));
  LabelMaxFps->setText(t("At most fps:", "H\u00f6chstens Bilder/s:"));
  SpinMaxFps->setSpecialValueText(t("any", "beliebig"));
  CheckDedupe->setText(t("Remove duplicates, threshold:", "Doppelte entfernen, Schwelle:"));
  GroupCaption->setTitle(t("Caption", "Beschriftung"));
  LabelCaption->setText(t("Text:", "Text:"));
  LabelFont->setText(t("Font:", "Schrift:"));
  LabelCaptionSize->setText(t("Size px:", "Gr\u00f6\u00dfe px:"));
  ButtonCaptionColour->setText(t("Colour\u2026", "Farbe\u2026"));
  LabelOutline->setText(t("Outline px:", "Umriss px:"));
  ButtonOutlineColour->setText(t("Outline colour\u2026", "Umrissfarbe\u2026"));
  LabelPosition->setText(t("Position:", "Position:"));
  ComboCaptionPosition->setItemText(0, t("top", "oben"));
  ComboCaptionPosition->setItemText(1, t("bottom", "unten"));
  ComboCaptionPosition->setItemText(2, t("at x, y", "bei x, y"));
  LabelCaptionFrames->setText(t("On frames:", "Auf Bildern:"));
  SpinCaptionFirst->setSpecialValueText(t("first", "erstes"));
  SpinCaptionLast->setSpecialValueText(t("last", "letztes"));
  ButtonPlay->setText(t("Play edited", "Bearbeitet abspielen"));
  ButtonReset->setText(t("Remove all edits", "Alle Bearbeitungen entfernen"));
  ButtonClose->setText(t("Close", "Schliessen"));
}

} // namespace framora
