#pragma once
// The frame list's editing commands. The main window's workspace owns one editor; the window
// shows its model in the grid (sharing the selection model) and mirrors the four companion
// texts into its edits: the frame folder (EditPfad), width, height and frame count. What the
// commands do to the preview is reported by signals; dialogs and messages go through a Prompter.
//
// src/framelist holds the frame list: the row model (FrameListModel), these commands, template
// files and the field splitter. QtCore only, on codec and platform; production builds GIFs from
// it and splits GIFs into it, the program fills it with the video window's frames.
#include "codec/Bitmap.h"
#include "framelist/FrameListModel.h"
#include "platform/TextFile.h"

#include <QItemSelectionModel>
#include <QObject>

#include <functional>

namespace framora {

class Prompter;

// Loads a picture file as 24-bit RGB; throws (FileError or another std::exception) when it cannot.
using PictureLoader = std::function<Bitmap(const QString& path)>;
// The default loader: the codec's picture loader (format chosen by the extension, a name
// without one by the first bytes), a GIF on its logical screen. Errors carry the file's path
// and the loader's message.
Bitmap loadPicture(const QString& path);

// What the frame options dialog answered: a delay (0 = keep), a disposal (-1 = keep) and
// whether the delay goes to all frames.
struct FrameOptionsAnswer {
  int curDelay = 0;
  int newDisposal = -1;
  bool forAll = false;
};

class FrameListEditor : public QObject {
  Q_OBJECT
public:
  static constexpr int MaxFilesPerOpen = 500;
  // Entries of the open-images dialog.
  static const QString OpenPictureFilter;
  // The extensions of the pictures the dialogs offer and drops take (the picture loader's table).
  static QStringList PictureExtensions();

  explicit FrameListEditor(QObject* parent = nullptr);

  FrameListModel& model() { return model_; }
  const FrameListModel& model() const { return model_; }
  QItemSelectionModel& selection() { return selection_; }
  void setPictureLoader(PictureLoader loader) { loader_ = std::move(loader); }
  // Loads through the current loader; throws like it.
  Bitmap picture(const QString& path) const { return loader_(path); }

  // The interface language of the editor's messages.
  Language language = Language::English;

  // Companion texts.
  QString folderText() const { return folder_; }
  QString widthText() const { return width_; }
  QString heightText() const { return height_; }
  QString countText() const { return count_; }
  void setFolderText(const QString& t);
  void setWidthText(const QString& t);
  void setHeightText(const QString& t);
  void setCountText(const QString& t);

  // The frame folder: the folder text trimmed, with a separator appended when missing.
  QString frameFolder() const;
  QString framePath(int row) const { return frameFolder() + model_.cell(row, FrameListModel::FileColumn); }

  // Current row, -1 when none.
  int currentRow() const;
  // Makes a row current by program; this counts as a click on it (rowMadeCurrent).
  void setCurrentRow(int row);
  // First and last selected row; both -1 when nothing is selected.
  std::pair<int, int> selectedRange() const;

  // Commands.
  void ClearGrid();
  void OpenImages(Prompter& prompter, const QString& defaultFolder, const QString& defaultDelay);
  void addFiles(Prompter& prompter, const QString& defaultFolder, const QString& defaultDelay);
  // Open and Add for files chosen elsewhere (dropped): a new list from `files`, or, when the
  // list has a folder and every file lies in it, rows appended as Add does. Files outside the
  // first file's folder are left out of a new list.
  void openFiles(Prompter& prompter, QStringList files, const QString& defaultDelay);
  void addOrOpenFiles(Prompter& prompter, const QStringList& files, const QString& defaultDelay);
  void removeSelected(Prompter& prompter);
  void RemoveRow(int index);
  void RefreshSizeFromFrames(Prompter& prompter);
  void moveUp();
  void moveDown();
  // Moves the rows first..last before the row at `target` (rowCount() for the end) and
  // makes the first moved row current.
  void moveRows(int first, int last, int target);
  void newList();
  // A whole new list in one step (video frames, a recording): cleared, then the folder, the
  // rows, the size texts (empty ones stay empty) and the count.
  void replaceFrames(const QString& folder, const QList<FrameRow>& rows, const QString& width,
                     const QString& height, int count);
  // Frame options for the current row; `ask` shows the dialog with the row's delay text.
  // Returns false when there was nothing to open it for.
  bool editFrameOptions(const std::function<FrameOptionsAnswer(const QString& delayText)>& ask);

  // Template files.
  // Each gives the file it wrote or read in full, or an empty text.
  QString SaveTemplate(Prompter& prompter, const QString& defaultFolder);
  QString LoadTemplate(Prompter& prompter, const QString& defaultFolder);
  bool loadTemplateFile(Prompter& prompter, const QString& name);
  // The lines a save would write, and loading from lines already read; LoadTemplateLines
  // returns an error text when a line has too few fields (empty when all went well).
  QStringList TemplateLines() const;
  QString LoadTemplateLines(const QStringList& lines);
  TextBuffer& templateBuffer() { return memoDaten_; }

signals:
  void fieldsChanged();
  // The still view's picture; an empty one removes it.
  void stillPictureChanged(const framora::Bitmap& picture);
  void stillVisibleChanged(bool visible);
  void animationHideRequested();
  void animationClearRequested();
  void transparentColourReset();
  void rowMadeCurrent(int row);

private:
  // Loads a picture into `shown` and widens the size edits; false after an error was shown.
  bool loadAndMeasure(Prompter& prompter, const QString& path, int& lastWidth, int& lastHeight, Bitmap& shown);
  static void growSizeText(QString& text, int& lastHeld, int value);
  void fillNewList(Prompter& prompter, const QStringList& files, const QString& defaultDelay);
  void appendRows(int first, const QStringList& files, const QString& defaultDelay);

  FrameListModel model_;
  QItemSelectionModel selection_;
  PictureLoader loader_ = loadPicture;
  QString folder_, width_, height_, count_;
  TextBuffer memoDaten_;
};

} // namespace framora
