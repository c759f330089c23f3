#pragma once
#include "platform/Language.h"
// What the main window asks of the rest of the program: the start screen and update check of
// the start sequence, help, the dialogs of other parts, GIF production and the preview. The
// program implements it; every routine does nothing by default, so the window works without
// the program around it (its widget tests record only what they look at).

class QString;

namespace framora {

class MainWindowCommands {
public:
  virtual ~MainWindowCommands() = default;

  virtual void showStartScreen(Language language) { (void)language; }
  virtual void CheckForUpdate() {}
  virtual void showHelp(int context) { (void)context; }  // 1 main window, 0 settings, 3 frame options
  virtual void showHelpContents() {}
  virtual void showUpdates() {}
  virtual void showAbout(Language language) { (void)language; }
  virtual void ShowVideoWindow(Language language) { (void)language; }
  virtual void showRecorder(Language language) { (void)language; }
  virtual void CreateAnimatedGif() {}
  // The frame list as WebP, APNG, MP4 or WebM: the file name first, then the build.
  virtual void ExportAnimation() {}
  virtual void LoadGif() {}
  // Load GIF and the video window for a file dropped on the window.
  virtual void LoadGifFile(const QString& path) { (void)path; }
  virtual void openVideo(Language language, const QString& path) { (void)language, (void)path; }
  virtual void ViewSelectedImage() {}
  virtual void PreviewInBrowser() {}
  // Edit > Copy GIF: the GIF of the status bar onto the clipboard.
  virtual void CopyGif() {}
  virtual void StartAnimation() {}
  virtual void StopAnimation() {}
  // The frame list emptied the preview player.
  virtual void clearAnimation() {}
  // Quit, before the window closes.
  virtual void releaseCurrentGif() {}
};

} // namespace framora
