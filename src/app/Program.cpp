#include "app/Program.h"

#include "app/AboutBox.h"
#include "app/ColorPicker.h"
#include "app/FormConfig.h"
#include "app/FormFrage.h"
#include "app/FormFreeware.h"
#include "app/AnimationView.h"
#include "app/GifClipboard.h"
#include "app/Help.h"
#include "app/StillView.h"
#include "codec/Error.h"
#include "platform/Convert.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"
#include "platform/TextFile.h"
#include "platform/Version.h"
#include "production/BrowserPreview.h"
#include "production/FrameEncoder.h"
#include "production/ProductionTexts.h"
#include "video/ScreenRecorder.h"
#include "videowindow/FormAvi.h"
#include "videowindow/FormRecord.h"

#include <QApplication>
#include <QComboBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMovie>
#include <QKeyEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QScreen>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>

namespace framora {

// The video window's "Copy to animator" and the recorder's Stop write the frame list through the main
// window's editor, each in one replacement and one undo step.
class Program::VideoSink : public FrameListSink {
public:
  explicit VideoSink(FormGif& form) : form_(form) {}
  void replaceFrames(const QString& folder, const QList<FrameRow>& rows, int count) override {
    replaceFrameList({folder, rows, count});
  }
  void replaceFrameList(const VideoFrameList& list) override {
    auto size = [](int n) { return n > 0 ? QString::number(n) : QString(); };
    Workspace& w = form_.workspace();
    if (w.replaceWithCapturedFrames(list.folder, list.rows, size(list.width), size(list.height), list.count))
      form_.statusBar()->showMessage(w.switchedToBestText(), 20000);
  }

private:
  FormGif& form_;
};

namespace {

// Lets the window repaint during long work without taking the user's clicks.
void keepPainting() { QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents); }

} // namespace

// What a build does to the window: cursor, info panel, progress bar, still view, animation
// view and status bar.
// What Load GIF shows: the frame list's New command of the window first, the animation, the
// status bar and the progress bar.
class Program::SplitView : public SplitObserver {
public:
  explicit SplitView(Program& program) : p_(program) {}
  void newList(FrameListEditor&) override { p_.formGif_->SpeedButton2Click(); }
  void playAnimation(const QString& path, const std::shared_ptr<PreviewGIFImage>&) override { p_.playFile(path); }
  void status(const QString& path, const QString& size) override { p_.showStatus(path, size); }
  void clearAnimation() override { p_.animator_->Clear(); }
  void hideStopButton() override { p_.formGif_->ButtonStop->hide(); }
  void progress(int done, int total) override {
    p_.showProgress(done, total);
    keepPainting();
  }
  bool inUse(const QStringList& paths) override {
    const QSet<QString> used = p_.formGif_->workspace().framePathsInUse();
    return std::any_of(paths.begin(), paths.end(), [&used](const QString& p) { return used.contains(p); });
  }

private:
  Program& p_;
};

// While a build runs the windows take no clicks or keys, only those that stop it: the Cancel
// button and Esc. Other input is dropped rather than left for after the build.
class Program::BuildInputGate : public QObject {
public:
  explicit BuildInputGate(Program& program) : p_(program) { qApp->installEventFilter(this); }
  ~BuildInputGate() override { qApp->removeEventFilter(this); }

protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    switch (event->type()) {
    case QEvent::KeyPress:
      if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) p_.builder_.cancel();
      return true;
    case QEvent::KeyRelease:
    case QEvent::ShortcutOverride:
    case QEvent::Shortcut:
    case QEvent::Wheel:
    case QEvent::ContextMenu:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
    case QEvent::TabletRelease:
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
      return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
      // A window hands mouse events on to its widgets, where they are sorted.
      return !watched->isWindowType() && watched != p_.cancelBuild_;
    default:
      return false;
    }
  }

private:
  Program& p_;
};

class Program::BuildView : public BuildObserver {
public:
  explicit BuildView(Program& program) : p_(program) {}
  void started() override {
    p_.movie_->stop();
    p_.animator_->setAnimate(false);
  }
  void busy(bool on) override {
    if (on) QApplication::setOverrideCursor(Qt::WaitCursor);
    else QApplication::restoreOverrideCursor();
  }
  void activity(const QString& text) override {
    p_.formGif_->PanelInfo->setText(text);
    p_.formGif_->PanelInfo->repaint();
  }
  void progress(int done, int total) override { p_.showProgress(done, total); }
  void picture(const std::shared_ptr<const Picture>& picture) override {
    p_.stillView_->clearPicture();
    if (picture && !picture->Empty())
      p_.stillView_->setPixmap(QPixmap::fromImage(widgets::toQImage(picture->Bitmap())));
  }
  void written(const QString& path) override {
    // GIFs play in the animation view; other formats where Qt reads them, else the status
    // bar's path is all there is.
    if (IsGifPath(path)) p_.playFile(path);
    else p_.showMovie(path);
  }
  void status(const QString& path, const QString& size) override { p_.showStatus(path, size); }
  void idle() override {
    BuildInputGate gate(p_);
    QCoreApplication::processEvents();
  }

private:
  Program& p_;
};

