/*
 * Builds the main window. The constructor sets its font and background, then runs buildControls,
 * buildMenu, buildCommandActions, buildEditWindow, connectControls and syncOptions, and finally
 * installs a key preview that hands keys to FormKeyDown. The widgets sit at fixed pixel
 * rectangles, placed through small helpers that also set each object name. The frame grid shares
 * the workspace editor's model and selection, and a delegate paints thumbnails that a
 * ThumbnailCache supplies. On each resize, FormResize stretches the preview panel with the window
 * and fits the still, animation and edit views to its contents; setGifAnimator and setStillView
 * swap those views and keep their visibility.
 */
#include "app/FormGif.h"
#include "app/EditView.h"

#include "app/Glyphs.h"
#include "app/KeyPreview.h"
#include "app/ThumbnailCache.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QStatusBar>
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QToolButton>

// The main window's widgets at their design places, its menu and the layout rules.
namespace framora {

namespace {

// The grid's fixed column in its own colour and a thumbnail beside each file name (the frame
// list's model holds text only).
class FrameListDelegate : public QStyledItemDelegate {
public:
  // Keeps references, not copies, so the editor and the cache must outlive the delegate.
  FrameListDelegate(const FrameListEditor& editor, ThumbnailCache& thumbnails, QObject* parent)
      : QStyledItemDelegate(parent), editor_(editor), thumbnails_(thumbnails) {}

protected:
  // The base call fills in the text first. This override then only adds the position column's
  // background and, for file cells in rows in use, a square icon of side() pixels with the
  // thumbnail centred in it. For a side of 20 and a 20×12 thumbnail, the picture is drawn at (0,
  // 4).
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
    QStyledItemDelegate::initStyleOption(option, index);
    if (index.column() == FrameListModel::PositionColumn) option->backgroundBrush = QColor(213, 213, 234);
    // Rows not in use, and every column except the file column, keep their text only and get no
    // icon.
    if (index.column() != FrameListModel::FileColumn || !editor_.model().inUse(index.row())) return;
    const int side = thumbnails_.side();
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);  // keeps the name in place until the picture arrives
    // A null image means the thumbnail is not ready. The cache's ready signal repaints the
    // viewport (see buildControls), and that repaint runs this method again.
    const QImage small = thumbnails_.thumbnail(editor_.framePath(index.row()));
    if (!small.isNull()) {
      QPainter p(&pixmap);
      p.drawImage((side - small.width()) / 2, (side - small.height()) / 2, small);
    }
    option->icon = QIcon(pixmap);
    option->decorationSize = QSize(side, side);
    // Without HasDecoration the style ignores the icon and decorationSize.
    option->features |= QStyleOptionViewItem::HasDecoration;
  }

private:
  const FrameListEditor& editor_;
  ThumbnailCache& thumbnails_;
};

// The preview panel's place in the central widget. LabelPreview and PanelPlay are placed from the
// same left edge.
constexpr int kPanelAnimLeft = 350;
constexpr int kPanelAnimTop = 32;

// The extra families serve where Tahoma is absent. setGridColumnWidths allows for those wider
// fonts.
QFont tahoma(int points) {
  QFont f(QStringLiteral("Tahoma"), points);
  f.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("DejaVu Sans"), QStringLiteral("Noto Sans")});
  return f;
}

// Sets the object name and returns the same pointer, so that creating, naming and storing a widget
// fit in one expression.
template <typename W>
W* named(W* w, const char* name) {
  w->setObjectName(QLatin1String(name));
  return w;
}

// Vertically centred and left-aligned unless the caller asks otherwise.
QLabel* label(QWidget* parent, const char* name, const QString& text, const QRect& r,
              Qt::Alignment align = Qt::AlignLeft | Qt::AlignVCenter) {
  auto* l = named(new QLabel(text, parent), name);
  l->setGeometry(r);
  l->setAlignment(align);
  return l;
}

// autoFillBackground is needed for the palette's Window colour to be painted at all.
QFrame* colouredPanel(QWidget* parent, const char* name, const QRect& r, const QColor& colour) {
  auto* p = named(new QFrame(parent), name);
  p->setGeometry(r);
  p->setAutoFillBackground(true);
  QPalette pal = p->palette();
  pal.setColor(QPalette::Window, colour);
  p->setPalette(pal);
  return p;
}

// The flat button covers the whole panel, so the panel's colour shows and all of it clicks. The
// size comes from the panel's current geometry, so the panel must already be placed; nothing
// resizes the button later.
QPushButton* fillingButton(QFrame* panel, const char* name, const QString& text) {
  panel->setProperty("buttonPanel", true);
  auto* b = named(new QPushButton(text, panel), name);
  b->setFlat(true);
  b->setGeometry(0, 0, panel->width(), panel->height());
  return b;
}

