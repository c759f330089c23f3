/*
 * Turns codec error codes into sentences from one table, kRows, which holds the German and English
 * text of each code. RowOf finds a code's row. WindowLanguageOf uses the row's Shown value to
 * choose the window's language. CodecText puts the error's details into the "%n" places or appends
 * the first detail. ErrorText chooses between a codec error, a FileError and any other exception,
 * and ErrorTextNaming adds the path when the text lacks it.
 */
#include "messages/Messages.h"

#include "platform/TextFile.h"

#include <optional>

namespace framora {

namespace {

using E = ErrorCode;
using O = ErrorOrigin;

// In the window a code is shown in the language of the reader that raised it, always in German,
// or in the interface language.
enum class Shown { ByReader, German, InInterface };

// RowOf takes the first matching row, so a row tied to one origin must come before the general row
// for the same code.
struct Row {
  ErrorCode code;
  std::optional<ErrorOrigin> origin;  // a row for one reader only, before the general row
  Shown shown;
  const char* german;   // nullptr: only the English text exists
  const char* english;
  bool appendsDetail = true;  // a text without "%1" gets ": " and the first detail
};

// "%1", "%2" ... stand where the details go.
const Row kRows[] = {
    // The GIF model and its writer.
    {E::EmptyImage, {}, Shown::ByReader, "Leeres GIF kann nicht gespeichert werden", "Cannot save an empty GIF"},
    {E::ColorNotInMap, {}, Shown::ByReader, "Farbe nicht in der Farbtabelle", "Color not in color map"},
    {E::ColorMapOverflow, {}, Shown::ByReader, "Farbtabellen\u00fcberlauf", "Color map overflow"},
    {E::BadImageSize, {}, Shown::ByReader, "Ung\u00fcltige Bildgr\u00f6\u00dfe", "Invalid image size"},
    {E::BadPixelCoordinates, {}, Shown::ByReader, "Ung\u00fcltige Pixel-Koordinaten", "Invalid pixel coordinates"},
    {E::ImageEmpty, {}, Shown::ByReader, "Bild ist leer", "Image is empty"},
    {E::UnsupportedObject, {}, Shown::ByReader, "Objekttyp f\u00fcr Operation nicht unterst\u00fctzt",
     "Object type not supported for operation"},
    {E::BadColorIndex, {}, Shown::ByReader, "Ung\u00fcltiger Farbindex", "Invalid color index"},
    {E::ColorIndexExtended, {}, Shown::ByReader, "Ung\u00fcltiger Farbindex - Farbzuordnung erweitert",
     "Invalid color index - color map extended"},
    {E::MultipleGraphicControl, {}, Shown::ByReader,
     "Frame enth\u00e4lt mehrere Bl\u00f6cke mit grafischen Steuerelementerweiterungen",
     "Frame contains more than one graphic control extension"},
    {E::ImageExceedsScreen, {}, Shown::ByReader, "Bild \u00fcberschreitet logische Bildschirmgr\u00f6\u00dfe",
     "Image exceeds Logical Screen size"},
    {E::BadBitmap, {}, Shown::ByReader, "Bitmap ist ung\u00fcltig", "Invalid bitmap"},
    {E::FrameTooLarge, {}, Shown::ByReader, "Bild ist zu gro\u00df: %1 x %2 Pixel, h\u00f6chstens %3 Pixel",
     "Image too large: %1 x %2 pixels, at most %3 pixels"},
    {E::FramesTooLarge, {}, Shown::ByReader, "Bild ist zu gro\u00df: alle Einzelbilder zusammen %1 Pixel, h\u00f6chstens %2 Pixel",
     "Image too large: all frames together %1 pixels, at most %2 pixels"},
    {E::WriteFailed, {}, Shown::ByReader, "Schreibfehler beim Speichern des GIF", "Write error while saving the GIF"},
    // The GIF readers; the preview words two of them its own way.
    {E::BadSignature, {}, Shown::ByReader, "Ung\u00fcltige GIF-Signatur", "Invalid GIF signature"},
    {E::PrematureEnd, O::Preview, Shown::German, "Stream-Lesefehler", "Stream read error"},
    {E::PrematureEnd, {}, Shown::ByReader, "Vorzeitiges Datenende", "Premature end of data"},
    {E::UnknownExtension, O::Preview, Shown::ByReader, nullptr, "Unrecognized extension block: %1"},
    {E::UnknownExtension, {}, Shown::ByReader, "Unbekannter Erweiterungstyp", "Unknown extension type", false},
    {E::BadData, {}, Shown::ByReader, "Ung\u00fcltige GIF-Daten", "Invalid GIF data"},
    {E::AppBlockSize, {}, Shown::ByReader, "Nicht unterst\u00fctzte Blockgr\u00f6\u00dfe f\u00fcr Anwendungserweiterung",
     "Unsupported Application Extension block size"},
    {E::UnknownBlockType, {}, Shown::ByReader, "Unbekannter GIF-Blocktyp", "Unknown GIF block type"},
    {E::BadTrailer, {}, Shown::ByReader, "Ung\u00fcltiger Bild-Trailer", "Invalid image trailer"},
    {E::NoColorTable, {}, Shown::ByReader, "Keine globale oder lokale Farbtabelle definiert",
     "No global or local color table defined"},
    {E::TooLarge, {}, Shown::ByReader, "Bild ist zu gro\u00df", "Image too large"},
    {E::UnknownVersion, {}, Shown::ByReader, nullptr, "Unknown GIF version"},
    {E::FrameTooLargeToDecode, {}, Shown::ByReader, nullptr, "Frame too large to decode"},
    // The picture loader and its decoders.
    {E::UnknownFileExtension, {}, Shown::German, "Unbekannte Bilddateierweiterung (.%1)", "Unknown picture file extension (.%1)"},
    {E::UnrecognizedFormat, {}, Shown::ByReader, nullptr, "Unrecognized picture format"},
    {E::DamagedFile, {}, Shown::ByReader, nullptr, "Unrecognized picture format: damaged %1 file"},
    {E::NoMetafileDecoder, {}, Shown::ByReader, nullptr, "Cannot load the Windows metafile picture%1: no metafile decoder is available"},
    {E::InvalidPng, {}, Shown::ByReader, nullptr, "Invalid PNG file"},
    {E::InvalidJpeg, {}, Shown::ByReader, nullptr, "Invalid JPEG file"},
    {E::InvalidTiff, {}, Shown::ByReader, nullptr, "Invalid TIFF file"},
    {E::InvalidIcon, {}, Shown::ByReader, nullptr, "Invalid icon file"},
    {E::InvalidAnimatedCursor, {}, Shown::ByReader, nullptr, "Invalid animated cursor file"},
    {E::InvalidPictureSize, {}, Shown::ByReader, nullptr, "Invalid picture size"},
    {E::OutOfMemory, {}, Shown::ByReader, nullptr, "Out of memory"},
    {E::DataTooLarge, {}, Shown::ByReader, "Daten gr\u00f6\u00dfer als %1 Bytes", "Data larger than %1 bytes"},
    {E::BmpTooLargeToWrite, {}, Shown::ByReader, "Bitmap ist zu gro\u00df f\u00fcr eine BMP-Datei", "Bitmap too large for a BMP file"},
    // Files and encoders: the program's own sentences.
    {E::FileOpen, {}, Shown::InInterface, "Datei \"%1\" kann nicht ge\u00f6ffnet werden.%2", "Cannot open file \"%1\".%2"},
    {E::FileRead, {}, Shown::InInterface, "Datei \"%1\" kann nicht gelesen werden.%2", "Cannot read file \"%1\".%2"},
    {E::FileCreate, {}, Shown::InInterface, "Datei \"%1\" kann nicht erstellt werden.%2", "Cannot create file \"%1\".%2"},
    {E::FileWrite, {}, Shown::InInterface, "Datei \"%1\" kann nicht geschrieben werden.%2", "Cannot write file \"%1\".%2"},
    {E::NotRegularFile, {}, Shown::InInterface, "\"%1\" ist keine regul\u00e4re Datei.%2", "\"%1\" is not a regular file.%2"},
    {E::FileTooLarge, {}, Shown::InInterface, "Die Datei \"%1\" ist zu gro\u00df.%2", "The file \"%1\" is too large.%2"},
    {E::InvalidArgument, {}, Shown::ByReader, "Ung\u00fcltiges Argument", "Invalid argument"},
    {E::EncoderMissing, {}, Shown::InInterface,
     "%1-Dateien k\u00f6nnen nicht geschrieben werden: diesem FFmpeg fehlt \"%2\"; installieren Sie das Debian-Paket %3",
     "Cannot write %1 files: this FFmpeg has no \"%2\"; install the Debian package %3"},
    {E::EncoderFailed, {}, Shown::InInterface, "FFmpeg konnte die %1-Datei nicht schreiben: %2",
     "FFmpeg could not write the %1 file: %2"},
};

const Row& RowOf(const CodecError& error) {
  // Codes without a row get this text; its code field is never compared.
  static const Row unknown{E::InvalidArgument, {}, Shown::ByReader, "Unbekannter Fehler", "Unknown error"};
  for (const Row& row : kRows)
    if (row.code == error.code() && (!row.origin || *row.origin == error.origin())) return row;
  return unknown;
}

// These are the file codes whose second detail is an optional reason.
bool IsFileCode(ErrorCode code) {
  return code == E::FileOpen || code == E::FileRead || code == E::FileCreate || code == E::FileWrite ||
         code == E::NotRegularFile || code == E::FileTooLarge;
}

// A detail as its text shows it: a file error's reason and a metafile's extension are optional
// and bring their own spacing.
QString DetailText(const CodecError& error, std::size_t i) {
  // Callers pass only indexes below the number of details: CodecText checks i < count, and checks
  // count > 0 before using detail 0.
  const QString d = QString::fromStdString(error.details()[i]);
  if (d.isEmpty()) return d;
  // The reason follows a "." in the table text, so it gets a leading space: FileOpen with "a.gif"
  // and "No such file" gives "Cannot open file "a.gif". No such file". An empty reason leaves the
  // sentence ending at the dot.
  if (IsFileCode(error.code()) && i == 1) return QLatin1Char(' ') + d;
  // The extension "wmf" becomes " (.wmf)", giving "picture (.wmf): no metafile…"; an empty one
  // gives "picture: no metafile…".
  if (error.code() == E::NoMetafileDecoder) return QStringLiteral(" (.%1)").arg(d);
  return d;
}

} // namespace

Language WindowLanguageOf(const CodecError& error, Language interfaceLanguage) {
  switch (RowOf(error).shown) {
  case Shown::German: return Language::German;
  case Shown::InInterface: return interfaceLanguage;
  case Shown::ByReader: break;
  }
  // A reader-worded code follows its origin: the GIF model's problems are German, and every other
  // origin's are English.
  return error.origin() == ErrorOrigin::Model ? Language::German : Language::English;
}

QString CodecText(const CodecError& error, Language language) {
  const Row& row = RowOf(error);
  // German is used only when the row has German text; rows with nullptr fall back to English in
  // every language.
  QString text = QString::fromUtf8(language == Language::German && row.german ? row.german : row.english);
  const std::size_t count = error.details().size();
  bool placed = false;
  // One pass, so that a detail holding "%2" is not replaced again.
  QString out;
  for (qsizetype at = 0; at < text.size(); ++at) {
    // Only one digit is read, so "%12" would be read as "%1" followed by "2". A place whose detail
    // is missing is left out but still counts as placed.
    if (text[at] == QLatin1Char('%') && at + 1 < text.size() && text[at + 1].isDigit()) {
      const std::size_t i = static_cast<std::size_t>(text[at + 1].digitValue() - 1);
      // FrameTooLarge with "300", "200" and "1000" gives "Image too large: 300 x 200 pixels, at
      // most 1000 pixels".
      if (i < count) out += DetailText(error, i);
      placed = true;
      ++at;
      continue;
    }
    out += text[at];
  }
  text = out;
  // The first detail is appended only when the text has no place for it and the row allows
  // appending. BadData with "x" gives "Invalid GIF data: x". The general UnknownExtension row
  // never appends.
  if (!placed && row.appendsDetail && count > 0 && !error.details()[0].empty())
    text += QStringLiteral(": ") + DetailText(error, 0);
  return text;
}

QString ErrorText(const std::exception& error, Wording wording) {
  if (const auto* codec = dynamic_cast<const CodecError*>(&error))
    return CodecText(*codec, wording.shell ? Language::English : WindowLanguageOf(*codec, wording.language));
  if (const auto* file = dynamic_cast<const FileError*>(&error)) return file->text(wording.language);
  // Any other exception shows its what() text, read as UTF-8.
  return QString::fromUtf8(error.what());
}

QString ErrorTextNaming(const std::exception& error, const QString& path, Wording wording) {
  const QString text = ErrorText(error, wording);
  // An empty text still gives the user a sentence that names the file.
  if (text.isEmpty()) return QStringLiteral("Cannot load %1").arg(path);
  // File-code texts already quote the path and pass unchanged; others become "path: text".
  return text.contains(path) ? text : QStringLiteral("%1: %2").arg(path, text);
}

} // namespace framora
