/*
 * Builds the video window's one-row choice of part, rate and size, and reads it back. The widgets
 * are made in the constructor's member list and laid out in a single horizontal row; part() and
 * setPart() copy between them and a VideoPart. A value of 0 in the end, rate, width or height
 * field shows a special text (end, all frames, auto). The two bracket buttons copy a position
 * taken from a function the caller supplies, and are disabled while no such function is set; the
 * Extract button only re-emits extractRequested.
 */
#include "videowindow/VideoPartBar.h"

#include <QDoubleSpinBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace framora {

namespace {

// Gives each widget an object name so it can be found with findChild.
template <class T> T* named(T* w, const char* name) {
  w->setObjectName(QString::fromLatin1(name));
  return w;
}

QDoubleSpinBox* seconds(QWidget* parent, const char* name) {
  auto* s = named(new QDoubleSpinBox(parent), name);
  // From 0 to 86400 seconds (24 hours), shown with one decimal and stepped by a tenth.
  s->setRange(0, 24 * 3600);
  s->setDecimals(1);
  s->setSingleStep(0.1);
  s->setSuffix(QStringLiteral(" s"));
  // Without keyboard tracking, valueChanged fires on Enter or focus loss rather than on every
  // typed digit.
  s->setKeyboardTracking(false);
  return s;
}

QSpinBox* side(QWidget* parent, const char* name) {
  auto* s = named(new QSpinBox(parent), name);
  // Pixels; 0 is shown as "auto" through the special value text.
  s->setRange(0, 16384);
  return s;
}

} // namespace

// The members are built here in the same order the header declares them, so every pointer is set
// before the body uses it.
VideoPartBar::VideoPartBar(QWidget* parent)
    : QWidget(parent), EditFrom(seconds(this, "EditFrom")), EditTo(seconds(this, "EditTo")),
      SpinFps(named(new QDoubleSpinBox(this), "SpinFps")), SpinWidth(side(this, "SpinWidth")),
      SpinHeight(side(this, "SpinHeight")), ButtonFromHere(named(new QToolButton(this), "ButtonFromHere")),
      ButtonToHere(named(new QToolButton(this), "ButtonToHere")),
      ButtonExtract(named(new QPushButton(this), "ButtonExtract")), LabelPart(named(new QLabel(this), "LabelPart")),
      LabelSize(named(new QLabel(this), "LabelSize")) {
  setObjectName(QStringLiteral("VideoPartBar"));
  // 0 shows "all frames"; one decimal allows rates such as 12.5.
  SpinFps->setRange(0, 100);
  SpinFps->setDecimals(1);
  SpinFps->setSuffix(QStringLiteral(" fps"));
  ButtonFromHere->setText(QStringLiteral("["));
  ButtonToHere->setText(QStringLiteral("]"));
  // Off, so Enter in a spin box inside a dialog does not press Extract.
  ButtonExtract->setAutoDefault(false);
  auto* dash = new QLabel(QStringLiteral("\u2013"), this);
  auto* times = new QLabel(QStringLiteral("\u00d7"), this);
  auto* row = new QHBoxLayout(this);
  row->setContentsMargins(4, 2, 4, 2);
  row->setSpacing(3);
  // Order on screen: label, start, start button, dash, end, end button; then rate; then size as
  // width × height; a stretch pushes Extract to the right edge.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelPart, EditFrom, ButtonFromHere, dash, EditTo, ButtonToHere})
    row->addWidget(w);
  row->addSpacing(6);
  row->addWidget(SpinFps);
  row->addSpacing(6);
  for (QWidget* w : std::initializer_list<QWidget*>{LabelSize, SpinWidth, times, SpinHeight}) row->addWidget(w);
  row->addStretch(1);
  row->addWidget(ButtonExtract);
  LabelPart->setBuddy(EditFrom);
  LabelSize->setBuddy(SpinWidth);

  connect(ButtonFromHere, &QToolButton::clicked, this, [this] {
    // Milliseconds to seconds, e.g. 83450 ms gives 83.45, which the box shows as 83.5 because it
    // keeps one decimal.
    if (position_) EditFrom->setValue(double(position_()) / 1000.0);
  });
  connect(ButtonToHere, &QToolButton::clicked, this, [this] {
    if (position_) EditTo->setValue(double(position_()) / 1000.0);
  });
  connect(ButtonExtract, &QPushButton::clicked, this, &VideoPartBar::extractRequested);
  // Starts with no position source and nothing to extract, so the bracket buttons and Extract are
  // disabled until the caller enables them.
  setPositionSource(nullptr);
  setExtractEnabled(false);
  applyLanguage(Language::English);
}

