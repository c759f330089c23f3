#include "app/FormConfig.h"
#include "app/FormGif.h"
#include "platform/Paths.h"

#include <QCloseEvent>
#include <QLabel>
#include <QFileInfo>
#include <QScreen>
#include <QScopeGuard>
#include <QSettings>
#include <QTimer>

#include <utility>

// The main window's start and close sequences and the settings dialog's round trip.
namespace framora {

void FormGif::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  if (shown_) return;
  shown_ = true;
  if (QScreen* screen = this->screen()) {
    const QRect area = screen->availableGeometry();
    move(area.center() - QPoint(width() / 2, height() / 2));
  }
  FormShow();
}

void FormGif::FormShow() {
  // The command line's files open when the start sequence is over (also when it stopped early).
  const auto openStartFiles = qScopeGuard([this] {
    if (!startFiles_.isEmpty())
      QTimer::singleShot(0, this, [this] { dropPaths(std::exchange(startFiles_, {}), FileTarget::CommandLine); });
  });
  CommandScope scope(*this);
  setStatusPath(QString());
  setGridColumnWidths();
  if (!workspace_.start(systemLanguageName_ ? systemLanguageName_() : QString())) return;
  // The window's place and size live beside the settings file, not in it (its three lines are fixed).
  if (const QString file = workspace_.windowSettingsFile(); QFileInfo::exists(file))
    restoreGeometry(QSettings(file, QSettings::IniFormat).value(QStringLiteral("geometry")).toByteArray());
  ApplyLanguage();
  commands().showStartScreen(workspace_.language());
  commands().CheckForUpdate();
}

void FormGif::closeEvent(QCloseEvent* event) {
  if (!closed_) {
    closed_ = true;
    FormClose();
  }
  QMainWindow::closeEvent(event);
}

void FormGif::FormClose() {
  if (const QString file = workspace_.windowSettingsFile(); !file.isEmpty())
    QSettings(file, QSettings::IniFormat).setValue(QStringLiteral("geometry"), saveGeometry());
  workspace_.close();
}

void FormGif::LoadSettings() { workspace_.loadSettings(); }

void FormGif::Settings1Click() {
  if (!formConfig_) return;
  formConfig_->DefaultDir = documentsFolder();
  formConfig_->CurLanguage = SettingOfLanguage(workspace_.language());
  formConfig_->IniDatei = state().SettingsFile;
  formConfig_->exec();
  LoadSettings();
  ApplyLanguage();
}

} // namespace framora
