#pragma once
// The texts the GIF production commands show. The switched ones come in both interface
// languages (0 German, anything else English); the rest are English in both.
#include <QString>

#include <exception>

namespace framora {

struct ProductionTexts {
  QString TextNoAnimationLoaded;
  QString TextStaticGif;
  QString TextInvalidFormat;
  QString TextNoImageFiles;
  QString TextFramesSavedIn;  // followed directly by the folder
  QString TextSizeNoNumber;   // %1 width text, %2 height text
  QString TextSizeTooLarge;   // %1 width, %2 height: beyond what a GIF's header holds
  QString TextCanvasTooLarge; // %1 width, %2 height, %3 the most pixels a true-colour canvas may have
};

ProductionTexts ProductionTextsFor(int language);

// English throughout, the codec's German texts included: the language of framora-cli.
inline constexpr int kLanguageShell = 2;

// An error in the interface language where the text is the program's: a codec file error
// becomes a sentence naming its file; any other error keeps its own text (the codec's in its
// English form under kLanguageShell).
QString ErrorText(const std::exception& error, int language);
// ErrorText with "path: " before it unless it names the file already.
QString ErrorTextNaming(const std::exception& error, const QString& path, int language);

namespace prodmsg {
inline const QString MinimumDelay = QStringLiteral("Minimum delay 10ms!");
inline const QString MaximumDelay = QStringLiteral("Maximum delay 5000ms!");
inline const QString InvalidDelay = QStringLiteral("Invalid frame delay!");
inline const QString CreatingGif = QStringLiteral("Creating animated GIF");
inline const QString ErrorBackcolorIndex = QStringLiteral("Error backcolor index!");
inline const QString InvalidAnimationFile = QStringLiteral("Invalid animation file!");
inline const QString CouldNotOpenWebpage = QStringLiteral("Could not open webpage!");
inline const QString ErrorCaption = QStringLiteral("Error");
} // namespace prodmsg

} // namespace framora
