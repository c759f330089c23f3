#pragma once
// The main window's working state, without widgets (QtCore, and QtGui's QUndoStack): the frame list editor (rows, frame folder,
// size and count texts), the GIF options with the transparent colour, the settings and the
// process-wide paths, and the start and close sequences that set them up and put them away.
// The main window renders this object and forwards its input to it; the program's commands
// read their inputs here. No widget holds a copy of any of it.
// Every change of it is one step on its undo stack: a Step around a command compares the
// state before and after and records a snapshot pair when they differ (files on disk are not
// part of the state).
#include "app/LanguageTexts.h"
#include "app/MainWindowCommands.h"
#include "app/Settings.h"
#include "codec/BestGifEncoding.h"
#include "codec/Bitmap.h"
#include "framelist/FrameListEditor.h"
#include "production/Edits.h"
#include "production/ProjectFile.h"

#include <QObject>
#include <QSet>
#include <QString>
#include <QUndoStack>

#include <cstdint>
#include <functional>
#include <optional>

namespace framora {

class Prompter;

struct GifOptions {
  bool loop = true;
  bool transparent = false;
  bool optimize = true;
  Rgb transparentColour{255, 251, 240};  // cream: none picked
  bool best = false;  // the best GIF writer instead of the classic build
  int quality = kDefaultBestQuality;  // the best writer's quality, 100 lossless
  std::uint64_t maxBytes = 0;         // > 0: the best writer's file at most this size
  int loopCount = 0;  // with loop: the loop block's count, 0 forever (a loaded GIF's; Loop by hand resets it)
  friend bool operator==(const GifOptions&, const GifOptions&) = default;
};

// What a step restores: the rows, the companion texts and the options; the current row comes
// back with them but alone is no change.
struct WorkspaceSnapshot {
  QVector<FrameRow> rows;
  QString folder, width, height, count;
  GifOptions options;
  int currentRow = -1;
  Edits edits;
  bool sameContent(const WorkspaceSnapshot& o) const {
    return rows == o.rows && folder == o.folder && width == o.width && height == o.height && count == o.count &&
           options == o.options && edits == o.edits;
  }
};

// Where files arrive: dropped on the frame list or on the preview, or named on the command line.
enum class FileTarget { List, Preview, CommandLine };

// What files and folders do: a video opens the video window, a GIF dropped on the preview or named
// alone on the command line loads as Load GIF does, pictures (a folder's pictures in natural order:
// img2 before img10) join the frame list. The command line keeps files that are missing or of no
// known kind as pictures, so that loading them reports them as Open does, and starts a new list.
struct DropPlan {
  QString video;
  QString gif;
  QStringList pictures;
  bool newList = false;
};

class Workspace : public QObject {
  Q_OBJECT
public:
  static DropPlan planDrop(const QStringList& paths, FileTarget target);
  // Carries a plan out through the program's commands (video window, Load GIF) or the frame list.
  void openPlanned(const DropPlan& plan, MainWindowCommands& commands);

  // The kinds of undo step; their names appear in Edit > Undo / Redo.
  enum class StepKind {
    OpenImages, AddImages, DropFiles, Remove, MoveUp, MoveDown, MoveRows, NewList, FrameOptions, OpenTemplate,
    LoadGif, VideoFrames, Folder, Width, Height, Count, Size, Loop, Transparent, Optimize, TransparentColour,
    Encoder, Trim, Duplicates, FrameRate, Reverse, Yoyo, Speed, Crop, Rotate, Flip, Resize, Caption, OpenProject,
    Quality, MaxSize,
  };
  // Records the change the enclosed code makes as one undo step; nested steps join the outer one.
  class Step {
  public:
    Step(Workspace& w, StepKind kind, int count = 0);
    ~Step();
    Step(const Step&) = delete;
    Step& operator=(const Step&) = delete;

  private:
    Workspace& w_;
  };

  static constexpr Rgb NoTransparentColour{255, 251, 240};

  explicit Workspace(Prompter& prompter, QObject* parent = nullptr);

  FrameListEditor& editor() { return editor_; }
  const FrameListEditor& editor() const { return editor_; }
  AppState& settings() { return state_; }
  const AppState& settings() const { return state_; }
  Language language() const { return LanguageOfSetting(state_.LangEnglish); }

