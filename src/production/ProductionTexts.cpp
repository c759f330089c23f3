/*
 * Picks the production commands' message texts by interface language: English when English is
 * asked for, German for any other language.
 */
#include "production/ProductionTexts.h"

namespace framora {

ProductionTexts ProductionTextsFor(Language language) {
  // Values go in ProductionTexts' member order, so a new member needs its string at the same
  // position in both lists; the %1 to %3 markers are left for the caller to fill with arg().
  if (language == Language::English)
    return {QStringLiteral("No animation loaded!"),
            QStringLiteral("This file seems to be a static not an animated Gif!"),
            QStringLiteral("Invalid file format!"), QStringLiteral("No image files loaded!"),
            QStringLiteral("Frames saved in: "),
            QStringLiteral("Width and height must be whole numbers, not \"%1\" x \"%2\"!"),
            QStringLiteral("Width and height must be at most 65535, not %1 x %2!"),
            QStringLiteral("The animation of %1 x %2 pixels is too large for this format: at most %3 pixels.")};
  return {QStringLiteral("Keine Animation geladen!"),
          QStringLiteral("Diese Datei scheint ein statisches, kein animertes Gif zu sein!"),
          QStringLiteral("Ung\u00fcltiges Dateiformat!"), QStringLiteral("Keine Bilddateien geladen!"),
          QStringLiteral("Einzelbilder gespeichert unter: "),
          QStringLiteral("Breite und H\u00f6he m\u00fcssen ganze Zahlen sein, nicht \u201e%1\u201c x \u201e%2\u201c!"),
          QStringLiteral("Breite und H\u00f6he d\u00fcrfen h\u00f6chstens 65535 sein, nicht %1 x %2!"),
          QStringLiteral("Die Animation mit %1 x %2 Pixeln ist zu gro\u00df f\u00fcr dieses Format: h\u00f6chstens %3 Pixel.")};
}

} // namespace framora
