/*
 * Shows a modal dialog that plays a chosen video, lists what the extraction core reports about it,
 * and copies the listed frames to the frame list on request. Opening a file runs three steps in
 * order: clear the text box, start playback, then run the core ExtractAviFrames with the part
 * chosen in the part bar. The bar's Extract repeats only the extraction on the same file. The copy
 * button parses the text box lines back into frames and hands them to frameListSink. Keys are read
 * by an application-wide event filter that is installed only while the dialog is shown.
 */
#include "videowindow/FormAvi.h"

#include "platform/Prompter.h"
#include "video/FrameListSink.h"
#include "video/VideoExtractor.h"
#include "videowindow/VideoPartBar.h"
#include "videowindow/VideoPlayerWidget.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QKeyEvent>
#include <QLinearGradient>
#include <QMenu>
#include <QMediaPlayer>
#include <QMenuBar>
#include <QPainter>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QUrl>

namespace framora {

namespace {

// Client area of the design and the frame (borders, caption, menu) the layout rules count in.
constexpr int kClientWidth = 584;
constexpr int kClientHeight = 521;
// The frame is what the minimum outer size adds to the design client area. outerSize adds it back,
// so FormResize can compare real sizes with kMinOuterWidth and kMinOuterHeight.
constexpr int kFrameWidth = FormAvi::kMinOuterWidth - kClientWidth - 0;    // 16
constexpr int kFrameHeight = FormAvi::kMinOuterHeight - kClientHeight - 0;  // 59

// Fills its whole rectangle on each paint with a top-to-bottom blend between two colours. It holds
// no state and no children.
class GradientWidget : public QWidget {
public:
  using QWidget::QWidget;

protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    QLinearGradient g(0, 0, 0, height());
    g.setColorAt(0, QColor(255, 251, 240));  // cream
    g.setColorAt(1, QColor(189, 192, 202));
    painter.fillRect(rect(), g);
  }
};

// Asks for a 10-point fixed-pitch font by family name. QFontInfo reports the font that was really
// matched; if that one is not fixed pitch, the system fixed font is used at the same size instead.
QFont fixedFont() {
  QFont f(QStringLiteral("Courier New"), 10);
  f.setStyleHint(QFont::TypeWriter);
  f.setFixedPitch(true);
  if (!QFontInfo(f).fixedPitch()) {
    QFont sys = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    sys.setPointSize(10);
    return sys;
  }
  return f;
}

}  // namespace

