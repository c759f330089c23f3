/*
 * Shows a frameless, always-on-top frame around the screen area to be recorded, with a bar of
 * recording choices and buttons, and drives a RecordingSession from them. Dragging the frame or
 * typing into the size box goes through setArea and placeWindow. placeWindow places the bar and
 * cuts the area out of the window mask. Record may first count 3-2-1 in the frame, then gives the
 * session the area in device pixels, the fps and the cursor choice. The session's stateChanged
 * drives render, and finished hides the window and shows the main window again if this window hid
 * it.
 */
#include "videowindow/FormRecord.h"

#include "platform/Prompter.h"
#include "videowindow/GlobalKeys.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRegularExpression>
#include <QScreen>
#include <QShortcut>
#include <QSpinBox>
#include <QSystemTrayIcon>
#include <QTimer>

namespace framora {

namespace {

// Sets the object name and returns the same pointer, so a widget can be created and named in one
// expression.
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

  auto* bar = bar_ = named(new QWidget(this), "PanelBar");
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
  CheckCountdown = named(new QCheckBox(QStringLiteral("3-2-1"), bar), "CheckCountdown");
  CheckCountdown->setChecked(true);
  ButtonRecord = named(new QPushButton(bar), "ButtonRecord");
  ButtonStop = named(new QPushButton(bar), "ButtonStop");
  ButtonCancel = named(new QPushButton(bar), "ButtonCancel");
  LabelTime = named(new QLabel(QStringLiteral("00:00.0"), bar), "LabelTime");
  LabelFrames = named(new QLabel(bar), "LabelFrames");
  LabelFrames->setMinimumWidth(70);
  for (QWidget* w : std::initializer_list<QWidget*>{EditSize, SpinFps, CheckCursor, CheckCountdown,
                                                    ButtonRecord, ButtonStop, ButtonCancel, LabelTime, LabelFrames})
    row->addWidget(w);
  bar->setAutoFillBackground(true);