// The icon is 8 pixels smaller than the button on each axis: a 32×32 button gets a 24×24 icon.
QToolButton* toolButton(QWidget* parent, const char* name, Glyph glyph, const QString& hint, const QRect& r) {
  auto* b = named(new QToolButton(parent), name);
  b->setAutoRaise(true);
  b->setIcon(glyphIcon(glyph));
  b->setIconSize(QSize(r.width() - 8, r.height() - 8));
  b->setToolTip(hint);
  b->setGeometry(r);
  return b;
}

QLineEdit* edit(QWidget* parent, const char* name, const QRect& r) {
  auto* e = named(new QLineEdit(parent), name);
  e->setGeometry(r);
  return e;
}

} // namespace

FormGif::FormGif(Prompter& prompter, QWidget* parent)
    : QMainWindow(parent), prompter_(prompter), workspace_(prompter), systemLanguageName_(&GetSystemLanguageName) {
  setObjectName(QStringLiteral("FormGif"));
  setWindowTitle(QStringLiteral("Framora Pro"));
  setFont(tahoma(8));
  setAutoFillBackground(true);
  QPalette pal = palette();
  pal.setColor(QPalette::Window, QColor(245, 243, 245));
  setPalette(pal);
  // The order is needed. buildCommandActions fills File1 and places its Edit menu before Options1,
  // and both come from buildMenu. buildEditWindow then adds to Edit1 and inserts before
  // Vorlagespeichern1.
  buildControls();
  buildMenu();
  buildCommandActions();
  buildEditWindow();
  connectControls();
  syncOptions();
  setMinimumHeight(560);
  resize(790, 600);

  // The lambda reports whether FormKeyDown set the handled flag for the key.
  new KeyPreview(this, [this](int key) {
    bool handled = false;
    FormKeyDown(key, &handled);
    return handled;
  });
}

FormGif::~FormGif() = default;

