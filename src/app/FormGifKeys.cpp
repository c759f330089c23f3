/*
 * Adds keyboard and drop handling to the main window. buildCommandActions makes window-level
 * actions with shortcuts and puts them, with a recent-files submenu, at the top of File. It places
 * a new Edit menu before Options and ties undo and redo to the workspace's undo stack. Then it
 * calls setTabOrderAndDrops. One WindowInput filter on the grid, its viewport and the preview
 * panel turns Enter into the frame options and file drops into dropPaths. Row drags inside the
 * grid are left to the view and reach workspace_.moveRows through the model's rowsDropped.
 * Recent-file opens, file drops and row moves each run inside a CommandScope.
 */
#include "app/FormGif.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QTableView>
#include <QToolButton>

// The window from the keyboard and the mouse of today: command actions with shortcuts in the
// File and Edit menus, undo and redo, tool tips naming the keys, the tab order, Enter in the
// grid, and drops of files and rows.
namespace framora {

namespace {

// Drops on the grid (files, and rows dragged within it) and on the preview (files); Enter in
// the grid opens the frame options.
class WindowInput : public QObject {
public:
  // Parented to the form, so it is destroyed with it.
  WindowInput(FormGif& form) : QObject(&form), f_(form) {}

protected:
  // Returning true consumes the event; false passes it on to the watched widget. Key presses
  // arrive at the grid itself, drags and drops at its viewport or at PanelAnim.
  bool eventFilter(QObject* watched, QEvent* event) override {
    const bool grid = watched == f_.StringGrid1->viewport();
    switch (event->type()) {
    case QEvent::KeyPress: {
      auto* key = static_cast<QKeyEvent*>(event);
      // Only a bare Enter opens the frame options. Ctrl+Enter stays free for the create shortcut.
      if (watched == f_.StringGrid1 && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) &&
          key->modifiers() == Qt::NoModifier) {
        f_.StringGrid1DblClick();
        return true;
      }
      return false;
    }
    case QEvent::DragEnter:
    case QEvent::DragMove: {
      // Rows dragged within the grid are the grid's own: it shows where they go and scrolls.
      auto* drag = static_cast<QDragMoveEvent*>(event);
      // A drag carrying URLs is accepted before checking that they are local files; anything else
      // is left to the view.
      if (!drag->mimeData()->hasUrls()) return false;
      drag->acceptProposedAction();
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      if (!drop->mimeData()->hasUrls()) return false;
      QStringList paths;
      // Non-local URLs are skipped, so dropPaths can receive an empty list.
      for (const QUrl& url : drop->mimeData()->urls())
        if (url.isLocalFile()) paths << url.toLocalFile();
      drop->acceptProposedAction();
      // Drops on the grid's viewport go to the list. A drop on any other watched widget counts as
      // a drop on the preview.
      f_.dropPaths(paths, grid ? FileTarget::List : FileTarget::Preview);
      return true;
    }
    default:
      return false;
    }
  }

private:
  FormGif& f_;
};

} // namespace

