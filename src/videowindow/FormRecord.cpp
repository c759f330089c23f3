#include "videowindow/FormRecord.h"

#include "platform/Prompter.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>

namespace framora {

namespace {

template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

} // namespace

FormRecord::FormRecord(Prompter& prompter, QWidget* parent)
    : QWidget(parent, Qt::Window | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint), session_(&prompter) {
  setObjectName(QStringLiteral("FormRecord"));
  setMouseTracking(true);
  setAttribute(Qt::WA_DeleteOnClose, false);

  auto* bar = named(new QWidget(this), "PanelBar");
  auto* row = new QHBoxLayout(bar);
  row->setContentsMargins(6, 3, 6, 3);
  row->setSpacing(6);
  EditSize = named(new QLineEdit(bar), "EditSize");
  EditSize->setFixedWidth(80);
  SpinFps = named(new QSpinBox(bar), "SpinFps");
  SpinFps->setRange(kMinRecordFps, kMaxRecordFps);
  SpinFps->setValue(kDefaultRecordFps);
  SpinFps->setSuffix(QStringLiteral(" fps"));
  CheckCursor = named(new QCheckBox(bar), "CheckCursor");
  ButtonRecord = named(new QPushButton(bar), "ButtonRecord");
  ButtonStop = named(new QPushButton(bar), "ButtonStop");
  ButtonCancel = named(new QPushButton(bar), "ButtonCancel");
  LabelTime = named(new QLabel(QStringLiteral("00:00.0"), bar), "LabelTime");
  LabelFrames = named(new QLabel(bar), "LabelFrames");
  LabelFrames->setMinimumWidth(70);
  for (QWidget* w : std::initializer_list<QWidget*>{EditSize, SpinFps, CheckCursor, ButtonRecord, ButtonStop,
                                                    ButtonCancel, LabelTime, LabelFrames})
    row->addWidget(w);
  bar->setAutoFillBackground(true);

  connect(ButtonRecord, &QPushButton::clicked, this, &FormRecord::ButtonRecordClick);
  connect(ButtonStop, &QPushButton::clicked, this, &FormRecord::ButtonStopClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &FormRecord::cancel);
  connect(EditSize, &QLineEdit::editingFinished, this, &FormRecord::sizeTyped);
  connect(&session_, &RecordingSession::stateChanged, this, &FormRecord::render);
  connect(&session_, &RecordingSession::tick, this, &FormRecord::showTime);
  connect(&session_, &RecordingSession::finished, this, [this] {
    if (hidMain_ && mainWindow) mainWindow->show();
    hidMain_ = false;
    hide();
  });
  for (int key : {Qt::Key_F7, Qt::Key_F8, Qt::Key_Escape}) {
    auto* s = new QShortcut(QKeySequence(key), this);
    connect(s, &QShortcut::activated, this, [this, key] { FormKeyDown(key); });
  }
  setArea(QRect(100, 100, 640, 480));
  applyLanguage();
  render(RecordingSession::State::Idle);
}

FormRecord::~FormRecord() = default;

int FormRecord::barWidth() const {
  return findChild<QWidget*>(QStringLiteral("PanelBar"))->sizeHint().width();
}

QRect FormRecord::area() const {
  return QRect(geometry().topLeft() + QPoint(kBorder, kBorder), areaSize_);
}

void FormRecord::setArea(const QRect& a) {
  const QSize s(std::max(a.width(), kMinArea), std::max(a.height(), kMinArea));
  const int frameWidth = s.width() + 2 * kBorder;
  const int w = std::max(frameWidth, barWidth());
  areaSize_ = s;
  setGeometry(a.x() - kBorder, a.y() - kBorder, w, s.height() + 2 * kBorder + kBarHeight);
}

void FormRecord::resizeEvent(QResizeEvent*) {
  const int aw = areaSize_.width(), ah = areaSize_.height();
  const QRect frame(0, 0, aw + 2 * kBorder, ah + 2 * kBorder);
  const QRect bar(0, frame.bottom() + 1, width(), kBarHeight);
  findChild<QWidget*>(QStringLiteral("PanelBar"))->setGeometry(bar);
  // The inside is cut out of the window: see-through without a compositor, and clicks reach
  // what lies below.
  setMask(QRegion(frame).subtracted(QRegion(frame.adjusted(kBorder, kBorder, -kBorder, -kBorder))).united(bar));
  if (!EditSize->hasFocus()) EditSize->setText(QStringLiteral("%1×%2").arg(aw).arg(ah));
}

void FormRecord::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int aw = areaSize_.width();
  const QRect frame(0, 0, aw + 2 * kBorder, height() - kBarHeight);
  QColor colour(47, 111, 208);
  if (session_.state() == RecordingSession::State::Recording) colour = QColor(210, 30, 30);
  if (session_.state() == RecordingSession::State::Paused) colour = QColor(230, 150, 20);
  p.fillRect(frame, colour);
  p.setPen(QPen(Qt::white, 1, Qt::DashLine));
  p.drawRect(frame.adjusted(1, 1, -2, -2));
}

void FormRecord::open(const QRect& a, const QString& folder, int language) {
  language_ = language;
  session_.settings.folder = folder;
  applyLanguage();
  setArea(a);
  show();
  raise();
  activateWindow();
}