FormAvi::FormAvi(Prompter& prompter, QWidget* parent)
    : QDialog(parent), prompter_(prompter), menuBar_(new QMenuBar(this)), client_(new QWidget(this)) {
  setObjectName(QStringLiteral("FormAvi"));
  setWindowTitle(QStringLiteral("Avi"));
  setFont(QFont(QStringLiteral("Tahoma"), 8));
  setModal(true);

  Gradient1 = new GradientWidget(client_);
  Gradient1->setObjectName(QStringLiteral("Gradient1"));
  PanelAvi = new QWidget(client_);
  PanelAvi->setObjectName(QStringLiteral("PanelAvi"));
  PanelAvi->setFont(QFont(QStringLiteral("Century Gothic"), 10));
  Player1 = new VideoPlayerWidget(PanelAvi);
  Player1->setObjectName(QStringLiteral("Player1"));
  partBar_ = new VideoPartBar;
  Player1->addRow(partBar_);
  // The part bar reads positions from the player's media player, and only when the player has one.
  // Without it, the position source stays unset.
  if (QMediaPlayer* media = Player1->player()) partBar_->setPositionSource([media] { return media->position(); });
  connect(partBar_, &VideoPartBar::extractRequested, this, &FormAvi::extractPart);

  Memo1 = new QPlainTextEdit(client_);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setFont(fixedFont());
  Memo1->setLineWrapMode(QPlainTextEdit::NoWrap);
  Memo1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  Memo1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);

  ButtonOpen = new QPushButton(QStringLiteral("Open"), client_);
  ButtonOpen->setObjectName(QStringLiteral("ButtonOpen"));
  ButtonSave = new QPushButton(QStringLiteral("Copy frames to animator"), client_);
  ButtonSave->setObjectName(QStringLiteral("ButtonSave"));
  ButtonAbort = new QPushButton(QStringLiteral("Close"), client_);
  ButtonAbort->setObjectName(QStringLiteral("ButtonAbort"));
  // None of the buttons is a default or auto-default button, so pressing Enter in the dialog does
  // not click one of them.
  for (QPushButton* b : {ButtonOpen, ButtonSave, ButtonAbort}) {
    b->setAutoDefault(false);
    b->setDefault(false);
  }
  // Shown in the place of the copy button while frames are written.
  ProgressAvi = new QProgressBar(client_);
  ProgressAvi->setObjectName(QStringLiteral("ProgressAvi"));
  ProgressAvi->setVisible(false);

  MainMenu1 = menuBar_->addMenu(QStringLiteral("AVI"));
  MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
  Open1 = MainMenu1->addAction(QStringLiteral("Open"));
  Open1->setObjectName(QStringLiteral("Open1"));
  StrechAVI1 = MainMenu1->addAction(QStringLiteral("Stretch"));
  StrechAVI1->setObjectName(QStringLiteral("StrechAVI1"));
  // The stretch action stays out of sight in the menu. Its slot is still reached through F11 in
  // FormKeyDown.
  StrechAVI1->setVisible(false);
  MainMenu1->addSeparator();
  Quit1 = MainMenu1->addAction(QStringLiteral("Quit"));
  Quit1->setObjectName(QStringLiteral("Quit1"));

  connect(ButtonOpen, &QPushButton::clicked, this, &FormAvi::ButtonOpenClick);
  connect(Open1, &QAction::triggered, this, &FormAvi::ButtonOpenClick);
  connect(ButtonSave, &QPushButton::clicked, this, &FormAvi::ButtonSaveClick);
  connect(ButtonAbort, &QPushButton::clicked, this, &FormAvi::ButtonAbortClick);
  connect(Quit1, &QAction::triggered, this, &FormAvi::Quit1Click);
  connect(StrechAVI1, &QAction::triggered, this, &FormAvi::StrechAVI1Click);

  // Fixed design positions; FormResize moves what follows the window size.
  Memo1->setGeometry(10, 305, 560, 175);
  ButtonOpen->setGeometry(10, 485, 120, 28);
  ButtonSave->setGeometry(168, 485, 240, 28);
  ButtonAbort->setGeometry(450, 485, 120, 28);

  // The minimum and starting size are the design client area plus the menu bar's preferred height.
  // Qt counts these sizes without the window frame.
  const int menuHeight = menuBar_->sizeHint().height();
  setMinimumSize(kClientWidth, kClientHeight + menuHeight);
  resize(kClientWidth, kClientHeight + menuHeight);
  ApplyLanguage();
}

// If the dialog is destroyed while it is still shown, the filter is still installed. Removing it
// here stops qApp from calling into a destroyed object.
FormAvi::~FormAvi() { qApp->removeEventFilter(this); }

QString FormAvi::openFilter() {
  // With the extensions {"mp4","mkv"}, the second entry becomes "Video files (*.mp4 *.mkv)". The
  // join puts " *." between the names, and the pattern supplies the first "*.".
  return QStringLiteral("Avi (*.avi);;Video files (*.%1)").arg(VideoFileExtensions().join(QStringLiteral(" *.")));
}

// An empty text gives no lines. One trailing line break is dropped, so "a\nb\n" gives {"a","b"},
// while "a\n\nb" still keeps its empty middle line.
QStringList FormAvi::memoLines() const {
  QString text = Memo1->toPlainText();
  if (text.isEmpty()) return {};
  if (text.endsWith(QLatin1Char('\n'))) text.chop(1);  // a closing line break starts no line
  return text.split(QLatin1Char('\n'));
}

// At the design size, a client area of 584×521 gives 600×580, which is exactly the minimum outer
// size.
QSize FormAvi::outerSize() const { return client_->size() + QSize(kFrameWidth, kFrameHeight); }

// Called from each showEvent, so each showing starts over: no stretching, no file, delay 0, an
// empty list, the whole video as the part, and Extract disabled until a file is opened.
void FormAvi::FormShow() {
  Player1->setStretchToFit(false);
  AviFileName.clear();
  AviFrameDelay = 0;
  Memo1->clear();
  partBar_->setPart({});
  partBar_->setExtractEnabled(false);
  ApplyLanguage();
}