Program::Program(Prompter& prompter)
    : prompter_(prompter),
      formGif_(std::make_unique<FormGif>(prompter)),                           // 1
      aboutBox_(new AboutBox(prompter, formGif_.get())),                       // 2
      formConfig_(new FormConfig(prompter, formGif_.get())),                   // 3
      formAvi_(new FormAvi(prompter, formGif_.get())),                         // 4
      formFrage_(new FormFrage(prompter, formGif_.get())),                     // 5
      formFreeware_(new FormFreeware(prompter, formGif_.get())),               // 6
      builder_(formGif_->editor().model(), prompter),
      splitter_(formGif_->editor(), prompter),
      buildView_(std::make_unique<BuildView>(*this)), splitView_(std::make_unique<SplitView>(*this)) {
  FormGif& f = *formGif_;
  f.setDialogs(formConfig_, formFrage_);
  f.setCommands(this);

  animator_ = new widgets::AnimationView;
  f.setGifAnimator(animator_);
  stillView_ = new widgets::StillView;
  f.setStillView(stillView_);
  movie_ = new QMovie(stillView_);
  QObject::connect(movie_, &QMovie::frameChanged, stillView_,
                   [this] { stillView_->setPixmap(movie_->currentPixmap()); });
  QObject::connect(animator_, &widgets::AnimationView::frameError, f.PanelAnim,
                   [this](const QString& message) { prompter_.message(MessageKind::Error, message); });

  colorPicker_ = new widgets::ColorPicker(f.ButtonPick, f.PanelColor, &f);
  colorPicker_->setSwatchSetter([&f](const QColor& c) { f.setTransparentColour(c); });

  // Frames done / frames, beside the info text while a build or split runs.
  progress_ = new QProgressBar(f.PanelInfo->parentWidget());
  progress_->setObjectName(QStringLiteral("ProgressBuild"));
  // Between the info text and the encoder choice below it.
  progress_->setGeometry(f.PanelInfo->x() + 6, f.PanelInfo->geometry().bottom() + 2, f.PanelInfo->width() - 12,
                         f.ComboBoxEncoder->y() - f.PanelInfo->geometry().bottom() - 4);
  progress_->setTextVisible(false);
  progress_->hide();
  cancelBuild_ = new QPushButton(f.PanelInfo->parentWidget());
  cancelBuild_->setObjectName(QStringLiteral("ButtonCancelBuild"));
  cancelBuild_->setGeometry(f.ComboBoxEncoder->geometry().right() + 8, f.ComboBoxEncoder->y(), 82,
                            f.ComboBoxEncoder->height());
  cancelBuild_->setFocusPolicy(Qt::NoFocus);
  cancelBuild_->hide();
  QObject::connect(cancelBuild_, &QPushButton::clicked, cancelBuild_, [this] { builder_.cancel(); });

  videoSink_ = std::make_unique<VideoSink>(f);
  formAvi_->frameListSink = videoSink_.get();
  formAvi_->helpRequested = [this](int context) { OpenHelp(prompter_, context, LanguageOfSetting(formAvi_->Language)); };

  wireProduction();
}

Program::~Program() = default;

void Program::showStartScreen(Language language) { formFreeware_->ShowModal(language); }
void Program::CheckForUpdate() {
  updateChecker.CheckForUpdate(prompter_, formGif_->workspace().language(), formGif_->WebSiteUrl());
}
void Program::showHelp(int context) {
  OpenHelp(prompter_, formGif_->helpFile(), context, formGif_->workspace().language());
}
void Program::showHelpContents() { showHelp(HelpContextContents); }
void Program::showUpdates() { OpenUpdatesPage(prompter_, formGif_->WebSiteUrl()); }
void Program::showAbout(Language language) {
  aboutBox_->ShowModal(language, GetFileVersionText(QCoreApplication::applicationFilePath()));
}
void Program::clearAnimation() { animator_->Clear(); }
void Program::releaseCurrentGif() { builder_.ReleaseCurrentGif(); }

void Program::wireProduction() {
  FormGif& f = *formGif_;
  builder_.observer = buildView_.get();

  splitter_.observer = splitView_.get();
}