void FormGif::buildCommandActions() {
  // slot may be a member function pointer or a lambda; connect accepts both.
  auto action = [this](QAction*& a, const char* name, QList<QKeySequence> keys, auto slot) {
    a = new QAction(this);
    a->setObjectName(QLatin1String(name));
    a->setShortcuts(keys);
    connect(a, &QAction::triggered, this, slot);
    addAction(a);  // the shortcut works while the menu is closed
  };
  action(actionNewList, "actionNewList", {QKeySequence::New}, &FormGif::SpeedButton2Click);
  action(actionOpenImages, "actionOpenImages", {QKeySequence::Open}, &FormGif::SpeedButton1Click);
  action(actionAddImages, "actionAddImages", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_A)},
         &FormGif::SpeedButtonAddClick);
  action(actionLoadGif, "actionLoadGif", {QKeySequence(Qt::CTRL | Qt::Key_L)}, [this] { commands().LoadGif(); });
  action(actionCreate, "actionCreate", {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)},
         [this] { commands().CreateAnimatedGif(); });
  action(actionUndo, "actionUndo", {QKeySequence::Undo}, &FormGif::undo);
  action(actionRedo, "actionRedo", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)},
         &FormGif::redo);
  action(actionCopyGif, "actionCopyGif", {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C)},
         [this] { commands().CopyGif(); });
  actionCopyGif->setEnabled(false);  // until a GIF is built or loaded
  action(actionFrameOptions, "actionFrameOptions", {QKeySequence(Qt::Key_F2)}, &FormGif::StringGrid1DblClick);
  action(actionRemove, "actionRemove", {QKeySequence::Delete}, &FormGif::SpeedButtonDelClick);
  action(actionMoveUp, "actionMoveUp", {QKeySequence(Qt::ALT | Qt::Key_Up)}, &FormGif::SpeedButtonUpClick);
  action(actionMoveDown, "actionMoveDown", {QKeySequence(Qt::ALT | Qt::Key_Down)}, &FormGif::SpeedButtonDownClick);
  // Ctrl+S saves the template, since no other save command takes it.
  Vorlagespeichern1->setShortcut(QKeySequence::Save);
  // Ctrl+Shift+S is "Save as" everywhere; opening takes Ctrl+Shift+O beside Ctrl+O.
  Opentemplate1->setShortcut(QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O));
  Quit2->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));

  // At this point the first entry is "Save template" from buildMenu, so everything below goes
  // above it. If File1 were empty, value(0) would give null and the entries would be appended.
  QAction* first = File1->actions().value(0);
  File1->insertActions(first, {actionNewList, actionOpenImages, actionAddImages, actionLoadGif, actionCreate});
  Recent1 = new QMenu(this);
  Recent1->setObjectName(QStringLiteral("Recent1"));
  File1->insertMenu(first, Recent1);
  File1->insertSeparator(first);
  // Filled each time the File menu opens, so that files gone since are left out.
  connect(File1, &QMenu::aboutToShow, this, &FormGif::fillRecentMenu);
  // Filled once now so that Recent1 starts enabled or disabled correctly before File is first
  // opened.
  fillRecentMenu();
  Edit1 = new QMenu(this);
  Edit1->setObjectName(QStringLiteral("Edit1"));
  Edit1->addActions({actionUndo, actionRedo});
  Edit1->addSeparator();
  Edit1->addAction(actionCopyGif);
  Edit1->addSeparator();
  Edit1->addActions({actionFrameOptions, actionRemove, actionMoveUp, actionMoveDown});
  menuBar()->insertMenu(Options1->menuAction(), Edit1);

  QUndoStack& stack = workspace_.undoStack();
  // Both start disabled; the stack's canUndoChanged and canRedoChanged signals enable them from
  // then on.
  actionUndo->setEnabled(false);
  actionRedo->setEnabled(false);
  connect(&stack, &QUndoStack::canUndoChanged, actionUndo, &QAction::setEnabled);
  connect(&stack, &QUndoStack::canRedoChanged, actionRedo, &QAction::setEnabled);
  // Undo and redo texts name the next command, so they are rebuilt in the current language
  // whenever the stack's texts change.
  auto retext = [this] { applyCommandTexts(workspace_.language()); };
  connect(&stack, &QUndoStack::undoTextChanged, this, retext);
  connect(&stack, &QUndoStack::redoTextChanged, this, retext);
  applyCommandTexts(Language::English);
  // Runs last because the tab chain needs every control and action built above.
  setTabOrderAndDrops();
}

// Rebuilt from scratch each time. Ampersands are doubled so that a name like "a&b.gif" is shown
// rather than read as a mnemonic. Only the first nine entries get number keys, so the third
// becomes "&3  a&&b.gif". Each entry's lambda keeps its own copy of the path.
void FormGif::fillRecentMenu() {
  Recent1->clear();
  const QStringList files = workspace_.recentFiles();
  for (int i = 0; i < files.size(); ++i) {
    const QString file = files.at(i);
    QString text = QDir::toNativeSeparators(file).replace(QLatin1Char('&'), QLatin1String("&&"));
    if (i < 9) text = QStringLiteral("&%1  ").arg(i + 1) + text;
    connect(Recent1->addAction(text), &QAction::triggered, this, [this, file] {
      CommandScope scope(*this);
      workspace_.openRecent(file, commands());
    });
  }
  Recent1->setEnabled(!files.isEmpty());
}

// The undo and redo entries append the command's text after a space in English or a colon in
// German: with undoText "Move rows" the English entry reads "&Undo Move rows", and with nothing to
// undo it reads just "&Undo".
void FormGif::applyCommandTexts(Language language) {
  const bool en = language == Language::English;
  auto t = [en](const char* english, const char* german) {
    return en ? QString::fromUtf8(english) : QString::fromUtf8(german);
  };
  Edit1->setTitle(t("&Edit", "&Bearbeiten"));
  actionNewList->setText(t("&New list", "&Neue Liste"));
  actionOpenImages->setText(t("&Open images…", "Bilder ö&ffnen…"));
  actionAddImages->setText(t("&Add images…", "Bilder &hinzufügen…"));
  actionLoadGif->setText(t("&Load animated GIF…", "Animiertes &GIF laden…"));
  actionCreate->setText(t("&Create animated GIF…", "Animiertes GIF &erstellen…"));
  Recent1->setTitle(t("Recent &files", "&Zuletzt benutzt"));
  const QUndoStack& stack = workspace_.undoStack();
  const QString undo = t("&Undo", "&Rückgängig"), redo = t("&Redo", "&Wiederholen");
  actionUndo->setText(stack.canUndo() ? undo + (en ? " " : ": ") + stack.undoText() : undo);
  actionRedo->setText(stack.canRedo() ? redo + (en ? " " : ": ") + stack.redoText() : redo);
  actionCopyGif->setText(t("&Copy GIF", "GIF &kopieren"));
  actionFrameOptions->setText(t("Frame &options…", "Einzelbild&optionen…"));
  actionRemove->setText(t("Re&move frames", "Bilder &entfernen"));
  actionMoveUp->setText(t("Move u&p", "Nach o&ben"));
  actionMoveDown->setText(t("Move &down", "Nach &unten"));
}