  const GifOptions& options() const { return options_; }
  void setLoop(bool on);
  void setTransparent(bool on);
  void setOptimize(bool on);
  void setTransparentColour(Rgb colour);
  // What a loaded GIF brings that its frame files cannot: its loop block (none: no loop) and
  // the colour its see-through pixels were split with (Transparent is switched on for it).
  void takeLoadedGifOptions(std::optional<int> loops, std::optional<Rgb> seeThrough);
  // The encoder choice is kept across starts in the window settings file, beside the settings.
  void setBest(bool on);
  // The best writer's quality (0..100) and the size its file must fit in (0: none), kept with it.
  void setQuality(int quality);
  void setMaxBytes(std::uint64_t bytes);
  // The file of what the window keeps across starts besides the three settings (the encoder
  // choice, the recent files): framora-window.ini in the settings folder; empty before start().
  QString windowSettingsFile() const { return windowSettingsFile_; }
  // File > Recent: GIFs built or loaded, templates and projects saved or loaded, newest first, at most
  // MaxRecentFiles, kept in the window settings file. Files gone from disk are left out.
  static constexpr int MaxRecentFiles = 10;
  QStringList recentFiles() const;
  void noteRecentFile(const QString& path);
  // A GIF loads as Load GIF does, a .framora as a project, anything else as a template.
  void openRecent(const QString& path, MainWindowCommands& commands);
  // The shaping edits the build applies (production/Edits.h); the frame files are never changed.
  // Each change is one step named after the edit that changed (the first one, in the edits'
  // order); consecutive changes of a trim, crop, size, speed, frame rate, threshold or caption
  // merge, as typing into one edit does.
  const Edits& edits() const { return edits_; }
  void setEdits(const Edits& edits);
  // The project file (.framora): the rows, the folder and size texts, the options, the encoder and
  // the edits. Saving changes nothing in the state; opening is one step. Both show an error box
  // and return false on failure (an unreadable project changes nothing). The *As / *File forms
  // ask for the file first (false when cancelled).
  Project project() const;
  bool saveProject(const QString& path);
  bool openProject(const QString& path);
  bool saveProjectAs();
  bool openProjectFile();
  // The folder of the frame files, with its trailing separator.
  QString frameFolder() const { return editor_.frameFolder(); }

  // The frame list commands that take the default folder and delay from the settings.
  void openImages();
  void addFiles();
  void removeSelected();
  void saveTemplate();
  void loadTemplate();
  void moveUp();
  void moveDown();
  void moveRows(int first, int last, int target);
  void newList();
  bool editFrameOptions(const std::function<FrameOptionsAnswer(const QString& delayText)>& ask);
  // Frames from the video window or the recorder replace the list, in one step. When a delay
  // lies below the classic build's floor (each such frame would raise its own box and play at
  // 100 ms), the Classic encoder gives way to Best in the same step; true then.
  bool replaceWithCapturedFrames(const QString& folder, const QList<FrameRow>& rows, const QString& width,
                                 const QString& height, int count);
  // What the status bar says after that switch.
  QString switchedToBestText() const;
  // Dropped picture files: added as Add adds them, or a new list (see FrameListEditor).
  void addDroppedFiles(const QStringList& files);
  // Typed into the companion edits; consecutive edits of one field are one step.
  void setFolderText(const QString& t);
  void setWidthText(const QString& t);
  void setHeightText(const QString& t);
  void setCountText(const QString& t);

  QUndoStack& undoStack() { return undo_; }
  // The frame files the list refers to now, before the step under way, or in any undo or redo
  // step, as clean absolute paths: files a command must not overwrite.
  QSet<QString> framePathsInUse() const;
  WorkspaceSnapshot snapshot() const;
  // Puts a snapshot back (undo and redo); emits restored().
  void restore(const WorkspaceSnapshot& s);
  QString stepName(StepKind kind, int count) const;

  // What follows the language: help file, web site, message texts, the editor's messages.
  void applyLanguage();
  const MessageTexts& texts() const { return texts_; }
  QString helpFile() const { return helpFile_; }
  QString webSiteUrl() const { return webSiteUrl_; }

  // The start sequence's state steps: the paths, the empty frame list, the language from the
  // system language name and the settings file. False when the settings folder cannot be made
  // or the file cannot be read (reported); the window then skips the steps after it.
  bool start(const QString& systemLanguageName);
  // Re-reads the settings file; a read error is reported.
  void loadSettings();
  // The close sequence: keeps the encoder choice beside the settings file, saves the settings,
  // deletes the preview page and the update reply file. Reports nothing; a failed save skips
  // the deletions.
  void close();

signals:
  void optionsChanged();
  void editsChanged();
  // Undo or redo put a snapshot back.
  void restored();

private:
  void setOptions(const GifOptions& options);
  void putEdits(const Edits& edits);
  void beginStep(StepKind kind, int count);
  void endStep();

  Prompter& prompter_;
  FrameListEditor editor_;
  AppState state_;
  GifOptions options_;
  Edits edits_;
  SettingsFile settingsFile_;
  MessageTexts texts_;
  QString helpFile_;
  QString webSiteUrl_;
  QString windowSettingsFile_;
  QUndoStack undo_;
  int stepDepth_ = 0;
  bool restoring_ = false;
  StepKind stepKind_{};
  int stepCount_ = 0;
  WorkspaceSnapshot stepBefore_;
};

} // namespace framora