void FormRecord::applyLanguage() {
  const bool en = language_ != 0;
  auto t = [en](const char* english, const char* german) {
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  setWindowTitle(t("Record screen", "Bildschirm aufnehmen"));
  EditSize->setToolTip(t("Size of the area, e.g. 640×480", "Größe des Bereichs, z. B. 640×480"));
  SpinFps->setToolTip(t("Frames per second", "Bilder pro Sekunde"));
  CheckCursor->setText(t("Cursor", "Mauszeiger"));
  ButtonStop->setText(t("Stop (F8)", "Stopp (F8)"));
  ButtonCancel->setText(t("Cancel (Esc)", "Abbrechen (Esc)"));
  render(session_.state());
}

void FormRecord::render(RecordingSession::State state) {
  const bool en = language_ != 0;
  auto t = [en](const char* english, const char* german) {
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  const bool idle = state == RecordingSession::State::Idle;
  ButtonRecord->setText(state == RecordingSession::State::Recording ? t("Pause (F7)", "Pause (F7)")
                        : state == RecordingSession::State::Paused  ? t("Resume (F7)", "Fortsetzen (F7)")
                                                                    : t("Record (F7)", "Aufnehmen (F7)"));
  ButtonStop->setEnabled(!idle);
  for (QWidget* w : std::initializer_list<QWidget*>{EditSize, SpinFps, CheckCursor}) w->setEnabled(idle);
  if (idle) showTime(0, 0);
  if (!areaSize_.isEmpty()) setArea(area());  // the bar grows with longer texts
  update();
}

void FormRecord::showTime(qint64 ms, long long frames) {
  LabelTime->setText(QStringLiteral("%1:%2.%3")
                         .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                         .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                         .arg(ms / 100 % 10));
  LabelFrames->setText((language_ != 0 ? QStringLiteral("%1 frames") : QStringLiteral("%1 Bilder")).arg(frames));
}

void FormRecord::sizeTyped() {
  static const QRegularExpression shape(QStringLiteral("^\\s*([0-9]{1,5})\\s*[x×X*]\\s*([0-9]{1,5})\\s*$"));
  const QRegularExpressionMatch m = shape.match(EditSize->text());
  QRect a = area();
  if (m.hasMatch()) a.setSize(QSize(m.captured(1).toInt(), m.captured(2).toInt()));
  setArea(a);
  EditSize->setText(QStringLiteral("%1×%2").arg(area().width()).arg(area().height()));
}

void FormRecord::ButtonRecordClick() {
  if (session_.state() == RecordingSession::State::Idle) {
    const QRect a = area();
    const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
    session_.settings.region = QRect((a.topLeft() * ratio), a.size() * ratio);
    session_.settings.fps = SpinFps->value();
    session_.settings.cursor = CheckCursor->isChecked();
    if (mainWindow && mainWindow->isVisible() && mainWindow->frameGeometry().intersects(a)) {
      mainWindow->hide();
      hidMain_ = true;
      QGuiApplication::sync();  // gone from the screen before the first grab
    }
    if (!session_.record() && hidMain_) {
      mainWindow->show();
      hidMain_ = false;
    }
    return;
  }
  session_.toggle();
}

void FormRecord::ButtonStopClick() { session_.stop(); }

void FormRecord::cancel() {
  if (session_.state() == RecordingSession::State::Idle) hide();
  else session_.cancel();
}

bool FormRecord::FormKeyDown(int key) {
  if (key == Qt::Key_F7) ButtonRecordClick();
  else if (key == Qt::Key_F8) ButtonStopClick();
  else if (key == Qt::Key_Escape) cancel();
  else return false;
  return true;
}

void FormRecord::keyPressEvent(QKeyEvent* e) {
  if (!FormKeyDown(e->key())) QWidget::keyPressEvent(e);
}

void FormRecord::closeEvent(QCloseEvent* e) {
  if (session_.state() != RecordingSession::State::Idle) session_.cancel();
  e->accept();
}

Qt::Edges FormRecord::edgesAt(const QPoint& p) const {
  const int aw = areaSize_.width();
  const int frameBottom = height() - kBarHeight;
  if (p.y() >= frameBottom) return {};
  Qt::Edges e;
  if (p.x() < kBorder) e |= Qt::LeftEdge;
  if (p.x() >= aw + kBorder && p.x() < aw + 2 * kBorder) e |= Qt::RightEdge;
  if (p.y() < kBorder) e |= Qt::TopEdge;
  if (p.y() >= frameBottom - kBorder) e |= Qt::BottomEdge;
  return e;
}

void FormRecord::mousePressEvent(QMouseEvent* e) {
  if (e->button() != Qt::LeftButton || session_.state() != RecordingSession::State::Idle) return;
  dragging_ = true;
  dragEdges_ = edgesAt(e->position().toPoint());
  dragStart_ = e->globalPosition().toPoint();
  dragArea_ = area();
}

void FormRecord::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) {
    const Qt::Edges edges = edgesAt(e->position().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge), vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
    setCursor(horizontal && vertical ? (falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
              : horizontal           ? Qt::SizeHorCursor
              : vertical             ? Qt::SizeVerCursor
                                     : Qt::SizeAllCursor);
    return;
  }
  const QPoint d = e->globalPosition().toPoint() - dragStart_;
  QRect a = dragArea_;
  if (!dragEdges_) a.translate(d);
  if (dragEdges_ & Qt::LeftEdge) a.setLeft(std::min(a.left() + d.x(), a.right() - kMinArea + 1));
  if (dragEdges_ & Qt::RightEdge) a.setRight(std::max(a.right() + d.x(), a.left() + kMinArea - 1));
  if (dragEdges_ & Qt::TopEdge) a.setTop(std::min(a.top() + d.y(), a.bottom() - kMinArea + 1));
  if (dragEdges_ & Qt::BottomEdge) a.setBottom(std::max(a.bottom() + d.y(), a.top() + kMinArea - 1));
  setArea(a);
}

void FormRecord::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

} // namespace framora