// Tool tips name the key beside the button's own text; runs after the texts are set.
void FormGif::nameKeysInToolTips() {
  const std::pair<QAbstractButton*, QAction*> keyed[] = {
      {SpeedButton1, actionOpenImages}, {SpeedButtonAdd, actionAddImages}, {SpeedButtonSettings, actionFrameOptions},
      {SpeedButton2, actionNewList},    {SpeedButtonDel, actionRemove},    {SpeedButtonUp, actionMoveUp},
      {SpeedButtonDown, actionMoveDown}, {SpeedButtonCreate, actionCreate}, {SpeedButtonLoad, actionLoadGif},
  };
  for (const auto& [button, a] : keyed) {
    // Text buttons such as SpeedButtonCreate have no tool tip, so their text is used instead. Only
    // each action's first shortcut is named: "Open image files (GIF/BMP) (Ctrl+O)" on a system
    // whose native Open key is Ctrl+O.
    const QString tip = button->toolTip().isEmpty() ? button->text() : button->toolTip();
    button->setToolTip(tip + QStringLiteral(" (%1)").arg(a->shortcut().toString(QKeySequence::NativeText)));
  }
}

void FormGif::setTabOrderAndDrops() {
  // Tab leaves the grid instead of walking its cells; every control is reached in reading order.
  StringGrid1->setTabKeyNavigation(false);
  QWidget* order[] = {SpeedButton1,  SpeedButtonAdd, SpeedButtonSettings, SpeedButtonView, SpeedButton2,
                      SpeedButtonDel, SpeedButtonUp, SpeedButtonDown,     SpeedButtonRecord, EditPfad, StringGrid1,
                      EditWidth,     EditHeight,     EditAnzahl,          SpeedButtonCreate, SpeedButtonLoad,
                      SpeedButtonBrowser, CheckBoxLoop, CheckBoxTrans,    CheckBoxOpt,     ButtonPick,
                      ComboBoxEncoder, SliderQuality, EditMaxSize, ButtonStart, ButtonStop};
  // Widgets that refuse focus get tab focus only, so Tab reaches them without a click moving focus
  // to them.
  for (QWidget* w : order)
    if (w->focusPolicy() == Qt::NoFocus) w->setFocusPolicy(Qt::TabFocus);
  // Chains each widget to the next, giving the order of the list above.
  for (std::size_t i = 1; i < std::size(order); ++i) setTabOrder(order[i - 1], order[i]);

  // One filter serves all three watched widgets. The grid itself gets key presses; its viewport
  // and PanelAnim get drags and drops.
  auto* input = new WindowInput(*this);
  StringGrid1->installEventFilter(input);
  StringGrid1->viewport()->installEventFilter(input);
  StringGrid1->viewport()->setAcceptDrops(true);
  StringGrid1->setDragEnabled(true);
  // Rows dragged inside the grid are moved, not copied, and land between rows rather than
  // overwriting one.
  StringGrid1->setDragDropMode(QAbstractItemView::DragDrop);
  StringGrid1->setDefaultDropAction(Qt::MoveAction);
  StringGrid1->setDropIndicatorShown(true);
  StringGrid1->setDragDropOverwriteMode(false);
  // The model reports the dragged run first..last and its target. Running the move inside a
  // CommandScope makes it a workspace command like the menu moves.
  connect(&workspace_.editor().model(), &FrameListModel::rowsDropped, this, [this](int first, int last, int target) {
    CommandScope scope(*this);
    workspace_.moveRows(first, last, target);
  });
  PanelAnim->setAcceptDrops(true);
  PanelAnim->installEventFilter(input);
}

// planDrop turns the paths and the target into a plan, and openPlanned carries it out with the
// form's commands.
void FormGif::dropPaths(const QStringList& paths, FileTarget target) {
  CommandScope scope(*this);
  workspace_.openPlanned(Workspace::planDrop(paths, target), commands());
}

} // namespace framora
