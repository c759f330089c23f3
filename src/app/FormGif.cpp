/*
 * Wires the main window's controls to its Workspace, the frame list editor and the program's
 * MainWindowCommands, and copies their state back into the widgets. User input goes to Workspace
 * setters or to commands(). Signals from the workspace and the editor come back through
 * syncOptions, syncEdits, showStillPicture and showCurrentRowPicture. Commands that change the
 * list run inside a CommandScope that raises commandDepth_, so row changes the grid reports
 * meanwhile are not treated as clicks. viewedOnPress_ pairs the grid's current-row change with the
 * click that follows it, so one click views a row only once. connectControls dereferences every
 * control, so it needs them built first.
 */
#include "app/FormGif.h"

#include "app/FormConfig.h"
#include "app/FormFrage.h"
#include "app/GifClipboard.h"
#include "app/StillView.h"
#include "platform/Convert.h"
#include "platform/Prompter.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>

namespace framora {

// With no commands set, every caller gets one shared default-constructed instance and never has to
// test for null.
MainWindowCommands& FormGif::commands() {
  static MainWindowCommands none;
  return commands_ ? *commands_ : none;
}

void FormGif::connectControls() {
  FrameListEditor& editor = workspace_.editor();
  connect(&editor, &FrameListEditor::fieldsChanged, this, &FormGif::syncEdits);
  connect(&editor, &FrameListEditor::stillPictureChanged, this, &FormGif::showStillPicture);
  connect(&editor, &FrameListEditor::stillVisibleChanged, Image1, &QWidget::setVisible);
  connect(&editor, &FrameListEditor::animationHideRequested, this, [this] { GIFAnimator->hide(); });
  connect(&editor, &FrameListEditor::animationClearRequested, this, [this] { commands().clearAnimation(); });
  // A row made current by a command (up/down) is shown like a click on it.
  connect(&editor, &FrameListEditor::rowMadeCurrent, this, [this](int) { SpeedButtonViewClick(); });
  connect(&workspace_, &Workspace::optionsChanged, this, &FormGif::syncOptions);
  connect(&workspace_, &Workspace::restored, this, &FormGif::showCurrentRowPicture);

  // Edits typed into by the user feed the frame list's companion texts.
  connect(EditPfad, &QLineEdit::textEdited, &workspace_, &Workspace::setFolderText);
  connect(EditWidth, &QLineEdit::textEdited, &workspace_, &Workspace::setWidthText);
  connect(EditHeight, &QLineEdit::textEdited, &workspace_, &Workspace::setHeightText);
  connect(EditAnzahl, &QLineEdit::textEdited, &workspace_, &Workspace::setCountText);

  connect(SpeedButton1, &QToolButton::clicked, this, &FormGif::SpeedButton1Click);
  connect(SpeedButtonAdd, &QToolButton::clicked, this, &FormGif::SpeedButtonAddClick);
  connect(SpeedButtonSettings, &QToolButton::clicked, this, &FormGif::StringGrid1DblClick);
  connect(SpeedButtonView, &QToolButton::clicked, this, &FormGif::SpeedButtonViewClick);
  connect(SpeedButton2, &QToolButton::clicked, this, &FormGif::SpeedButton2Click);
  connect(SpeedButtonDel, &QToolButton::clicked, this, &FormGif::SpeedButtonDelClick);
  connect(SpeedButtonUp, &QToolButton::clicked, this, &FormGif::SpeedButtonUpClick);
  connect(SpeedButtonDown, &QToolButton::clicked, this, &FormGif::SpeedButtonDownClick);
  connect(StringGrid1, &QTableView::doubleClicked, this, &FormGif::StringGrid1DblClick);
  // The grid reports a click when the user makes a row current (mouse or keyboard) and
  // when a row is clicked again; commands that move rows report through the editor.
  connect(&editor.selection(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current, const QModelIndex&) {
            // Row changes caused by a command, or with no row left, are ignored. Otherwise the
            // flag is set so that the clicked signal from the same mouse press does not view the
            // row a second time. Clicking a row that is already current raises no row change, so
            // the clicked handler views it.
            if (!current.isValid() || commandDepth_ > 0) return;
            viewedOnPress_ = true;
            SpeedButtonViewClick();
          });
  connect(StringGrid1, &QTableView::clicked, this, [this] {
    if (viewedOnPress_) viewedOnPress_ = false;
    else SpeedButtonViewClick();
  });

  connect(CheckBoxLoop, &QCheckBox::toggled, &workspace_, &Workspace::setLoop);
  connect(CheckBoxTrans, &QCheckBox::toggled, &workspace_, &Workspace::setTransparent);
  connect(CheckBoxOpt, &QCheckBox::toggled, &workspace_, &Workspace::setOptimize);
  // activated fires only on the user's choice. Index 1 is Best, the same mapping syncOptions uses
  // when it sets the index.
  connect(ComboBoxEncoder, &QComboBox::activated, &workspace_, [this](int index) { workspace_.setBest(index == 1); });
  connect(SliderQuality, &QSlider::valueChanged, &workspace_, [this](int q) {
    // syncOptions' setValue also emits valueChanged. Comparing with the stored quality keeps that
    // echo from calling setQuality again.
    if (q != workspace_.options().quality) workspace_.setQuality(q);
  });
  connect(EditMaxSize, &QLineEdit::editingFinished, this, [this] {
    const QString text = EditMaxSize->text().trimmed();
    // An empty field means 0, which syncOptions shows as an empty field again. An unreadable entry
    // shows a hint for 10 s and syncOptions puts the stored value back. An unchanged size calls no
    // setter, so leaving the field without a change does nothing.
    const std::optional<std::uint64_t> bytes = text.isEmpty() ? std::optional<std::uint64_t>(0) : parseByteSize(text);
    if (!bytes) {
      statusBar()->showMessage(workspace_.language() == Language::English
                                   ? QStringLiteral("Max. size: a size in bytes, KB or MB (2MB), or empty for none")
                                   : QStringLiteral("Max. Größe: eine Größe in Bytes, KB oder MB (2MB), leer für keine"),
                               10000);
      syncOptions();
    } else if (*bytes != workspace_.options().maxBytes) {
      workspace_.setMaxBytes(*bytes);
    }
  });
  connect(SpeedButtonCreate, &QPushButton::clicked, this, [this] { commands().CreateAnimatedGif(); });
  connect(SpeedButtonLoad, &QPushButton::clicked, this, [this] { commands().LoadGif(); });
  connect(SpeedButtonBrowser, &QPushButton::clicked, this, [this] { commands().PreviewInBrowser(); });
  connect(ButtonStart, &QToolButton::clicked, this, [this] { commands().StartAnimation(); });
  connect(ButtonStop, &QToolButton::clicked, this, [this] { commands().StopAnimation(); });

  connect(Vorlagespeichern1, &QAction::triggered, this, &FormGif::Vorlagespeichern1Click);
  connect(Opentemplate1, &QAction::triggered, this, &FormGif::Opentemplate1Click);
  connect(Settings1, &QAction::triggered, this, &FormGif::Settings1Click);
  // Quit goes through Button4Click, so the current GIF is released before the window closes.
  connect(Quit2, &QAction::triggered, this, &FormGif::Button4Click);
  connect(AVI1, &QAction::triggered, this, &FormGif::AVI1Click);
  connect(Export1, &QAction::triggered, this, [this] { commands().ExportAnimation(); });
  connect(RecordScreen1, &QAction::triggered, this, &FormGif::RecordScreen1Click);
  connect(SpeedButtonRecord, &QToolButton::clicked, this, &FormGif::RecordScreen1Click);
  connect(Updates1, &QAction::triggered, this, &FormGif::Updates1Click);
  connect(Hilfe1, &QAction::triggered, this, &FormGif::Hilfe1Click);
  connect(About1, &QAction::triggered, this, &FormGif::About1Click);
}


void FormGif::setDialogs(FormConfig* formConfig, FormFrage* formFrage) {
  formConfig_ = formConfig;
  formFrage_ = formFrage;
  // The lambda calls commands() each time it runs, so commands set after this call still receive
  // the dialogs' help requests. A null dialog is skipped, and StringGrid1DblClick checks
  // formFrage_ before using it.
  auto help = [this](int context) { commands().showHelp(context); };
  if (formConfig_) formConfig_->showHelp = help;
  if (formFrage_) formFrage_->showHelp = help;
}

QString FormGif::statusPath() const { return StatusPanel0->text(); }
void FormGif::setStatus(const QString& path, const QString& sizeText) {
  setStatusPath(path);
  StatusPanel1->setText(sizeText);
}
void FormGif::setStatusPath(const QString& path) {
  state().shownGifPath = path;
  StatusPanel0->setText(path);
  // The state keeps the path as given, while Copy GIF is offered only when the trimmed path is a
  // GIF path.
  actionCopyGif->setEnabled(IsGifPath(path.trimmed()));
}

QColor FormGif::transparentColour() const {
  const Rgb c = workspace_.options().transparentColour;
  return QColor(c.r, c.g, c.b);
}

void FormGif::setTransparentColour(const QColor& colour) {
  // QColor channels are 0 to 255, so each one fits the 8-bit Rgb field.
  workspace_.setTransparentColour(Rgb{static_cast<std::uint8_t>(colour.red()), static_cast<std::uint8_t>(colour.green()),
                                      static_cast<std::uint8_t>(colour.blue())});
}

bool FormGif::stillViewStretched() const { return Image1->hasScaledContents(); }

void FormGif::syncOptions() {
  const GifOptions& o = workspace_.options();
  CheckBoxLoop->setChecked(o.loop);
  CheckBoxTrans->setChecked(o.transparent);
  CheckBoxOpt->setChecked(o.optimize);
  ComboBoxEncoder->setCurrentIndex(o.best ? 1 : 0);
  SliderQuality->setValue(o.quality);
  // At or above kLosslessQuality the label shows 100 with a lossless note instead of the number.
  LabelQualityValue->setText(o.quality >= kLosslessQuality
                                 ? (workspace_.language() == Language::English ? QStringLiteral("100 lossless") : QStringLiteral("100 verlustfrei"))
                                 : QString::number(o.quality));
  EditMaxSize->setText(o.maxBytes ? byteSizeText(o.maxBytes) : QString());
  // Quality and maximum size apply only to the Best encoder, so their controls are enabled only
  // while it is chosen.
  for (QWidget* w : std::initializer_list<QWidget*>{LabelQuality, SliderQuality, LabelQualityValue, LabelMaxSize, EditMaxSize})
    w->setEnabled(o.best);
  const QColor colour = transparentColour();
  QPalette p = PanelColor->palette();
  p.setColor(QPalette::Window, colour);
  PanelColor->setPalette(p);
  // The colour is set both in the palette and by name in the style sheet. For example,
  // noTransparentColour gives #fffbf0.
  PanelColor->setStyleSheet(QStringLiteral("#PanelColor { background-color: %1; }").arg(colour.name()));
}

void FormGif::syncEdits() {
  auto put = [](QLineEdit* e, const QString& t) {
    // Typing in a field comes back here with the same text. Skipping equal text leaves the user's
    // cursor where it is, and only real changes move it to the start.
    if (e->text() == t) return;
    e->setText(t);
    e->setCursorPosition(0);  // long folders show their start, as typed
  };
  put(EditPfad, workspace_.editor().folderText());
  put(EditWidth, workspace_.editor().widthText());
  put(EditHeight, workspace_.editor().heightText());
  put(EditAnzahl, workspace_.editor().countText());
}

void FormGif::showStillPicture(const Bitmap& picture) {
  // The real still view may be animating a picture of its own; the list's picture replaces it.
  if (auto* view = qobject_cast<widgets::StillView*>(Image1)) view->clearPicture();
  // An empty bitmap clears the label instead of showing an empty pixmap.
  if (picture.empty()) Image1->clear();
  else Image1->setPixmap(QPixmap::fromImage(widgets::toQImage(picture)));
}

void FormGif::FormKeyDown(int key, bool* handled) {
  // Only F1, F4 and F10 are consumed. Other keys report false through the optional handled
  // pointer, so the caller can pass them on.
  bool done = true;
  if (key == Qt::Key_F1) {
    commands().showHelp(1);
  } else if (key == Qt::Key_F4) {
    CheckBoxStrechClick();
  } else if (key == Qt::Key_F10) {
    menuBar()->setActiveAction(File1->menuAction());  // the menu bar from the keyboard
  } else {
    done = false;
  }
  if (handled) *handled = done;
}

void FormGif::CheckBoxStrechClick() { Image1->setScaledContents(!Image1->hasScaledContents()); }

void FormGif::Button4Click() {
  commands().releaseCurrentGif();
  close();
}

void FormGif::OpenWebPage(const QString& address) {
  // Unlike the start screen's link, a failed open here is reported with a warning.
  if (!prompter_.openUrl(address))
    prompter_.message(MessageKind::Warning, QStringLiteral("Could not open webpage!"), QStringLiteral("Error"));
}

void FormGif::Updates1Click() { commands().showUpdates(); }
void FormGif::Hilfe1Click() { commands().showHelpContents(); }
void FormGif::About1Click() { commands().showAbout(workspace_.language()); }
void FormGif::AVI1Click() { commands().ShowVideoWindow(workspace_.language()); }
void FormGif::RecordScreen1Click() { commands().showRecorder(workspace_.language()); }

// Each list-changing command holds a CommandScope for its whole run. The grid's current-row
// changes during the command then do not trigger a second view.
void FormGif::SpeedButton1Click() {
  CommandScope scope(*this);
  workspace_.openImages();
}
void FormGif::SpeedButtonAddClick() {
  CommandScope scope(*this);
  workspace_.addFiles();
}
void FormGif::SpeedButtonDelClick() {
  CommandScope scope(*this);
  workspace_.removeSelected();
}
void FormGif::SpeedButtonUpClick() {
  CommandScope scope(*this);
  workspace_.moveUp();
}
void FormGif::SpeedButtonDownClick() {
  CommandScope scope(*this);
  workspace_.moveDown();
}
void FormGif::SpeedButton2Click() {
  CommandScope scope(*this);
  workspace_.newList();
}
void FormGif::Vorlagespeichern1Click() {
  CommandScope scope(*this);
  workspace_.saveTemplate();
}
void FormGif::Opentemplate1Click() {
  CommandScope scope(*this);
  workspace_.loadTemplate();
}

// No CommandScope here: viewing changes no rows, and it is what row changes and clicks call.
void FormGif::SpeedButtonViewClick() { commands().ViewSelectedImage(); }

void FormGif::undo() {
  CommandScope scope(*this);
  // Undo and redo move rows too, so they run inside a scope. The picture is shown afterwards
  // through Workspace::restored.
  workspace_.undoStack().undo();
}
void FormGif::redo() {
  CommandScope scope(*this);
  workspace_.undoStack().redo();
}

// After undo and redo the preview shows the current row's picture, without the view
// command's side effects on the size edits (they would be a new step).
void FormGif::showCurrentRowPicture() {
  FrameListEditor& e = workspace_.editor();
  GIFAnimator->hide();
  Bitmap picture;
  const int r = e.currentRow();
  // A row of -1 or a row not in use leaves the picture empty, so the still view is cleared.
  if (r >= 0 && e.model().inUse(r)) {
    try {
      // A picture that fails to load is caught and treated as no picture, so the exception does
      // not leave the slot.
      picture = e.picture(e.framePath(r));
    } catch (const std::exception&) {
    }
  }
  showStillPicture(picture);
  Image1->show();
}

void FormGif::StringGrid1DblClick() {
  if (!formFrage_) return;
  CommandScope scope(*this);
  // The editor asks through the callback, which shows FormFrage with the row's delay text and
  // returns the answer.
  workspace_.editFrameOptions([this](const QString& delayText) { return askFrameOptions(delayText); });
}

FrameOptionsAnswer FormGif::askFrameOptions(const QString& delayText) {
  formFrage_->EditDelay->setText(delayText);
  formFrage_->Language = SettingOfLanguage(workspace_.language());
  formFrage_->exec();
  // The answer is read from the dialog's fields after exec returns.
  return FrameOptionsAnswer{formFrage_->CurDelay, formFrage_->NewDisposal, formFrage_->ForAll};
}

} // namespace framora