// The GIF written or loaded goes into the status bar and, a GIF, into File > Recent.
void Program::showStatus(const QString& path, const QString& sizeText) {
  formGif_->setStatus(path, sizeText);
  if (IsGifPath(path)) formGif_->workspace().noteRecentFile(path);
}

void Program::showProgress(int done, int total) {
  if (total <= 0 || done >= total) {
    progress_->hide();
    return;
  }
  progress_->setRange(0, total);
  progress_->setValue(done);
  progress_->show();
}

// Hide the still view, load the file into the animation view, show it and start it.
void Program::playFile(const QString& path) {
  formGif_->Image1->hide();
  try {
    animator_->LoadFromFile(path);
  } catch (const std::exception& e) {
    prompter_.message(MessageKind::Error, ErrorText(e, formGif_->workspace().language()));
  }
  animator_->show();
  animator_->raise();
  StartAnimation();
}

BuildInputs Program::buildInputs() const {
  const Workspace& w = formGif_->workspace();
  BuildInputs in = w.project().inputs;
  in.wording = w.language();
  return in;
}

// The save dialog asked about the name chosen; the file written may have another extension.
bool Program::replaceConfirmed(const QString& chosen, const QString& written) {
  if (written == chosen || !QFileInfo::exists(written)) return true;
  const bool english = formGif_->workspace().language() == Language::English;
  return prompter_.askYesNo(english ? QStringLiteral("%1 already exists.\nDo you want to replace it?").arg(written)
                                    : QStringLiteral("%1 existiert bereits.\nSoll die Datei ersetzt werden?").arg(written));
}

void Program::CreateAnimatedGif() {
  const QString startFolder = formGif_->workspace().settings().DefaultFolder;
  runBuild(buildInputs(), [&](const QString& proposed) {
    const QString chosen = prompter_.saveFileName(GifSaveFilter(), startFolder, proposed);
    return chosen.isEmpty() || replaceConfirmed(chosen, WithGifExtension(chosen)) ? chosen : QString();
  });
}

void Program::ExportAnimation() {
  const QString startFolder = formGif_->workspace().settings().DefaultFolder;
  const bool english = formGif_->workspace().language() == Language::English;
  QString path = prompter_.saveFileName(ExportSaveFilter(), startFolder, QStringLiteral("animation.webp"),
                                        english ? QStringLiteral("Export animation")
                                                : QStringLiteral("Animation exportieren"));
  if (path.isEmpty()) return;
  // A name of no export format becomes a WebP (a .gif one stays a GIF).
  if (!OutputFormatFor(path)) {
    if (!replaceConfirmed(path, path + QStringLiteral(".webp"))) return;
    path += QStringLiteral(".webp");
  }
  BuildInputs in = buildInputs();
  in.outputName = path;
  runBuild(in, [&](const QString&) { return path; });
}

void Program::runBuild(const BuildInputs& in, const OutputPathQuery& outputPath) {
  FormGif& f = *formGif_;
  Workspace::Step step(f.workspace(), Workspace::StepKind::Size);
  const bool english = in.wording.language == Language::English;
  cancelBuild_->setText(english ? QStringLiteral("Cancel") : QStringLiteral("Abbrechen"));
  cancelBuild_->setToolTip(english ? QStringLiteral("Stop the build (Esc); nothing is written")
                                   : QStringLiteral("Erstellen abbrechen (Esc); nichts wird geschrieben"));
  cancelBuild_->show();
  const BuildResult r = builder_.CreateAnimatedGif(in, outputPath);
  cancelBuild_->hide();
  progress_->hide();
  if (r.outcome == BuildResult::Outcome::Stopped)
    f.statusBar()->showMessage(english ? QStringLiteral("Build cancelled, nothing written.")
                                       : QStringLiteral("Erstellen abgebrochen, nichts geschrieben."),
                               10000);
  // Empty edits were built at the largest frame's size; show what the GIF got.
  if (r.frames > 0 && trimBlanks(in.EditWidth).isEmpty()) f.editor().setWidthText(QString::number(r.width));
  if (r.frames > 0 && trimBlanks(in.EditHeight).isEmpty()) f.editor().setHeightText(QString::number(r.height));
}

void Program::LoadGif() {
  FormGif& f = *formGif_;
  Workspace::Step step(f.workspace(), Workspace::StepKind::LoadGif);
  takeSplit(splitter_.Button2Click(f.state().DefaultFolder, f.workspace().language()));
}

void Program::LoadGifFile(const QString& path) {
  FormGif& f = *formGif_;
  Workspace::Step step(f.workspace(), Workspace::StepKind::LoadGif);
  takeSplit(splitter_.LoadGif(path, f.state().DefaultFolder, f.workspace().language()));
}

