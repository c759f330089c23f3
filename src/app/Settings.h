#pragma once
// The three user settings and the process-wide paths the main window owns, and the settings
// file: three lines (language, default folder, default delay), CR LF. The main window and the
// settings dialog both read and write the file through SettingsFile.
#include "platform/TextFile.h"

#include <QString>

namespace framora {

struct AppState {
  int LangEnglish = 1;  // 0 German, anything else English
  QString DefaultFolder;
  QString DefaultDelay = QStringLiteral("500");
  QString SettingsFile;
  QString ExeFileName;
  QString UpdateReplyFile;
  QString PreviewHtmlFile;
  // The GIF last written or loaded, as status panel 0 shows it; "Preview in browser" opens it.
  QString shownGifPath;
};

// Reads and writes the settings file's lines as they stand; each reader keeps the encoding of
// the file it last read (a byte-order mark is written back).
class SettingsFile {
public:
  struct Lines {
    QString language, folder, delay;
  };
  // The first three lines, missing ones empty, untrimmed. Throws FileError.
  Lines read(const QString& path);
  // Writes the file anew with the three lines. Throws FileError.
  void write(const QString& path, const Lines& lines);

private:
  TextBuffer buffer_;
};

// Reads SettingsFile when it exists: folder and delay trimmed, then the language (a first line
// that is not a whole integer means English), then an empty folder becomes `temporaryFolder`.
// Nothing changes when the file does not exist. Throws FileError when it exists but cannot be read.
void LoadSettings(AppState& state, SettingsFile& file, const QString& temporaryFolder);
// Writes the three values as held. Throws FileError.
void SaveSettings(const AppState& state, SettingsFile& file);

} // namespace framora
