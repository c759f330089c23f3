#pragma once
// Sentences for errors: the codec reports codes, this layer words them. One table holds the
// German and English text of every code; the window shows each codec reader's problems in that
// reader's language (the GIF model and its writer German, the picture loader and the preview
// English, the unknown-extension error of the picture loader German) and the problems with
// files and encoders in the interface language; framora-cli shows everything in English.
#include "codec/Error.h"
#include "platform/Language.h"

#include <QString>

#include <exception>

namespace framora {

// Who reads a message: the window in an interface language, or the shell.
struct Wording {
  Wording(Language interfaceLanguage) : language(interfaceLanguage) {}  // the window's
  static Wording Shell() {
    Wording w(Language::English);
    w.shell = true;
    return w;
  }
  Language language;
  bool shell = false;
};

// The text of a codec problem in the given language, its details in their places.
QString CodecText(const CodecError& error, Language language);
// The language the window shows a codec problem in.
Language WindowLanguageOf(const CodecError& error, Language interfaceLanguage);

// The sentence for any error: a codec problem through the table, a FileError in the language,
// anything else its own what().
QString ErrorText(const std::exception& error, Wording wording);
// ErrorText with "path: " before it unless it names the file already.
QString ErrorTextNaming(const std::exception& error, const QString& path, Wording wording);

} // namespace framora