void FormAvi::ApplyLanguage() {
  const bool english = Language != 0;
  ButtonOpen->setText(english ? QStringLiteral("Load Avi") : QStringLiteral("Avi laden"));
  ButtonSave->setText(english ? QStringLiteral("Copy frames to animator")
                              : QStringLiteral("Bilder zu Gif-Animator kopieren"));
  ButtonAbort->setText(english ? QStringLiteral("Close") : QStringLiteral("Schliessen"));
  Open1->setText(english ? QStringLiteral("Load") : QStringLiteral("Laden"));
  Quit1->setText(english ? QStringLiteral("Quit") : QStringLiteral("Schliessen"));
  partBar_->applyLanguage(LanguageOfSetting(Language));
  Player1->setUnavailableText(
      english ? QStringLiteral("Video playback is not available: Qt Multimedia has no working media backend "
                               "(its FFmpeg plug-in comes with the package libqt6multimedia6). "
                               "The frames can still be extracted.")
              : QStringLiteral("Die Videowiedergabe ist nicht verf\u00fcgbar: Qt Multimedia hat kein "
                               "funktionierendes Medien-Backend (sein FFmpeg-Plug-in kommt mit dem Paket "
                               "libqt6multimedia6). Die Einzelbilder k\u00f6nnen trotzdem entnommen werden."));
}

void FormAvi::ButtonOpenClick() {
  // The list is cleared before the file dialog opens. If that dialog is cancelled, the list stays
  // empty while AviFileName still names the previous file, which the part bar's Extract would use
  // again.
  Memo1->clear();
  const QStringList names = prompter_.openFileNames(openFilter(), QString());
  if (names.isEmpty()) return;
  // Only the first chosen name is used.
  openFile(names.first());
}

void FormAvi::openFile(const QString& path) {
  Memo1->clear();
  AviFileName = path;
  partBar_->setExtractEnabled(true);
  // Playback starts before the extraction, which runs until it is done. Its progress callback
  // keeps the event loop painting, so the video can be seen playing meanwhile.
  PlayAvi(AviFileName);
  ExtractAviFrames(AviFileName);
}

void FormAvi::extractPart() {
  // Does nothing before a file has been opened. Otherwise it rebuilds the list from scratch for
  // the part now chosen, without restarting playback.
  if (AviFileName.isEmpty()) return;
  Memo1->clear();
  ExtractAviFrames(AviFileName);
}

void FormAvi::PlayAvi(const QString& path) {
  // A path that does not exist is not played, but openFile still passes it to the extraction.
  if (!QFileInfo::exists(path)) return;
  Player1->setSource(QUrl::fromLocalFile(path));
  Player1->play();
}