// A split list rebuilds the animation seen: its loop and see-through pixels come with it.
void Program::takeSplit(const SplitResult& split) {
  progress_->hide();
  if (split.outcome == SplitResult::Outcome::Split)
    formGif_->workspace().takeLoadedGifOptions(split.loops, split.transparentColour);
}

void Program::ViewSelectedImage() {
  FormGif& f = *formGif_;
  FrameListEditor& e = f.editor();
  stillView_->show();
  // The grid always shows empty rows: one of them is no frame to view.
  const int r = e.currentRow();
  if (r < 0 || !e.model().inUse(r)) return;
  animator_->setAnimate(false);
  animator_->hide();
  f.setStatusPath(QString());
  try {
    stillView_->LoadFromFile(e.framePath(r));
  } catch (const std::exception& ex) {
    prompter_.message(MessageKind::Error, ErrorTextNaming(ex, e.framePath(r), f.workspace().language()));
    return;
  }
  if (e.widthText().trimmed().isEmpty() || e.heightText().trimmed().isEmpty()) {
    Workspace::Step step(f.workspace(), Workspace::StepKind::Size);
    e.setWidthText(QString::number(stillView_->pictureWidth()));
    e.setHeightText(QString::number(stillView_->pictureHeight()));
  }
}

void Program::PreviewInBrowser() {
  FormGif& f = *formGif_;
  const QString page = SpeedButtonBrowserClick(f.state().shownGifPath, f.workspace().language(), prompter_);
  if (!page.isEmpty()) f.state().PreviewHtmlFile = page;
}

void Program::CopyGif() {
  FormGif& f = *formGif_;
  const QString path = trimBlanks(f.state().shownGifPath);
  if (!IsGifPath(path)) {
    prompter_.message(MessageKind::Warning, ProductionTextsFor(f.workspace().language()).TextNoAnimationLoaded);
    return;
  }
  try {
    QGuiApplication::clipboard()->setMimeData(GifMimeData(path).release());
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(f.workspace().language()));
  }
}

void Program::StartAnimation() { animator_->setAnimate(true); }

bool Program::showMovie(const QString& path) {
  movie_->stop();
  movie_->setFileName(path);
  if (!movie_->isValid()) return false;
  animator_->setAnimate(false);
  animator_->hide();
  stillView_->show();
  movie_->start();
  return true;
}

void Program::StopAnimation() {
  movie_->stop();
  animator_->setAnimate(false);
  stillView_->clearPicture();
  stillView_->clear();
}

void Program::openVideo(Language language, const QString& path) {
  QTimer::singleShot(0, formAvi_, [this, path] { formAvi_->openFile(path); });
  ShowVideoWindow(language);
}

void Program::ShowVideoWindow(Language language) {
  // An empty folder would put the frames at the file-system root; the temporary folder is safer.
  QString folder = formGif_->state().DefaultFolder;
  if (folder.trimmed().isEmpty()) folder = temporaryFolder();
  while (folder.size() > 1 && (folder.endsWith(QLatin1Char('/')) || folder.endsWith(QLatin1Char('\\')))) folder.chop(1);
  formAvi_->FPath = folder;
  formAvi_->Language = SettingOfLanguage(language);
  formAvi_->exec();
}

void Program::showRecorder(Language language) {
  // A Wayland session records through the desktop portal; X11 needs its display.
  if (const QString why = X11Unavailable(); ChooseCaptureBackend() == CaptureBackend::X11 && !why.isEmpty()) {
    prompter_.message(MessageKind::Error, why, QStringLiteral("Error"));
    return;
  }
  if (!formRecord_) {
    formRecord_ = new FormRecord(prompter_, formGif_.get());
    formRecord_->mainWindow = formGif_.get();
    formRecord_->session().sink = videoSink_.get();
    formRecord_->settingsFile = formGif_->workspace().windowSettingsFile();
    formRecord_->session().stateFile = formGif_->workspace().windowSettingsFile();
  }
  QString folder = formGif_->state().DefaultFolder;
  if (folder.trimmed().isEmpty()) folder = temporaryFolder();
  // Over the middle of the screen the main window is on, 640x480 where it fits.
  const QRect screen = formGif_->screen() ? formGif_->screen()->availableGeometry() : QRect(0, 0, 1024, 768);
  QRect area(0, 0, std::min(640, screen.width() - 40), std::min(480, screen.height() - 80));
  area.moveCenter(screen.center());
  formRecord_->open(area, folder, language);
}

} // namespace framora