void FormGif::buildControls() {
  auto* central = named(new QWidget(this), "ClientArea");
  setCentralWidget(central);

  const struct {
    QToolButton** target;
    const char* name;
    Glyph glyph;
    const char* hint;
  } tools[] = {
      {&SpeedButton1, "SpeedButton1", Glyph::Open, "Open image files (GIF/BMP)"},
      {&SpeedButtonAdd, "SpeedButtonAdd", Glyph::Add, "Add image to list"},
      {&SpeedButtonSettings, "SpeedButtonSettings", Glyph::FrameOptions, "Set frame options"},
      {&SpeedButtonView, "SpeedButtonView", Glyph::View, "View selected image"},
      {&SpeedButton2, "SpeedButton2", Glyph::New, "New"},
      {&SpeedButtonDel, "SpeedButtonDel", Glyph::Remove, "Remove selected image "},
      {&SpeedButtonUp, "SpeedButtonUp", Glyph::Up, "Position selected image one step up"},
      {&SpeedButtonDown, "SpeedButtonDown", Glyph::Down, "Position selected image one step down"},
      {&SpeedButtonRecord, "SpeedButtonRecord", Glyph::Record, "Record screen"},
  };
  // The nine tool buttons are 32 wide in 36-pixel steps from x = 8. The last one spans 296 to 328,
  // inside the 322-wide left column that ends at 330.
  int x = 8;
  for (const auto& t : tools) {
    *t.target = toolButton(central, t.name, t.glyph, QString::fromUtf8(t.hint), QRect(x, 6, 32, 32));
    x += 36;
  }

  // A blank 10×4 label that only keeps the gap above the path field.
  label(central, "LabelPfad", QStringLiteral(" "), QRect(8, 40, 10, 4));
  EditPfad = edit(central, "EditPfad", QRect(8, 44, 322, 22));

  StringGrid1 = named(new QTableView(central), "StringGrid1");
  StringGrid1->setGeometry(8, 70, 322, 198);
  // The grid uses the editor's own model and selection model, so a row selected here is the
  // editor's current selection.
  StringGrid1->setModel(&workspace_.editor().model());
  StringGrid1->setSelectionModel(&workspace_.editor().selection());
  thumbnails_ = new ThumbnailCache(20, this);
  StringGrid1->setItemDelegate(new FrameListDelegate(workspace_.editor(), *thumbnails_, StringGrid1));
  connect(thumbnails_, &ThumbnailCache::ready, StringGrid1->viewport(), qOverload<>(&QWidget::update));
  StringGrid1->horizontalHeader()->hide();
  StringGrid1->verticalHeader()->hide();
  StringGrid1->verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
  StringGrid1->verticalHeader()->setDefaultSectionSize(24);
  StringGrid1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  StringGrid1->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
  StringGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
  // Only one unbroken run of rows can be selected at a time.
  StringGrid1->setSelectionMode(QAbstractItemView::ContiguousSelection);
  // Cells are never edited in place.
  StringGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
  StringGrid1->setWordWrap(false);
  StringGrid1->setFont(tahoma(10));
  // Runs after setFont because the delay column's width depends on the grid's font metrics.
  setGridColumnWidths();

  Label3 = label(central, "Label3", QStringLiteral("Position"), QRect(8, 269, 48, 16));
  Label2 = label(central, "Label2", QStringLiteral("Image file"), QRect(60, 269, 150, 16));
  // Right-aligned up to a gap before "Mode", so that the German "Verzögerung" never runs into it.
  Label8 = label(central, "Label8", QStringLiteral("Delay ms"), QRect(190, 269, 94, 16), Qt::AlignRight | Qt::AlignVCenter);
  Label1 = label(central, "Label1", QStringLiteral("Modus"), QRect(292, 269, 38, 16), Qt::AlignRight | Qt::AlignVCenter);

  Label4 = label(central, "Label4", QStringLiteral("GIF"), QRect(8, 292, 24, 22));
  Label6 = label(central, "Label6", QStringLiteral("Width"), QRect(32, 292, 42, 22));
  EditWidth = edit(central, "EditWidth", QRect(74, 292, 44, 22));
  Label5 = label(central, "Label5", QStringLiteral("X"), QRect(120, 292, 12, 22), Qt::AlignCenter);
  EditHeight = edit(central, "EditHeight", QRect(133, 292, 44, 22));
  Label7 = label(central, "Label7", QStringLiteral("Height"), QRect(181, 292, 44, 22));
  // The width and height fields get a grey base instead of the usual edit background.
  for (QLineEdit* e : {EditWidth, EditHeight}) {
    QPalette p = e->palette();
    p.setColor(QPalette::Base, QColor(229, 229, 229));
    e->setPalette(p);
  }
  LabelAnzahl = label(central, "LabelAnzahl", QStringLiteral("Images:"), QRect(224, 292, 54, 22),
                      Qt::AlignRight | Qt::AlignVCenter);
  EditAnzahl = edit(central, "EditAnzahl", QRect(282, 292, 48, 22));

  const QColor buttonPanel(188, 194, 218);
  Panel1 = colouredPanel(central, "Panel1", QRect(8, 324, 322, 30), buttonPanel);
  SpeedButtonCreate = fillingButton(Panel1, "SpeedButtonCreate", QStringLiteral("Create animated GIF"));
  Panel2 = colouredPanel(central, "Panel2", QRect(8, 358, 322, 30), buttonPanel);
  SpeedButtonLoad = fillingButton(Panel2, "SpeedButtonLoad", QStringLiteral("Load GIF"));
  Panel4 = colouredPanel(central, "Panel4", QRect(8, 392, 322, 30), buttonPanel);
  SpeedButtonBrowser = fillingButton(Panel4, "SpeedButtonBrowser", QStringLiteral("Preview in browser"));

  PanelOptions = named(new QFrame(central), "PanelOptions");
  PanelOptions->setGeometry(8, 428, 322, 26);
  // Each option is a small checkbox plus a ClickLabel, written to lbl, placed 20 pixels to its
  // right. Clicking the label toggles the box.
  auto option = [this](const char* boxName, const char* labelName, const QString& text, bool checked, int x,
                       ClickLabel*& lbl) {
    auto* box = named(new QCheckBox(PanelOptions), boxName);
    box->setChecked(checked);
    box->setGeometry(x, 3, 20, 20);
    lbl = named(new ClickLabel(text, PanelOptions), labelName);
    lbl->setGeometry(x + 20, 3, 84, 20);
    lbl->setCursor(Qt::PointingHandCursor);
    connect(lbl, &ClickLabel::clicked, box, [box] { box->setChecked(!box->isChecked()); });
    return box;
  };
  CheckBoxLoop = option("CheckBoxLoop", "LabelLoop", QStringLiteral("Schleife"), true, 4, LabelLoop);
  CheckBoxTrans = option("CheckBoxTrans", "LabelTrans", QStringLiteral("Transparent"), false, 110, LabelTrans);
  CheckBoxOpt = option("CheckBoxOpt", "LabelOptimize", QStringLiteral("Optimieren"), true, 216, LabelOptimize);

  LabelEncoder = label(central, "LabelEncoder", QStringLiteral("Encoder:"), QRect(8, 500, 90, 24));
  ComboBoxEncoder = named(new QComboBox(central), "ComboBoxEncoder");
  ComboBoxEncoder->addItems({QStringLiteral("Classic"), QStringLiteral("Best")});
  ComboBoxEncoder->setGeometry(98, 500, 110, 24);
  LabelEncoder->setBuddy(ComboBoxEncoder);
  LabelQuality = label(central, "LabelQuality", QStringLiteral("Quality:"), QRect(8, 527, 90, 22));
  SliderQuality = named(new QSlider(Qt::Horizontal, central), "SliderQuality");
  // The slider runs from 0 to kLosslessQuality, and Page Up/Down moves it 10 at a time.
  SliderQuality->setRange(0, kLosslessQuality);
  SliderQuality->setPageStep(10);
  SliderQuality->setGeometry(98, 527, 126, 22);
  LabelQuality->setBuddy(SliderQuality);
  LabelQualityValue = label(central, "LabelQualityValue", QString(), QRect(228, 527, 102, 22));
  LabelMaxSize = label(central, "LabelMaxSize", QStringLiteral("Max. size:"), QRect(212, 500, 72, 24));
  EditMaxSize = edit(central, "EditMaxSize", QRect(284, 501, 46, 22));
  LabelMaxSize->setBuddy(EditMaxSize);

  ButtonPick = toolButton(central, "ButtonPick", Glyph::Pick, QStringLiteral("Select transparent color"),
                          QRect(8, 462, 30, 30));
  // Unlike the other tool buttons, this one keeps its raised frame.
  ButtonPick->setAutoRaise(false);
  // The colour swatch starts as noTransparentColour(). Its sunken panel frame sets it apart from
  // the plain panels.
  PanelColor = colouredPanel(central, "PanelColor", QRect(44, 462, 50, 30), noTransparentColour());
  PanelColor->setFrameShape(QFrame::Panel);
  PanelColor->setFrameShadow(QFrame::Sunken);
  PanelInfo = label(central, "PanelInfo", QString(), QRect(98, 467, 250, 20));

  LabelPreview = label(central, "LabelPreview", QStringLiteral("Preview"), QRect(kPanelAnimLeft, 8, 200, 20));
  LabelPreview->setFont(tahoma(10));
  PanelAnim = colouredPanel(central, "PanelAnim", QRect(kPanelAnimLeft, kPanelAnimTop, 420, 400), QColor(243, 241, 233));
  PanelAnim->setFrameShape(QFrame::Panel);
  PanelAnim->setFrameShadow(QFrame::Sunken);
  PanelAnim->setLineWidth(2);
  // Image1 and GIFAnimator both fill the contents rectangle inside the panel's 2-pixel frame.
  // GIFAnimator is created later, so it stacks above Image1, and it starts hidden.
  Image1 = label(PanelAnim, "Image1", QString(), PanelAnim->contentsRect(), Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(false);
  GIFAnimator = named(new QWidget(PanelAnim), "GIFAnimator");
  GIFAnimator->setGeometry(PanelAnim->contentsRect());
  GIFAnimator->hide();

  PanelPlay = named(new QFrame(central), "PanelPlay");
  // 350 + 210 = 560, the middle of the 420-wide panel. FormResize keeps it at half the panel's
  // width.
  PanelPlay->setGeometry(kPanelAnimLeft + 210, 485, 76, 34);
  ButtonStart = toolButton(PanelPlay, "ButtonStart", Glyph::Play, QString(), QRect(2, 2, 30, 30));
  ButtonStop = toolButton(PanelPlay, "ButtonStop", Glyph::Stop, QString(), QRect(38, 2, 30, 30));

  auto* bar = named(statusBar(), "StatusBar1");
  bar->setSizeGripEnabled(true);
  StatusPanel0 = named(new QLabel(bar), "StatusPanel0");
  // Two fixed-width labels make up the status bar.
  StatusPanel0->setFixedWidth(415);
  StatusPanel0->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  StatusPanel1 = named(new QLabel(bar), "StatusPanel1");
  StatusPanel1->setFixedWidth(100);
  StatusPanel1->setAlignment(Qt::AlignCenter);
  bar->addWidget(StatusPanel0);
  bar->addWidget(StatusPanel1);
}

// The actions' object names match the member names. buildCommandActions and buildEditWindow later
// insert more entries into File1 before these.
void FormGif::buildMenu() {
  QMenuBar* bar = named(menuBar(), "MainMenu1");
  File1 = named(bar->addMenu(QStringLiteral("Menu")), "File1");
  Vorlagespeichern1 = named(File1->addAction(QStringLiteral("Save template")), "Vorlagespeichern1");
  Opentemplate1 = named(File1->addAction(QStringLiteral("Open template")), "Opentemplate1");
  Export1 = named(File1->addAction(QStringLiteral("Export animation")), "Export1");
  File1->addSeparator();
  Settings1 = named(File1->addAction(QStringLiteral("Settings")), "Settings1");
  File1->addSeparator();
  AVI1 = named(File1->addAction(QStringLiteral("AVI")), "AVI1");
  RecordScreen1 = named(File1->addAction(QStringLiteral("Record screen…")), "RecordScreen1");
  File1->addSeparator();
  Quit2 = named(File1->addAction(QStringLiteral("Quit")), "Quit2");
  Options1 = named(bar->addMenu(QStringLiteral("Options")), "Options1");
  Updates1 = named(Options1->addAction(QStringLiteral("Updates")), "Updates1");
  Hilfe1 = named(Options1->addAction(QStringLiteral("Hilfe")), "Hilfe1");
  Options1->addSeparator();
  About1 = named(Options1->addAction(QStringLiteral("Info")), "About1");
}

// A null view is ignored. Otherwise the old view is deleted, and the new one takes its name, its
// parent, the panel's contents rectangle and its visibility. isVisibleTo(PanelAnim) gives the same
// answer whether or not the window itself is shown.
void FormGif::setGifAnimator(QWidget* view) {
  if (!view) return;
  const bool visible = GIFAnimator->isVisibleTo(PanelAnim);
  delete GIFAnimator;
  GIFAnimator = view;
  GIFAnimator->setParent(PanelAnim);
  GIFAnimator->setObjectName(QStringLiteral("GIFAnimator"));
  GIFAnimator->setGeometry(PanelAnim->contentsRect());
  GIFAnimator->setVisible(visible);
}

// Same as setGifAnimator, but it also carries over scaled contents. It re-links the editor's
// stillVisibleChanged signal to the new view, because the old connection went away with the
// deleted label.
void FormGif::setStillView(QLabel* view) {
  if (!view) return;
  const bool visible = Image1->isVisibleTo(PanelAnim);
  const bool stretched = Image1->hasScaledContents();
  delete Image1;
  Image1 = view;
  Image1->setParent(PanelAnim);
  Image1->setObjectName(QStringLiteral("Image1"));
  Image1->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  Image1->setScaledContents(stretched);
  Image1->setGeometry(PanelAnim->contentsRect());
  Image1->setVisible(visible);
  GIFAnimator->raise();  // the animation view lies above the still view
  connect(&workspace_.editor(), &FrameListEditor::stillVisibleChanged, Image1, &QWidget::setVisible);
}

void FormGif::setGridColumnWidths() {
  // 30, 190, 50, 20, unless the grid's font needs more than 50 pixels for a five-digit delay
  // (fonts standing in for Tahoma are wider); the file column gives up the difference.
  const int margin = StringGrid1->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, StringGrid1) + 1;
  // If "00000" is 40 pixels wide and the margin is 2, then 40 + 4 + 2 = 46, and the column stays
  // 50. At 52 pixels the column becomes 58 and the file column 182, so the grid's total of 290 is
  // unchanged.
  const int delay = std::max(50, StringGrid1->fontMetrics().horizontalAdvance(QStringLiteral("00000")) + 2 * margin + 2);
  const int widths[] = {30, 190 - (delay - 50), delay, 20};
  for (int c = 0; c < 4; ++c) StringGrid1->setColumnWidth(c, widths[c]);
}

// The panel keeps its top-left corner and grows with the window, with both sizes clamped at zero.
// At 790×600 it becomes 420×440, LabelPreview and PanelPlay sit at x = 560, and PanelPlay at y =
// 485.
void FormGif::FormResize() {
  const int W = width();
  const int H = height();
  PanelAnim->resize(std::max(0, W - 370), std::max(0, H - 160));
  const int half = PanelAnim->width() / 2;
  LabelPreview->move(PanelAnim->x() + half, LabelPreview->y());
  PanelPlay->move(PanelAnim->x() + half, H - 115);
  Image1->setGeometry(PanelAnim->contentsRect());
  GIFAnimator->setGeometry(PanelAnim->contentsRect());
  // Guarded because EditView1 exists only once buildEditWindow has run.
  if (EditView1) EditView1->setGeometry(PanelAnim->contentsRect());
}

void FormGif::resizeEvent(QResizeEvent* event) {
  QMainWindow::resizeEvent(event);
  // Runs after the base handler so width() and height() already hold the new size.
  FormResize();
}

} // namespace framora
