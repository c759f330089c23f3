#pragma once
// The texts the GIF production commands show. The switched ones come in both interface
// languages; the rest are English in both. Error sentences come from messages/Messages.h.
#include "messages/Messages.h"
#include "platform/Language.h"

#include <QString>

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

ProductionTexts ProductionTextsFor(Language language);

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