VideoPart VideoPartBar::part() const {
  // Values come back as shown, with 0 standing for end, all frames or auto.
  return {EditFrom->value(), EditTo->value(), SpinFps->value(), SpinWidth->value(), SpinHeight->value()};
}

void VideoPartBar::setPart(const VideoPart& part) {
  // The boxes clamp out-of-range values, e.g. a width of 20000 becomes 16384, and round to their
  // decimals.
  EditFrom->setValue(part.fromSeconds);
  EditTo->setValue(part.toSeconds);
  SpinFps->setValue(part.framesPerSecond);
  SpinWidth->setValue(part.width);
  SpinHeight->setValue(part.height);
}

void VideoPartBar::applyLanguage(Language language) {
  // Any language other than English gets the German texts.
  const bool english = language == Language::English;
  LabelPart->setText(english ? QStringLiteral("Part:") : QStringLiteral("Teil:"));
  LabelSize->setText(english ? QStringLiteral("Size:") : QStringLiteral("Gr\u00f6\u00dfe:"));
  // Special value texts show only while a box holds its minimum, 0.
  EditTo->setSpecialValueText(english ? QStringLiteral("end") : QStringLiteral("Ende"));
  SpinFps->setSpecialValueText(english ? QStringLiteral("all frames") : QStringLiteral("alle Bilder"));
  SpinWidth->setSpecialValueText(QStringLiteral("auto"));
  SpinHeight->setSpecialValueText(QStringLiteral("auto"));
  ButtonExtract->setText(english ? QStringLiteral("Extract") : QStringLiteral("Entnehmen"));
  EditFrom->setToolTip(english ? QStringLiteral("Start of the part to extract, in seconds")
                               : QStringLiteral("Anfang des Teils, der entnommen wird, in Sekunden"));
  EditTo->setToolTip(english ? QStringLiteral("End of the part to extract, in seconds")
                             : QStringLiteral("Ende des Teils, der entnommen wird, in Sekunden"));
  ButtonFromHere->setToolTip(english ? QStringLiteral("Start at the player's position")
                                     : QStringLiteral("Anfang an der Position des Players"));
  ButtonToHere->setToolTip(english ? QStringLiteral("End at the player's position")
                                   : QStringLiteral("Ende an der Position des Players"));
  SpinFps->setToolTip(english ? QStringLiteral("At most this many frames a second")
                              : QStringLiteral("H\u00f6chstens so viele Bilder pro Sekunde"));
  SpinWidth->setToolTip(english ? QStringLiteral("Width of the frames; auto keeps the proportions")
                                : QStringLiteral("Breite der Bilder; auto beh\u00e4lt die Proportionen"));
  SpinHeight->setToolTip(english ? QStringLiteral("Height of the frames; auto keeps the proportions")
                                 : QStringLiteral("H\u00f6he der Bilder; auto beh\u00e4lt die Proportionen"));
  ButtonExtract->setToolTip(english ? QStringLiteral("Extract the frames of this part of the video")
                                    : QStringLiteral("Die Einzelbilder dieses Teils des Videos entnehmen"));
}

// An empty function disables both buttons, and pressing one then does nothing.
void VideoPartBar::setPositionSource(std::function<qint64()> position) {
  position_ = std::move(position);
  ButtonFromHere->setEnabled(bool(position_));
  ButtonToHere->setEnabled(bool(position_));
}

void VideoPartBar::setExtractEnabled(bool on) { ButtonExtract->setEnabled(on); }

} // namespace framora