  // F7 and F8 are also grabbed outside this window, while it is shown; showEvent and hideEvent
  // grab and release them.
  globalKeys_ = new GlobalKeys({Qt::Key_F7, Qt::Key_F8}, this);
  connect(globalKeys_, &GlobalKeys::pressed, this, [this](int key) { FormKeyDown(key); });
  countdownTimer_ = new QTimer(this);
  connect(countdownTimer_, &QTimer::timeout, this, &FormRecord::countDown);
  connect(ButtonRecord, &QPushButton::clicked, this, &FormRecord::ButtonRecordClick);
  connect(ButtonStop, &QPushButton::clicked, this, &FormRecord::ButtonStopClick);
  connect(ButtonCancel, &QPushButton::clicked, this, &FormRecord::cancel);
  connect(EditSize, &QLineEdit::editingFinished, this, &FormRecord::sizeTyped);
  connect(&session_, &RecordingSession::stateChanged, this, &FormRecord::render);
  connect(&session_, &RecordingSession::tick, this, &FormRecord::showTime);
  // Shows the main window again only when this window hid it, then hides itself.
  connect(&session_, &RecordingSession::finished, this, [this] {
    if (hidMain_ && mainWindow) mainWindow->show();
    hidMain_ = false;
    hide();
  });
  // These shortcuts act while this window is active. Escape exists only here, while F7 and F8 also
  // come through GlobalKeys.
  for (int key : {Qt::Key_F7, Qt::Key_F8, Qt::Key_Escape}) {
    auto* s = new QShortcut(QKeySequence(key), this);
    connect(s, &QShortcut::activated, this, [this, key] { FormKeyDown(key); });
  }
  applyLanguage();
  // Sets the starting texts and places the window for the Idle state.
  render(RecordingSession::State::Idle);
}

FormRecord::~FormRecord() = default;

QRect FormRecord::countdownRect() const {
  // Half the area's shorter side, kept between 8 and 120 and centred in the area. A 640×480 area
  // gives a 120 square (240 kept at the limit), and a 100×60 area gives 30.
  const int side = std::clamp(std::min(area_.width(), area_.height()) / 2, 8, 120);
  QRect r(0, 0, side, side);
  r.moveCenter(area_.center());
  return r;
}

QRect FormRecord::frameRect() const { return area_.adjusted(-kBorder, -kBorder, kBorder, kBorder); }

void FormRecord::setArea(const QRect& a) {
  // Keeps the top-left corner and raises each side to at least kMinArea. Larger sizes pass
  // unchanged.
  area_ = QRect(a.topLeft(), QSize(std::max(a.width(), kMinArea), std::max(a.height(), kMinArea)));
  placeWindow();
}

// Recomputes where the bar goes, the window geometry and the mask from area_ and the session
// state. It runs after each area change and each render.
void FormRecord::placeWindow() {
  const QRect frame = frameRect();
  QScreen* s = QGuiApplication::screenAt(area_.center());
  if (!s) s = screen();
  // Uses the screen under the area's centre, then the window's own screen. With neither, the frame
  // itself is the room the bar must fit in.
  const QRect room = s ? s->availableGeometry() : frame;
  // The bar keeps its natural width and stays on the screen, beside the frame's left edge
  // where it can.
  const int w = std::min(bar_->sizeHint().width(), room.width()), h = kBarHeight;
  // The bar starts at the frame's left edge and is pulled left only as far as needed to end inside
  // the room. Because w was capped at the room's width, the clamp's bounds never cross.
  const int x = std::clamp(frame.left(), room.left(), room.right() + 1 - w);
  // Below the frame is tried first, then above it. Only when neither fits does the bar go inside
  // the area, on its bottom edge, kept within the room.
  if (frame.bottom() + h <= room.bottom()) {
    barPlace_ = BarPlace::Below;
    barRect_ = QRect(x, frame.bottom() + 1, w, h);
  } else if (frame.top() - h >= room.top()) {
    barPlace_ = BarPlace::Above;
    barRect_ = QRect(x, frame.top() - h, w, h);
  } else {
    barPlace_ = BarPlace::Inside;
    barRect_ = QRect(x, std::clamp(area_.bottom() + 1 - h, room.top(), room.bottom() + 1 - h), w, h);
  }
  // Inside the area the bar would be recorded: it hides while the recording runs.
  const bool barShown = barPlace_ != BarPlace::Inside || session_.state() != RecordingSession::State::Recording;
  // The window covers the frame plus the bar when the bar is shown, and the frame alone when it is
  // not.
  windowRect_ = barShown ? frame.united(barRect_) : frame;
  setGeometry(windowRect_);
  const QPoint origin = windowRect_.topLeft();
  bar_->setGeometry(barRect_.translated(-origin));
  bar_->setVisible(barShown);
  // The inside is cut out of the window: see-through without a compositor, and clicks reach
  // what lies below.
  QRegion shape = QRegion(frame).subtracted(QRegion(area_));
  if (barShown) shape += barRect_;
  // The countdown disc is added to the mask so it can be seen over the cut-out area.
  if (count_ > 0) shape += QRegion(countdownRect(), QRegion::Ellipse);
  setMask(shape.translated(-origin));
  // The size box follows the area unless the user has typed into it and not yet confirmed the
  // entry.
  if (!EditSize->isModified()) EditSize->setText(QStringLiteral("%1×%2").arg(area_.width()).arg(area_.height()));
  update();
}

void FormRecord::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QRect frame = frameRect().translated(-windowRect_.topLeft());
  QColor colour(47, 111, 208);
  // One colour marks Recording, another Paused, and a third any other state.
  if (session_.state() == RecordingSession::State::Recording) colour = QColor(210, 30, 30);
  if (session_.state() == RecordingSession::State::Paused) colour = QColor(230, 150, 20);
  // The whole frame rectangle is filled, but the mask leaves only its border visible. The dashed
  // line runs inside that border.
  p.fillRect(frame, colour);
  p.setPen(QPen(Qt::white, 1, Qt::DashLine));
  p.drawRect(frame.adjusted(1, 1, -2, -2));
  if (count_ > 0) {
    // Drawn in the frame before the recording starts, and gone from the mask when it does.
    const QRect r = countdownRect().translated(-windowRect_.topLeft());
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(210, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(r);
    QFont f = font();
    // The count's text is two thirds as tall as the disc.
    f.setPixelSize(r.height() * 2 / 3);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(r, Qt::AlignCenter, QString::number(count_));
  }
}

void FormRecord::open(const QRect& a, const QString& folder, Language language) {
  language_ = language;
  session_.settings.folder = folder;
  // The choices saved by the last hide are loaded only when the window is not already showing. A
  // saved area is used only when both of its corners lie on some screen; otherwise the caller's
  // area is used. The folder and the language are updated on every call.
  if (!isVisible()) {
    const RecorderChoices c = LoadRecorderChoices(settingsFile);
    SpinFps->setValue(c.fps);
    CheckCursor->setChecked(c.cursor);
    CheckCountdown->setChecked(c.countdown);
    const bool onScreen = !c.area.isEmpty() && QGuiApplication::screenAt(c.area.topLeft()) &&
                          QGuiApplication::screenAt(c.area.bottomRight());
    setArea(onScreen ? c.area : a);
  }
  applyLanguage();
  show();
  raise();
  activateWindow();
}

// The global keys are held only while the window is shown.
void FormRecord::showEvent(QShowEvent*) { globalKeys_->grab(); }

void FormRecord::hideEvent(QHideEvent*) {
  globalKeys_->release();
  // The choices are saved on every hide, whether the recording finished or was cancelled.
  SaveRecorderChoices(settingsFile, {area_, SpinFps->value(), CheckCursor->isChecked(), CheckCountdown->isChecked()});
}

void FormRecord::applyLanguage() {
  const bool en = language_ == Language::English;
  auto t = [en](const char* english, const char* german) {
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  setWindowTitle(t("Record screen", "Bildschirm aufnehmen"));
  EditSize->setToolTip(t("Size of the area, e.g. 640×480", "Größe des Bereichs, z. B. 640×480"));
  SpinFps->setToolTip(t("Frames per second", "Bilder pro Sekunde"));
  CheckCursor->setText(t("Cursor", "Mauszeiger"));
  CheckCountdown->setToolTip(t("Count 3-2-1 in the frame before recording", "Vor der Aufnahme 3-2-1 im Rahmen zählen"));
  ButtonStop->setText(t("Stop (F8)", "Stopp (F8)"));
  ButtonCancel->setText(t("Cancel (Esc)", "Abbrechen (Esc)"));
  // The record button's text depends on the state, so render sets it.
  render(session_.state());
}

void FormRecord::render(RecordingSession::State state) {
  const bool en = language_ == Language::English;
  auto t = [en](const char* english, const char* german) {
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  const bool idle = state == RecordingSession::State::Idle;
  // The same button pauses while recording and resumes while paused, in line with session_.toggle
  // in ButtonRecordClick.
  ButtonRecord->setText(state == RecordingSession::State::Recording ? t("Pause (F7)", "Pause (F7)")
                        : state == RecordingSession::State::Paused  ? t("Resume (F7)", "Fortsetzen (F7)")
                                                                    : t("Record (F7)", "Aufnehmen (F7)"));
  ButtonStop->setEnabled(!idle);
  for (QWidget* w : std::initializer_list<QWidget*>{EditSize, SpinFps, CheckCursor, CheckCountdown})
    w->setEnabled(idle && count_ == 0);
  if (idle) showTime(0, 0);
  // The tray icon stands in only while a recording is active and the global keys could not be
  // grabbed.
  showTray(!idle && !globalKeys_->grabbed());
  placeWindow();  // the bar's texts and, inside the area, whether it shows follow the state
}

void FormRecord::showTray(bool on) {
  // The icon and its menu are built once, on first need. The menu's two actions start with the
  // button texts of that moment.
  if (on && !tray_ && QSystemTrayIcon::isSystemTrayAvailable()) {
    QPixmap dot(32, 32);
    dot.fill(Qt::transparent);
    QPainter p(&dot);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(QColor(210, 30, 30));
    p.setPen(Qt::NoPen);
    p.drawEllipse(dot.rect().adjusted(3, 3, -3, -3));
    tray_ = new QSystemTrayIcon(QIcon(dot), this);
    auto* menu = new QMenu(this);
    menu->addAction(ButtonRecord->text(), this, [this] { FormKeyDown(Qt::Key_F7); });
    menu->addAction(ButtonStop->text(), this, [this] { FormKeyDown(Qt::Key_F8); });
    tray_->setContextMenu(menu);
    connect(tray_, &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason why) {
      if (why == QSystemTrayIcon::Trigger) FormKeyDown(Qt::Key_F8);
    });
  }
  if (!tray_) return;
  // Relies on the menu holding the record action first and the stop action second, as built above.
  // Later calls only refresh their texts and the icon's visibility.
  const QList<QAction*> actions = tray_->contextMenu()->actions();
  actions[0]->setText(ButtonRecord->text());
  actions[1]->setText(ButtonStop->text());
  tray_->setToolTip(windowTitle());
  tray_->setVisible(on);
}

void FormRecord::showTime(qint64 ms, long long frames) {
  // For 83450 ms this gives "01:23.4": 83450/60000 is 1, 83450/1000 % 60 is 23, and 83450/100 % 10
  // is 4. Minutes do not wrap, so after 99 minutes the field grows.
  LabelTime->setText(QStringLiteral("%1:%2.%3")
                         .arg(ms / 60000, 2, 10, QLatin1Char('0'))
                         .arg(ms / 1000 % 60, 2, 10, QLatin1Char('0'))
                         .arg(ms / 100 % 10));
  LabelFrames->setText((language_ == Language::English ? QStringLiteral("%1 frames") : QStringLiteral("%1 Bilder")).arg(frames));
}

void FormRecord::sizeTyped() {
  // Only what the user typed: the box losing the focus must not put back a size it showed before.
  if (!EditSize->isModified()) return;
  // Accepts forms such as "640x480", "640 × 480", "640*480" or "640X480", up to five digits on
  // each side. If the text does not match, the area keeps its size, and setArea writes that size
  // back into the box because the modified flag was cleared first. A typed zero is raised to
  // kMinArea by setArea.
  static const QRegularExpression shape(QStringLiteral("^\\s*([0-9]{1,5})\\s*[x×X*]\\s*([0-9]{1,5})\\s*$"));
  const QRegularExpressionMatch m = shape.match(EditSize->text());
  QRect a = area();
  if (m.hasMatch()) a.setSize(QSize(m.captured(1).toInt(), m.captured(2).toInt()));
  EditSize->setModified(false);
  setArea(a);
}

void FormRecord::ButtonRecordClick() {
  // During a countdown, F7 skips the rest of it. While idle, it starts a recording, with or
  // without a countdown. Otherwise it pauses or resumes the session.
  if (count_ > 0) {
    endCountdown();  // F7 again: record now
    startRecording();
  } else if (session_.state() == RecordingSession::State::Idle) {
    // The main window is hidden only if it is visible and overlaps the area, so it is not
    // recorded.
    if (mainWindow && mainWindow->isVisible() && mainWindow->frameGeometry().intersects(area_)) {
      mainWindow->hide();
      hidMain_ = true;
    }
    if (!CheckCountdown->isChecked()) return startRecording();
    // The render disables the choices, and its placeWindow adds the disc to the mask before the
    // timer starts.
    count_ = 3;
    render(session_.state());
    countdownTimer_->start(countdownStepMs);
  } else {
    session_.toggle();
  }
}

void FormRecord::countDown() {
  // Counts 3, 2, 1 over the first two ticks; the third tick reaches 0 and starts recording, so the
  // countdown lasts three countdownStepMs.
  if (--count_ > 0) return update();
  endCountdown();
  startRecording();
}

void FormRecord::endCountdown() {
  countdownTimer_->stop();
  count_ = 0;
  render(session_.state());
}

void FormRecord::startRecording() {
  // Where the window manager really put the frame is what gets recorded.
  QCoreApplication::processEvents();
  // If the window manager moved the window without resizing it, the area moves by the same offset.
  // If it changed the size, the area stays as it was.
  if (geometry().topLeft() != windowRect_.topLeft() && geometry().size() == windowRect_.size())
    area_.translate(geometry().topLeft() - windowRect_.topLeft());
  const qreal ratio = screen() ? screen()->devicePixelRatio() : 1.0;
  // Converts logical pixels to device pixels. At a ratio of 2, an area at (100,50) of 640×480
  // becomes (200,100) of 1280×960.
  session_.settings.region = QRect(area_.topLeft() * ratio, area_.size() * ratio);
  session_.settings.fps = SpinFps->value();
  session_.settings.cursor = CheckCursor->isChecked();
  QGuiApplication::sync();  // the main window and the countdown gone from the screen before the first grab
  // If the session does not start, a main window hidden for this attempt is shown again. If it
  // does start, the main window stays hidden until finished.
  if (!session_.record() && hidMain_) {
    mainWindow->show();
    hidMain_ = false;
  }
}

void FormRecord::ButtonStopClick() { session_.stop(); }

void FormRecord::cancel() {
  // Cancel stops a countdown and shows the main window again, or hides the window when idle.
  // Otherwise it hands the cancel to the session.
  if (count_ > 0) {
    endCountdown();
    if (hidMain_ && mainWindow) mainWindow->show();
    hidMain_ = false;
  } else if (session_.state() == RecordingSession::State::Idle) hide();
  else session_.cancel();
}

// F7, F8 and Escape map to record, stop and cancel. Any other key returns false, so keyPressEvent
// passes it on.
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
  // A countdown or a running session is cancelled first, so closing never leaves a recording going
  // with no window to control it.
  if (count_ > 0) cancel();
  if (session_.state() != RecordingSession::State::Idle) session_.cancel();
  e->accept();
}

// Returns no edges for points outside the frame or on the bar; a press there moves the whole area.
// On the border, each side the point lies beyond sets its edge, so a corner sets two.
Qt::Edges FormRecord::edgesAt(const QPoint& g) const {
  const QRect frame = frameRect();
  if (!frame.contains(g) || barRect_.contains(g)) return {};
  Qt::Edges e;
  if (g.x() < area_.left()) e |= Qt::LeftEdge;
  if (g.x() > area_.right()) e |= Qt::RightEdge;
  if (g.y() < area_.top()) e |= Qt::TopEdge;
  if (g.y() > area_.bottom()) e |= Qt::BottomEdge;
  return e;
}

void FormRecord::mousePressEvent(QMouseEvent* e) {
  // Dragging starts only with the left button, while idle and with no countdown running.
  if (e->button() != Qt::LeftButton || session_.state() != RecordingSession::State::Idle || count_ > 0) return;
  dragging_ = true;
  dragStart_ = e->globalPosition().toPoint();
  dragEdges_ = edgesAt(dragStart_);
  dragArea_ = area();
}

void FormRecord::mouseMoveEvent(QMouseEvent* e) {
  if (!dragging_) {
    const Qt::Edges edges = edgesAt(e->globalPosition().toPoint());
    const bool horizontal = edges & (Qt::LeftEdge | Qt::RightEdge), vertical = edges & (Qt::TopEdge | Qt::BottomEdge);
    // Top-left and bottom-right corners get the falling diagonal cursor, and the other two corners
    // the rising one.
    const bool falling = edges == (Qt::LeftEdge | Qt::TopEdge) || edges == (Qt::RightEdge | Qt::BottomEdge);
    setCursor(horizontal && vertical ? (falling ? Qt::SizeFDiagCursor : Qt::SizeBDiagCursor)
              : horizontal           ? Qt::SizeHorCursor
              : vertical             ? Qt::SizeVerCursor
                                     : Qt::SizeAllCursor);
    return;
  }
  const QPoint d = e->globalPosition().toPoint() - dragStart_;
  QRect a = dragArea_;
  // With no edge, the whole area moves by the mouse offset from the press.
  if (!dragEdges_) a.translate(d);
  // Each dragged edge stops kMinArea pixels from the opposite edge: the left edge can reach at
  // most right - kMinArea + 1, which leaves a width of exactly kMinArea.
  if (dragEdges_ & Qt::LeftEdge) a.setLeft(std::min(a.left() + d.x(), a.right() - kMinArea + 1));
  if (dragEdges_ & Qt::RightEdge) a.setRight(std::max(a.right() + d.x(), a.left() + kMinArea - 1));
  if (dragEdges_ & Qt::TopEdge) a.setTop(std::min(a.top() + d.y(), a.bottom() - kMinArea + 1));
  if (dragEdges_ & Qt::BottomEdge) a.setBottom(std::max(a.bottom() + d.y(), a.top() + kMinArea - 1));
  // Each move starts again from the area at the press plus the total offset, so small rounding
  // errors do not build up across moves.
  setArea(a);
}

void FormRecord::mouseReleaseEvent(QMouseEvent*) { dragging_ = false; }

} // namespace framora