// Fills a request with the frame folder, the language texts, the prompter, the chosen part and two
// callbacks, then calls the core routine of the same name. Each line the core reports goes
// straight into Memo1, and Memo1 is the only thing ButtonSaveClick later reads. Returns whether
// the core saved frames. The frame delay changes only when the core reports one, so otherwise the
// previous delay stays.
bool FormAvi::ExtractAviFrames(const QString& path) {
  AviExtractRequest request;
  request.folder = FPath;
  request.texts = AviTexts::forLanguage(LanguageOfSetting(Language));
  request.prompter = &prompter_;
  request.part = partBar_->part();
  request.addLine = [this](const QString& line) { Memo1->appendPlainText(line); };
  request.progress = [this](int done, int total) {
    // On the first progress call, the progress bar takes the copy button's place. The button is
    // hidden so it cannot be pressed while frames are still being written.
    if (!ProgressAvi->isVisible()) {
      ButtonSave->setVisible(false);
      ProgressAvi->setGeometry(ButtonSave->geometry());
      ProgressAvi->setVisible(true);
    }
    ProgressAvi->setRange(0, total);
    ProgressAvi->setValue(done);
    // Keep painting (and the player playing); clicks wait until the frames are written.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  };
  const AviExtractResult result = framora::ExtractAviFrames(path, request);
  // This runs even if progress was never reported, so the copy button always comes back.
  ProgressAvi->setVisible(false);
  ButtonSave->setVisible(true);
  if (result.frameDelay) AviFrameDelay = *result.frameDelay;
  return result.saved;
}

void FormAvi::ButtonSaveClick() {
  // The frames come from the lines the list shows now, with the delay of the last extraction that
  // reported one. If no frames result, nothing happens and the dialog stays open.
  const std::optional<VideoFrameList> frames = FramesFromListedLines(memoLines(), AviFrameDelay);
  if (!frames) return;
  // Without a sink, the dialog still accepts and the frames go nowhere.
  if (frameListSink) frameListSink->replaceFrames(frames->folder, frames->rows, frames->count);
  accept();
}

void FormAvi::ButtonAbortClick() { reject(); }

void FormAvi::Quit1Click() { reject(); }

// Reached by F11 and by the hidden menu action. FormShow switches stretching off again on each
// showing.
void FormAvi::StrechAVI1Click() { Player1->setStretchToFit(!Player1->stretchToFit()); }

bool FormAvi::FormKeyDown(int key) {
  if (key == Qt::Key_F1) {
    // F1 counts as taken even when no help handler is set, so the focused control never receives
    // it.
    if (helpRequested) helpRequested(kHelpContext);
    return true;
  }
  if (key == Qt::Key_F11) {
    StrechAVI1Click();
    return true;
  }
  return false;
}

// Sizes below the minimum count as the minimum, so controls never move above their design places.
// For an outer height of 680, the panel is 400 high, the memo starts at 405 and the buttons at
// 585. At 580, the buttons land at 485, their design position. The memo keeps its height and only
// grows in width (w - 40, which is 560 at the minimum).
void FormAvi::FormResize() {
  const QSize outer = outerSize();
  const int w = std::max(outer.width(), kMinOuterWidth);
  const int h = std::max(outer.height(), kMinOuterHeight);
  PanelAvi->setGeometry(0, 0, client_->width(), h - 280);
  Player1->setGeometry(PanelAvi->rect());
  Memo1->move(Memo1->x(), h - 275);
  Memo1->resize(w - 40, Memo1->height());
  for (QPushButton* b : {ButtonOpen, ButtonSave, ButtonAbort}) b->move(b->x(), h - 95);
  // While it is running, the progress bar follows the copy button it stands in for.
  if (ProgressAvi->isVisible()) ProgressAvi->setGeometry(ButtonSave->geometry());
  // Decoration only: fills what lies below the player.
  Gradient1->setGeometry(0, PanelAvi->height(), client_->width(), std::max(0, client_->height() - PanelAvi->height()));
  // Puts the gradient behind its siblings in client_, so it cannot cover the list or the buttons.
  Gradient1->lower();
}

void FormAvi::showEvent(QShowEvent* event) {
  FormShow();
  // Centres the window on the available screen area only the first time it is shown. Later
  // showings keep the position the window was left at.
  if (!centred_) {
    centred_ = true;
    if (const QScreen* screen = this->screen()) {
      QRect frame = frameGeometry();
      frame.moveCenter(screen->availableGeometry().center());
      move(frame.topLeft());
    }
  }
  // Keys reach the window before its controls.
  qApp->installEventFilter(this);
  QDialog::showEvent(event);
}

void FormAvi::hideEvent(QHideEvent* event) {
  qApp->removeEventFilter(this);
  // Sound from a closed window has no control left to stop it.
  Player1->pause();
  QDialog::hideEvent(event);
}

void FormAvi::resizeEvent(QResizeEvent* event) {
  // The menu bar takes its preferred height across the top, and client_ takes the rest, kept at
  // zero or more for a window shorter than the menu. FormResize then lays out inside client_.
  QDialog::resizeEvent(event);
  const int menuHeight = menuBar_->sizeHint().height();
  menuBar_->setGeometry(0, 0, width(), menuHeight);
  client_->setGeometry(0, menuHeight, width(), std::max(0, height() - menuHeight));
  FormResize();
}

bool FormAvi::eventFilter(QObject* watched, QEvent* event) {
  // Only key presses aimed at a widget in this dialog's window are checked, so keys in other
  // windows pass on unchanged. A key that FormKeyDown takes is consumed before the focused widget
  // sees it.
  if (event->type() == QEvent::KeyPress && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this) {
    if (FormKeyDown(static_cast<QKeyEvent*>(event)->key())) return true;
  }
  return QDialog::eventFilter(watched, event);
}

} // namespace framora
