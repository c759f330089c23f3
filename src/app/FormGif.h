#pragma once
// The main window: frame list grid, GIF options, preview area and menu. It renders the working
// state of its Workspace and forwards every command to it, to the frame list editor or to the
// MainWindowCommands the program hands in. Built in FormGifControls.cpp (widgets, menu),
// FormGifTexts.cpp (interface texts), FormGifStart.cpp (start and close sequences) and
// FormGifKeys.cpp (command actions with shortcuts, Edit menu, tab order, drag and drop).
#include "app/LinkWidgets.h"
#include "app/MainWindowCommands.h"
#include "app/Workspace.h"

#include <QLabel>
#include <QMainWindow>

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QFrame;
class QLineEdit;
class QSlider;
class QMenu;
class QPushButton;
class QTableView;
class QToolButton;

namespace framora {

namespace widgets {
class EditView;
}
class FormConfig;
class FormEdits;
class FormFrage;
class KeyPreview;
class Prompter;
class ThumbnailCache;

// The captions that toggle their check boxes are labels that report clicks.
using ClickLabel = LinkLabel;

class FormGif : public QMainWindow {
  Q_OBJECT
public:
  explicit FormGif(Prompter& prompter, QWidget* parent = nullptr);
  ~FormGif() override;

  // The program's commands; none set, the window's own commands still work and the rest do nothing.
  void setCommands(MainWindowCommands* commands) { commands_ = commands; }
  MainWindowCommands& commands();

  // The dialogs this window shows; main() creates them after this window.
  void setDialogs(FormConfig* formConfig, FormFrage* formFrage);
  // The system language name used by the start sequence (tests hand in their own).
  void setSystemLanguageSource(std::function<QString()> source) { systemLanguageName_ = std::move(source); }
  // Replaces the animation view placeholder by the real player (takes ownership, keeps the name).
  void setGifAnimator(QWidget* view);
  // Replaces the still view Image1 by another label (takes ownership, keeps name and stretch).
  void setStillView(QLabel* view);

  Workspace& workspace() { return workspace_; }
  AppState& state() { return workspace_.settings(); }
  FrameListEditor& editor() { return workspace_.editor(); }
  Prompter& prompter() { return prompter_; }
  const MessageTexts& texts() const { return workspace_.texts(); }
  QString helpFile() const { return workspace_.helpFile(); }
  QString WebSiteUrl() const { return workspace_.webSiteUrl(); }
  // Status bar: panel 0 the path of the GIF last written or loaded, panel 1 its size.
  void setStatus(const QString& path, const QString& sizeText);
  void setStatusPath(const QString& path);
  QString statusPath() const;  // as panel 0 shows it (the workspace holds the path itself)
  // The workspace's transparent colour, which PanelColor shows.
  QColor transparentColour() const;
  void setTransparentColour(const QColor& colour);
  static QColor noTransparentColour() { return QColor(255, 251, 240); }
  bool stillViewStretched() const;

  void FormResize();
  void setGridColumnWidths();
  void ApplyLanguage();
  void LoadSettings();
  void OpenWebPage(const QString& address);

