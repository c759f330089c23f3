#pragma once
// The program: the six windows, created once in their order, and the main window's commands
// (MainWindowCommands) carried out by the production core, the players, the eyedropper and
// the dialogs. main() makes one; widget tests make one with a scripted Prompter.
//
// src/app holds the program entry, the main window with its working state (Workspace: QtCore and
// QtGui's undo stack, no widgets), the dialogs, settings, texts, update check, start screen, about box and help. It sits
// on top of the layers: it uses production, framelist, videowindow, video, libav, platform and
// codec, and nothing below includes it.
#include "app/FormGif.h"
#include "app/UpdateCheck.h"
#include "production/GifBuilder.h"
#include "production/GifSplitter.h"
#include "video/FrameListSink.h"

#include <memory>

class QMovie;
class QProgressBar;
class QPushButton;

namespace framora {

class AboutBox;
class FormAvi;
class FormFreeware;
class FormRecord;
namespace widgets {
class ColorPicker;
class AnimationView;
class StillView;
} // namespace widgets

class Program : public MainWindowCommands {
public:
  explicit Program(Prompter& prompter);
  ~Program() override;
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  FormGif& formGif() { return *formGif_; }
  AboutBox& aboutBox() { return *aboutBox_; }
  FormConfig& formConfig() { return *formConfig_; }
  FormAvi& formAvi() { return *formAvi_; }
  FormFrage& formFrage() { return *formFrage_; }
  FormFreeware& formFreeware() { return *formFreeware_; }
  widgets::AnimationView& animator() { return *animator_; }
  widgets::StillView& stillView() { return *stillView_; }
  widgets::ColorPicker& colorPicker() { return *colorPicker_; }
  GifBuilder& builder() { return builder_; }
  QProgressBar& progressBar() { return *progress_; }
  // Beside the progress bar while a build runs; it and Esc stop the build.
  QPushButton& cancelBuildButton() { return *cancelBuild_; }

  // The update check of the start sequence; tests point it at a server of their own.
  UpdateChecker updateChecker;

  // The main window's commands.
  void showStartScreen(Language language) override;
  void CheckForUpdate() override;
  void showHelp(int context) override;
  void showHelpContents() override;
  void showUpdates() override;
  void showAbout(Language language) override;
  void ShowVideoWindow(Language language) override;
  // The screen recorder: made on first use; its frames replace the frame list on Stop.
  void showRecorder(Language language) override;
  FormRecord* formRecord() { return formRecord_; }
  void CreateAnimatedGif() override;
  void ExportAnimation() override;
  void LoadGif() override;
  void LoadGifFile(const QString& path) override;
  void openVideo(Language language, const QString& path) override;
  void ViewSelectedImage() override;
  void PreviewInBrowser() override;
  void CopyGif() override;
  void StartAnimation() override;
  void StopAnimation() override;
  void clearAnimation() override;
  void releaseCurrentGif() override;

private:
  class VideoSink;
  class BuildView;
  class BuildInputGate;
  class SplitView;
  void wireProduction();
  void playFile(const QString& path);
  // A written WebP or APNG through Qt's image plug-ins; false when Qt cannot read it.
  bool showMovie(const QString& path);
  BuildInputs buildInputs() const;
  void runBuild(const BuildInputs& in, const OutputPathQuery& outputPath);
  // False when `written`, another name than the one the save dialog confirmed, exists and
  // the user does not want it replaced.
  bool replaceConfirmed(const QString& chosen, const QString& written);
  void showProgress(int done, int total);
  void takeSplit(const SplitResult& split);
  void showStatus(const QString& path, const QString& sizeText);

  Prompter& prompter_;
  std::unique_ptr<FormGif> formGif_;
  AboutBox* aboutBox_ = nullptr;
  FormConfig* formConfig_ = nullptr;
  FormAvi* formAvi_ = nullptr;
  FormFrage* formFrage_ = nullptr;
  FormFreeware* formFreeware_ = nullptr;
  FormRecord* formRecord_ = nullptr;
  widgets::AnimationView* animator_ = nullptr;
  widgets::StillView* stillView_ = nullptr;
  widgets::ColorPicker* colorPicker_ = nullptr;
  QProgressBar* progress_ = nullptr;
  QPushButton* cancelBuild_ = nullptr;
  std::unique_ptr<VideoSink> videoSink_;
  GifBuilder builder_;
  GifSplitter splitter_;
  std::unique_ptr<BuildView> buildView_;
  std::unique_ptr<SplitView> splitView_;
  QMovie* movie_ = nullptr;  // plays an exported WebP or APNG in the still view
};

} // namespace framora
