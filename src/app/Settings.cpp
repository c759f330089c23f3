/*
 * Moves the three settings lines between the settings file and AppState: SettingsFile reads and
 * writes raw lines through one TextBuffer, and LoadSettings and SaveSettings convert them to and
 * from AppState's fields.
 */
#include "app/Settings.h"

#include "platform/Convert.h"

#include <QFileInfo>

namespace framora {

SettingsFile::Lines SettingsFile::read(const QString& path) {
  buffer_.load(path);
  return {buffer_.line(0), buffer_.line(1), buffer_.line(2)};
}

void SettingsFile::write(const QString& path, const Lines& lines) {
  buffer_.lines = {lines.language, lines.folder, lines.delay};
  buffer_.save(path);
}

void LoadSettings(AppState& state, SettingsFile& file, const QString& temporaryFolder) {
  if (state.SettingsFile.isEmpty() || !QFileInfo::exists(state.SettingsFile)) return;
  const SettingsFile::Lines lines = file.read(state.SettingsFile);
  state.DefaultFolder = trimBlanks(lines.folder);
  state.DefaultDelay = trimBlanks(lines.delay);
  // A first line that is not an integer leaves 1, which means English.
  state.LangEnglish = toInt(lines.language).value_or(1);
  // This runs after the folder was read, so a blank folder line falls back to the temporary
  // folder.
  if (trimBlanks(state.DefaultFolder).isEmpty()) state.DefaultFolder = temporaryFolder;
}

void SaveSettings(const AppState& state, SettingsFile& file) {
  file.write(state.SettingsFile, {QString::number(state.LangEnglish), state.DefaultFolder, state.DefaultDelay});
}

} // namespace framora