  // Controls, by their designer names.
  QToolButton *SpeedButton1, *SpeedButtonAdd, *SpeedButtonSettings, *SpeedButtonView, *SpeedButton2,
      *SpeedButtonDel, *SpeedButtonUp, *SpeedButtonDown;
  QLineEdit* EditPfad;
  QTableView* StringGrid1;
  QLabel *Label1, *Label2, *Label3, *Label4, *Label5, *Label6, *Label7, *Label8, *LabelAnzahl;
  QLineEdit *EditWidth, *EditHeight, *EditAnzahl;
  QFrame *Panel1, *Panel2, *Panel4, *PanelOptions, *PanelAnim, *PanelPlay, *PanelColor;
  QPushButton *SpeedButtonCreate, *SpeedButtonLoad, *SpeedButtonBrowser;
  QCheckBox *CheckBoxLoop, *CheckBoxTrans, *CheckBoxOpt;
  ClickLabel *LabelLoop, *LabelTrans, *LabelOptimize;
  QLabel* LabelEncoder;
  QComboBox* ComboBoxEncoder;  // Classic / Best
  // Best only: its quality and the size its file must fit in.
  QLabel *LabelQuality, *LabelQualityValue, *LabelMaxSize;
  QSlider* SliderQuality;
  QLineEdit* EditMaxSize;
  QLabel* PanelInfo;
  QToolButton* ButtonPick;
  QLabel* LabelPreview;
  QLabel* Image1;
  QWidget* GIFAnimator;
  QToolButton *ButtonStart, *ButtonStop;
  QLabel *StatusPanel0, *StatusPanel1;
  QMenu *File1, *Options1;
  QAction *Vorlagespeichern1, *Opentemplate1, *Export1, *Settings1, *AVI1, *Quit2, *Updates1, *Hilfe1, *About1;
  // The screen recorder: File menu entry and tool button.
  QAction* RecordScreen1;
  QToolButton* SpeedButtonRecord;
  // Commands of the keyboard and the Edit menu beside the tool buttons; File > Recent.
  QMenu *Edit1, *Recent1;
  QAction *actionNewList, *actionOpenImages, *actionAddImages, *actionLoadGif, *actionCreate, *actionUndo,
      *actionRedo, *actionCopyGif, *actionFrameOptions, *actionRemove, *actionMoveUp, *actionMoveDown;
  ThumbnailCache& thumbnails() { return *thumbnails_; }
  // Dropped files and folders, or the command line's: see DropPlan.
  void dropPaths(const QStringList& paths, FileTarget target);
  // Files named on the command line, opened once the start sequence has run.
  void setStartFiles(const QStringList& files) { startFiles_ = files; }
  void undo();
  void redo();
  // The Edit window and the edited preview shown over the preview area while it is open.
  FormEdits& formEdits() { return *formEdits_; }
  widgets::EditView* EditView1 = nullptr;
  QAction* actionEditAnimation = nullptr;
  QAction *actionSaveProject = nullptr, *actionOpenProject = nullptr;
  void showEditWindow();
  void refreshEditPreview();

public slots:
  void FormShow();
  void FormClose();
  void FormKeyDown(int key, bool* handled = nullptr);
  void Button4Click();
  void Settings1Click();
  void SpeedButton1Click();
  void SpeedButtonAddClick();
  void SpeedButtonDelClick();
  void SpeedButtonUpClick();
  void SpeedButtonDownClick();
  void SpeedButton2Click();
  void SpeedButtonViewClick();
  void StringGrid1DblClick();
  void Vorlagespeichern1Click();
  void Opentemplate1Click();
  void CheckBoxStrechClick();
  void Updates1Click();
  void Hilfe1Click();
  void About1Click();
  void AVI1Click();
  void RecordScreen1Click();

protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

private:
  void buildControls();
  void buildMenu();
  void buildCommandActions();
  void buildEditWindow();
  void applyEditTexts(Language language);
  void trimAtCurrentRow(bool before);
  QSize editCanvas() const;
  void applyCommandTexts(Language language);
  void nameKeysInToolTips();
  void fillRecentMenu();
  void setTabOrderAndDrops();
  void showCurrentRowPicture();
  void connectControls();
  void syncEdits();
  void syncOptions();
  void showStillPicture(const Bitmap& picture);
  FrameOptionsAnswer askFrameOptions(const QString& delayText);

  Prompter& prompter_;
  Workspace workspace_;
  ThumbnailCache* thumbnails_ = nullptr;
  MainWindowCommands* commands_ = nullptr;
  FormConfig* formConfig_ = nullptr;
  FormFrage* formFrage_ = nullptr;
  FormEdits* formEdits_ = nullptr;
  class QTimer* editRefresh_ = nullptr;
  std::function<QString()> systemLanguageName_;
  QStringList startFiles_;
  bool shown_ = false;
  bool closed_ = false;
  bool viewedOnPress_ = false;
  int commandDepth_ = 0;
  // While a command edits the list, the grid's own current-row changes are not clicks.
  struct CommandScope {
    explicit CommandScope(FormGif& f) : form(f) { ++form.commandDepth_; }
    ~CommandScope() { --form.commandDepth_; }
    FormGif& form;
  };
};

} // namespace framora
