#include "codec/Error.h"

namespace framora {

namespace {

struct Texts {
  const char* english;
  const char* german;  // nullptr: the code is raised only by readers that speak English
};

Texts TextsOf(ErrorCode code) {
  using E = ErrorCode;
  switch (code) {
  case E::EmptyImage: return {"Cannot save an empty GIF", "Leeres GIF kann nicht gespeichert werden"};
  case E::ColorNotInMap: return {"Color not in color map", "Farbe nicht in der Farbtabelle"};
  case E::ColorMapOverflow: return {"Color map overflow", "Farbtabellen\u00fcberlauf"};
  case E::BadImageSize: return {"Invalid image size", "Ung\u00fcltige Bildgr\u00f6\u00dfe"};
  case E::BadPixelCoordinates: return {"Invalid pixel coordinates", "Ung\u00fcltige Pixel-Koordinaten"};
  case E::ImageEmpty: return {"Image is empty", "Bild ist leer"};
  case E::UnsupportedObject:
    return {"Object type not supported for operation", "Objekttyp f\u00fcr Operation nicht unterst\u00fctzt"};
  case E::BadColorIndex: return {"Invalid color index", "Ung\u00fcltiger Farbindex"};
  case E::ColorIndexExtended:
    return {"Invalid color index - color map extended", "Ung\u00fcltiger Farbindex - Farbzuordnung erweitert"};
  case E::MultipleGraphicControl:
    return {"Frame contains more than one graphic control extension",
            "Frame enth\u00e4lt mehrere Bl\u00f6cke mit grafischen Steuerelementerweiterungen"};
  case E::ImageExceedsScreen: return {"Image exceeds Logical Screen size", "Bild \u00fcberschreitet logische Bildschirmgr\u00f6\u00dfe"};
  case E::BadBitmap: return {"Invalid bitmap", "Bitmap ist ung\u00fcltig"};
  case E::FrameTooLarge:
    return {"Image too large: %1 x %2 pixels, at most %3 pixels", "Bild ist zu gro\u00df: %1 x %2 Pixel, h\u00f6chstens %3 Pixel"};
  case E::FramesTooLarge:
    return {"Image too large: all frames together %1 pixels, at most %2 pixels",
            "Bild ist zu gro\u00df: alle Einzelbilder zusammen %1 Pixel, h\u00f6chstens %2 Pixel"};
  case E::WriteFailed: return {"Write error while saving the GIF", "Schreibfehler beim Speichern des GIF"};
  case E::BadSignature: return {"Invalid GIF signature", "Ung\u00fcltige GIF-Signatur"};
  case E::PrematureEnd: return {"Premature end of data", "Vorzeitiges Datenende"};
  case E::UnknownExtension: return {"Unknown extension type", "Unbekannter Erweiterungstyp"};
  case E::BadData: return {"Invalid GIF data", "Ung\u00fcltige GIF-Daten"};
  case E::AppBlockSize:
    return {"Unsupported Application Extension block size", "Nicht unterst\u00fctzte Blockgr\u00f6\u00dfe f\u00fcr Anwendungserweiterung"};
  case E::UnknownBlockType: return {"Unknown GIF block type", "Unbekannter GIF-Blocktyp"};
  case E::BadTrailer: return {"Invalid image trailer", "Ung\u00fcltiger Bild-Trailer"};
  case E::NoColorTable: return {"No global or local color table defined", "Keine globale oder lokale Farbtabelle definiert"};
  case E::TooLarge: return {"Image too large", "Bild ist zu gro\u00df"};
  case E::UnknownVersion: return {"Unknown GIF version", nullptr};
  case E::UnrecognizedExtension: return {"Unrecognized extension block: %1", nullptr};
  case E::StreamRead: return {"Stream read error", nullptr};
  case E::FrameTooLargeToDecode: return {"Frame too large to decode", nullptr};
  case E::UnknownFileExtension: return {"Unknown picture file extension (.%1)", "Unbekannte Bilddateierweiterung (.%1)"};
  case E::UnrecognizedFormat: return {"Unrecognized picture format", nullptr};
  case E::NoMetafileDecoder: return {"Cannot load the Windows metafile picture%1: no metafile decoder is available", nullptr};
  case E::InvalidPng: return {"Invalid PNG file", nullptr};
  case E::InvalidJpeg: return {"Invalid JPEG file", nullptr};
  case E::InvalidTiff: return {"Invalid TIFF file", nullptr};
  case E::InvalidIcon: return {"Invalid icon file", nullptr};
  case E::InvalidAnimatedCursor: return {"Invalid animated cursor file", nullptr};
  case E::InvalidPictureSize: return {"Invalid picture size", nullptr};
  case E::OutOfMemory: return {"Out of memory", nullptr};
  case E::DataTooLarge: return {"Data larger than %1 bytes", "Daten gr\u00f6\u00dfer als %1 Bytes"};
  case E::BmpTooLargeToWrite: return {"Bitmap too large for a BMP file", "Bitmap ist zu gro\u00df f\u00fcr eine BMP-Datei"};
  case E::FileOpen: return {"Cannot open file \"%1\".%2", "Datei \"%1\" kann nicht ge\u00f6ffnet werden.%2"};
  case E::FileRead: return {"Cannot read file \"%1\".%2", "Datei \"%1\" kann nicht gelesen werden.%2"};
  case E::FileCreate: return {"Cannot create file \"%1\".%2", "Datei \"%1\" kann nicht erstellt werden.%2"};
  case E::FileWrite: return {"Cannot write file \"%1\".%2", "Datei \"%1\" kann nicht geschrieben werden.%2"};
  case E::NotRegularFile: return {"\"%1\" is not a regular file.%2", "\"%1\" ist keine regul\u00e4re Datei.%2"};
  case E::FileTooLarge: return {"The file \"%1\" is too large.%2", "Die Datei \"%1\" ist zu gro\u00df.%2"};
  case E::InvalidArgument: return {"Invalid argument", "Ung\u00fcltiges Argument"};
  case E::EncoderMissing:
    return {"Cannot write %1 files: this FFmpeg has no \"%2\"; install the Debian package %3",
            "%1-Dateien k\u00f6nnen nicht geschrieben werden: diesem FFmpeg fehlt \"%2\"; installieren Sie das Debian-Paket %3"};
  case E::EncoderFailed:
    return {"FFmpeg could not write the %1 file: %2", "FFmpeg konnte die %1-Datei nicht schreiben: %2"};
  }
  return {"Unknown error", "Unbekannter Fehler"};
}

} // namespace

const char* to_string(ErrorCode code) { return TextsOf(code).english; }

std::string MessageText(ErrorCode code, const std::vector<Detail>& details, Language language) {
  const Texts texts = TextsOf(code);
  const bool german = language == Language::German && texts.german;
  std::string text = german ? texts.german : texts.english;
  const auto detail = [&](std::size_t i) -> const std::string& {
    return german ? details[i].german : details[i].english;
  };
  bool placed = false;
  for (std::size_t i = details.size(); i-- > 0;) {  // from the last, so that %1 does not match %10
    const std::string mark = '%' + std::to_string(i + 1);
    for (std::size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + detail(i).size())) {
      text.replace(at, mark.size(), detail(i));
      placed = true;
    }
  }
  if (!placed && !details.empty() && !detail(0).empty()) text += ": " + detail(0);
  return text;
}

} // namespace framora
