#pragma once
// The main window's working state, on QtCore alone: the frame list editor (rows, frame folder,
// size and count texts), the GIF options with the transparent colour, the settings and the
// process-wide paths, and the start and close sequences that set them up and put them away.
// The main window renders this object and forwards its input to it; the program's commands
// read their inputs here. No widget holds a copy of any of it.
#include "app/LanguageTexts.h"
#include "app/Settings.h"
#include "codec/Bitmap.h"
#include "framelist/FrameListEditor.h"

#include <QObject>
#include <QString>

namespace framora {

class Prompter;

struct GifOptions {
  bool loop = true;
  bool transparent = false;
  bool optimize = true;
  Rgb transparentColour{255, 251, 240};  // cream: none picked
  bool best = false;  // the best GIF writer instead of the classic build
  friend bool operator==(const GifOptions&, const GifOptions&) = default;
};

class Workspace : public QObject {
  Q_OBJECT
public:
  static constexpr Rgb NoTransparentColour{255, 251, 240};

  explicit Workspace(Prompter& prompter, QObject* parent = nullptr);

  FrameListEditor& editor() { return editor_; }
  const FrameListEditor& editor() const { return editor_; }
  AppState& settings() { return state_; }
  const AppState& settings() const { return state_; }
  int language() const { return state_.LangEnglish; }

  const GifOptions& options() const { return options_; }
  void setLoop(bool on);
  void setTransparent(bool on);
  void setOptimize(bool on);
  void setTransparentColour(Rgb colour);
  // The encoder choice is kept across starts in the window settings file, beside the settings.
  void setBest(bool on);
  // The file of what the window keeps across starts besides the three settings (the encoder
  // choice): framora-window.ini in the settings folder; empty before start().
  QString windowSettingsFile() const { return windowSettingsFile_; }
  // The folder of the frame files, with its trailing separator.
  QString frameFolder() const { return editor_.frameFolder(); }

  // The frame list commands that take the default folder and delay from the settings.
  void openImages();
  void addFiles();
  void removeSelected();
  void saveTemplate();
  void loadTemplate();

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
  // The close sequence: saves the settings, deletes the preview page and the update reply
  // file. Reports nothing; a failed save skips the deletions.
  void close();

signals:
  void optionsChanged();

private:
  void setOptions(const GifOptions& options);

  Prompter& prompter_;
  FrameListEditor editor_;
  AppState state_;
  GifOptions options_;
  SettingsFile settingsFile_;
  MessageTexts texts_;
  QString helpFile_;
  QString webSiteUrl_;
  QString windowSettingsFile_;
};

} // namespace framora
