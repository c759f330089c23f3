/*
 * Installs or removes a single process-wide translator for Qt's own German texts, held in a
 * QPointer static that reads as null once the translator is deleted.
 */
#include "app/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <QTranslator>

namespace framora {

bool useQtTranslations(Language language) {
  static QPointer<QTranslator> german;
  if (!QCoreApplication::instance()) return false;
  if (language == Language::English) {
    if (german) QCoreApplication::removeTranslator(german);
    return false;
  }
  if (!german) {
    german = new QTranslator(QCoreApplication::instance());
    // qt_de gathers qtbase_de, qtmultimedia_de and the other modules' catalogues.
    if (!german->load(QStringLiteral("qt_de"), QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
      // A failed load deletes the translator and clears the static, so the next German request
      // tries loading again.
      delete german;
      german = nullptr;
      return false;
    }
  }
  return QCoreApplication::installTranslator(german);
}

} // namespace framora
