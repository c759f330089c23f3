// The main window's side of the shaping edits: Edit > "Edit animation…" opens the Edit window
// (FormEdits), whose every change is one undo step of the workspace's edits, and while it is open
// the preview area shows the edited animation (EditView) over the described still and animation
// views, which stay as they are underneath.
#include "app/CropGeometry.h"
#include "app/EditView.h"
#include "app/FormEdits.h"
#include "app/FormGif.h"
#include "platform/Convert.h"
#include "production/FrameEncoder.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QTimer>

namespace framora {

void FormGif::buildEditWindow() {
  formEdits_ = new FormEdits(this);
  EditView1 = new widgets::EditView(PanelAnim);
  EditView1->setGeometry(PanelAnim->contentsRect());
  EditView1->hide();
  actionEditAnimation = new QAction(this);
  actionEditAnimation->setObjectName(QStringLiteral("actionEditAnimation"));
  actionEditAnimation->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
  addAction(actionEditAnimation);
  Edit1->addSeparator();
  Edit1->addAction(actionEditAnimation);
  connect(actionEditAnimation, &QAction::triggered, this, &FormGif::showEditWindow);
  // File > Save project… / Open project…, before the template entries.
  actionSaveProject = new QAction(this);
  actionSaveProject->setObjectName(QStringLiteral("actionSaveProject"));
  actionOpenProject = new QAction(this);
  actionOpenProject->setObjectName(QStringLiteral("actionOpenProject"));
  File1->insertActions(Vorlagespeichern1, {actionSaveProject, actionOpenProject});
  File1->insertSeparator(Vorlagespeichern1);
  connect(actionSaveProject, &QAction::triggered, this, [this] { workspace_.saveProjectAs(); });
  connect(actionOpenProject, &QAction::triggered, this, [this] { workspace_.openProjectFile(); });

  // Coalesced: a command that changes many rows rebuilds the preview once.
  editRefresh_ = new QTimer(this);
  editRefresh_->setSingleShot(true);
  editRefresh_->setInterval(0);
  connect(editRefresh_, &QTimer::timeout, this, &FormGif::refreshEditPreview);
  const auto later = [this] {
    if (formEdits_->isVisible()) editRefresh_->start();
  };
  FrameListModel& model = workspace_.editor().model();
  connect(&model, &QAbstractItemModel::dataChanged, this, later);
  connect(&model, &QAbstractItemModel::modelReset, this, later);
  connect(&model, &QAbstractItemModel::rowsInserted, this, later);
  connect(&model, &QAbstractItemModel::rowsRemoved, this, later);
  connect(&workspace_.editor(), &FrameListEditor::fieldsChanged, this, later);
  connect(&workspace_, &Workspace::editsChanged, this, [this, later] {
    formEdits_->setEdits(workspace_.edits());
    later();
  });
  connect(&workspace_, &Workspace::restored, this, [this, later] {
    formEdits_->setEdits(workspace_.edits());
    later();
  });
  connect(&workspace_.editor().selection(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            if (formEdits_->isVisible() && !EditView1->isPlaying()) EditView1->showRow(current.row());
          });

  connect(formEdits_, &FormEdits::editsChanged, this, [this](const Edits& e) { workspace_.setEdits(e); });
  connect(formEdits_, &FormEdits::removeBeforeCurrent, this, [this] { trimAtCurrentRow(true); });
  connect(formEdits_, &FormEdits::removeAfterCurrent, this, [this] { trimAtCurrentRow(false); });
  connect(formEdits_, &FormEdits::playToggled, this, [this](bool on) {
    if (on) EditView1->play();
    else EditView1->stop();
  });
  connect(formEdits_, &FormEdits::cropModeChanged, this, [this] {
    // A lock chosen for a crop already set holds it to the new aspect.
    const double aspect = CropAspect(formEdits_->aspectLock());
    const CropRect& c = workspace_.edits().crop;
    if (aspect > 0 && c.isSet() && EditView1->frames()) {
      const QRect held = HoldAspect(QRect(c.x, c.y, c.width, c.height), editCanvas(), aspect);
      Edits e = workspace_.edits();
      e.crop = {held.x(), held.y(), held.width(), held.height()};
      if (!(e == workspace_.edits())) workspace_.setEdits(e);
    }
    refreshEditPreview();
  });
  connect(EditView1, &widgets::EditView::cropDragged, this, [this](const QRect& r) {
    Edits e = workspace_.edits();
    e.crop = {r.x(), r.y(), r.width(), r.height()};
    workspace_.setEdits(e);
  });
  connect(formEdits_, &QDialog::finished, this, [this] {
    formEdits_->ButtonPlay->setChecked(false);
    EditView1->stop();
    EditView1->setFrames(nullptr);
    EditView1->hide();
  });
  applyEditTexts(Language::English);
}

void FormGif::showEditWindow() {
  formEdits_->applyLanguage(workspace_.language());
  formEdits_->setEdits(workspace_.edits());
  if (!formEdits_->isVisible()) {
    // Beside the main window where the screen has room, else over its right part.
    formEdits_->adjustSize();
    QPoint at = frameGeometry().topRight() + QPoint(8, 0);
    if (const QScreen* s = screen(); s && at.x() + formEdits_->width() > s->availableGeometry().right())
      at.setX(std::max(s->availableGeometry().left(), s->availableGeometry().right() - formEdits_->width()));
    formEdits_->move(at);
  }
  formEdits_->show();
  formEdits_->raise();
  EditView1->show();
  EditView1->raise();
  refreshEditPreview();
}

// The canvas the edits apply to: the size edits, or (empty) the first edited frame's picture.
QSize FormGif::editCanvas() const {
  const std::optional<int> w = toInt(trimBlanks(workspace_.editor().widthText()));
  const std::optional<int> h = toInt(trimBlanks(workspace_.editor().heightText()));
  if (w && h && *w > 0 && *h > 0) return QSize(*w, *h);
  const EditedFrames* frames = EditView1->frames();
  if (!frames || frames->count() == 0) return {};
  const RgbaImage first = frames->canvas(frames->sourceOf(0));
  return QSize(first.width, first.height);
}

void FormGif::refreshEditPreview() {
  if (!formEdits_->isVisible()) return;
  const FrameListEditor& e = workspace_.editor();
  const FrameListModel& m = e.model();
  std::vector<QString> paths;
  std::vector<QString> delays;
  for (int i = 0; i < m.rowCount() && m.inUse(i); ++i) {
    paths.push_back(e.framePath(i));
    delays.push_back(m.cell(i, FrameListModel::DelayColumn));
  }
  const std::optional<int> w = toInt(trimBlanks(e.widthText()));
  const std::optional<int> h = toInt(trimBlanks(e.heightText()));
  // The delays as the chosen GIF writer keeps them.
  EncoderChoices choices;
  if (workspace_.options().best) choices.bestGif = BestGifOptions{};
  const DelayRule rule = FrameEncoderForExtension(QStringLiteral("animation.gif"), choices)->delayRule();
  auto frames = std::make_shared<EditedFrames>(std::move(paths), delays, w.value_or(0), h.value_or(0),
                                               workspace_.edits(), rule, EditView1->frames());
  const bool playing = EditView1->isPlaying();
  EditView1->setFrames(frames);
  const QSize canvas = editCanvas();
  formEdits_->showProblem(EditsErrorFor(workspace_.edits(), static_cast<int>(delays.size()), canvas.width(),
                                        canvas.height(), workspace_.language()));
  const CropRect& c = workspace_.edits().crop;
  EditView1->setCropping(formEdits_->cropOnPreview(), QRect(c.x, c.y, c.width, c.height),
                         CropAspect(formEdits_->aspectLock()));
  if (!playing) EditView1->showRow(std::max(0, e.currentRow()));
  else EditView1->play();
}

// "Remove frames before / after the current one": a trim from or to the current row; the rows
// and their files stay.
void FormGif::trimAtCurrentRow(bool before) {
  const int row = workspace_.editor().currentRow();
  if (row < 0 || !workspace_.editor().model().inUse(row)) return;
  Edits e = workspace_.edits();
  if (before) e.trimFirst = row + 1;
  else e.trimLast = row + 1;
  workspace_.setEdits(e);
}

void FormGif::applyEditTexts(Language language) {
  const bool english = language == Language::English;
  actionEditAnimation->setText(english ? QStringLiteral("&Edit animation\u2026")
                                       : QStringLiteral("Animation be&arbeiten\u2026"));
  actionSaveProject->setText(english ? QStringLiteral("Save &project\u2026") : QStringLiteral("&Projekt speichern\u2026"));
  actionOpenProject->setText(english ? QStringLiteral("Open pro&ject\u2026") : QStringLiteral("P&rojekt \u00f6ffnen\u2026"));
  formEdits_->applyLanguage(language);
}

} // namespace framora
