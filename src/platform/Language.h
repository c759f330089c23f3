#pragma once
// The interface language. The settings file keeps it as the integer LangEnglish (0 German, any
// other value English); everything else speaks of it with this type.
namespace framora {

enum class Language { German, English };

inline Language LanguageOfSetting(int langEnglish) { return langEnglish != 0 ? Language::English : Language::German; }
inline int SettingOfLanguage(Language language) { return language == Language::English ? 1 : 0; }

} // namespace framora
