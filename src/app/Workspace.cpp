#include "app/Workspace.h"

#include "app/Help.h"
#include "app/WebSites.h"
#include "platform/Paths.h"
#include "platform/Prompter.h"

#include <QFile>
#include <QFileInfo>
#include <QSettings>

#include <filesystem>
#include <system_error>

namespace framora {

Workspace::Workspace(Prompter& prompter, QObject* parent) : QObject(parent), prompter_(prompter) {
  connect(&editor_, &FrameListEditor::transparentColourReset, this,
          [this] { setTransparentColour(NoTransparentColour); });
}

void Workspace::setOptions(const GifOptions& options) {
  if (options == options_) return;
  options_ = options;
  emit optionsChanged();
}

void Workspace::setLoop(bool on) {
  GifOptions o = options_;
  o.loop = on;
  setOptions(o);
}

void Workspace::setTransparent(bool on) {
  GifOptions o = options_;
  o.transparent = on;
  setOptions(o);
}

void Workspace::setOptimize(bool on) {
  GifOptions o = options_;
  o.optimize = on;
  setOptions(o);
}

void Workspace::setTransparentColour(Rgb colour) {
  GifOptions o = options_;
  o.transparentColour = colour;
  setOptions(o);
}

void Workspace::setBest(bool on) {
  GifOptions o = options_;
  o.best = on;
  setOptions(o);
  if (!windowSettingsFile_.isEmpty())
    QSettings(windowSettingsFile_, QSettings::IniFormat).setValue(QStringLiteral("build/encoder"),
                                                                  on ? QStringLiteral("best") : QStringLiteral("classic"));
}

void Workspace::openImages() { editor_.OpenImages(prompter_, state_.DefaultFolder, state_.DefaultDelay); }
void Workspace::addFiles() { editor_.addFiles(prompter_, state_.DefaultFolder, state_.DefaultDelay); }
void Workspace::removeSelected() { editor_.removeSelected(prompter_); }
void Workspace::saveTemplate() { editor_.SaveTemplate(prompter_, state_.DefaultFolder); }
void Workspace::loadTemplate() { editor_.LoadTemplate(prompter_, state_.DefaultFolder); }

void Workspace::applyLanguage() {
  helpFile_ = HelpFilePath(state_.LangEnglish);
  editor_.language = state_.LangEnglish;
  webSiteUrl_ = WebSiteAddress(state_.LangEnglish);
  texts_ = MessageTextsFor(state_.LangEnglish);
}

bool Workspace::start(const QString& systemLanguageName) {
  state_.PreviewHtmlFile.clear();
  state_.UpdateReplyFile.clear();
  editor_.ClearGrid();
  state_.LangEnglish = 1;
  state_.DefaultDelay = QStringLiteral("500");
  state_.DefaultFolder.clear();
  state_.ExeFileName = executableFileName();
  const QString folder = applicationDataFolder() + pathSeparator() + QStringLiteral("gifanidat") + pathSeparator();
  state_.UpdateReplyFile = temporaryFolder() + pathSeparator() + QFileInfo(state_.ExeFileName).completeBaseName() +
                           QStringLiteral(".dat");
  if (!QFileInfo(folder).isDir()) {
    // The config home itself may be missing on a fresh account, so the whole path is made.
    std::error_code ec;
    std::filesystem::create_directories(std::filesystem::path(folder.toStdString()), ec);
    if (ec || !QFileInfo(folder).isDir()) {
      prompter_.message(MessageKind::Error,
                        QStringLiteral("Cannot create the settings folder \"%1\": %2")
                            .arg(folder, ec ? QString::fromStdString(ec.message()) : QStringLiteral("not a folder")));
      return false;
    }
  }
  state_.SettingsFile = folder + QStringLiteral("framora.ini");
  windowSettingsFile_ = folder + QStringLiteral("framora-window.ini");
  {
    GifOptions o = options_;
    o.best = QSettings(windowSettingsFile_, QSettings::IniFormat).value(QStringLiteral("build/encoder")).toString() ==
             QLatin1String("best");
    setOptions(o);
  }
  if (SystemNameMeansGerman(systemLanguageName)) state_.LangEnglish = 0;
  try {
    LoadSettings(state_, settingsFile_, temporaryFolder());
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(state_.LangEnglish));
    return false;
  }
  return true;
}

void Workspace::loadSettings() {
  try {
    LoadSettings(state_, settingsFile_, temporaryFolder());
  } catch (const FileError& e) {
    prompter_.message(MessageKind::Error, e.text(state_.LangEnglish));
  }
}

void Workspace::close() {
  try {
    SaveSettings(state_, settingsFile_);
    if (!state_.PreviewHtmlFile.isEmpty()) QFile::remove(state_.PreviewHtmlFile);
    if (!state_.UpdateReplyFile.isEmpty()) QFile::remove(state_.UpdateReplyFile);
  } catch (...) {
    // Closing reports nothing.
  }
}

} // namespace framora
