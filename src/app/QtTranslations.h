#pragma once
#include "platform/Language.h"
// Qt's own texts (file dialogs, message-box buttons, context menus) in the interface language,
// from the translations Debian ships in qt6-translations-l10n.
namespace framora {

// 0 German, anything else English (Qt's built-in texts). True when German was wanted and found.
bool useQtTranslations(Language language);

} // namespace framora
