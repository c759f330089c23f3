/*
 * Checks how ErrorText and ErrorTextNaming turn errors into the text shown in the window and in
 * the shell. A CodecError gets its origin after it is built, and for codec errors the origin, not
 * the interface language, decides the language and wording in the window. Errors about files and
 * encoders follow the interface language instead, and other exceptions pass their own text through
 * unchanged.
 */
#include "messages/Messages.h"

#include "platform/TextFile.h"

#include <gtest/gtest.h>

namespace framora {
namespace {

// Builds a CodecError from a code and optional detail strings that fill the message, then tags it
// with the part of the codec that reported it.
CodecError From(ErrorOrigin origin, ErrorCode code, std::vector<std::string> details = {}) {
  CodecError e(code, std::move(details));
  e.setOrigin(origin);
  return e;
}

// The window shows what each part of the codec reports in that part's words and language,
// whatever the interface language; framora-cli shows the English form.
TEST(Messages, EachReaderSpeaksItsOwnLanguageInTheWindow) {
  using E = ErrorCode;
  using O = ErrorOrigin;
  struct Case {
    CodecError error;
    const char* window;  // the same in both interface languages
    const char* shell;
  };
  // Model errors read in German in the window whatever the interface language. Details fill
  // placeholders only where the text has them: FrameTooLarge shows 100, 90 and 4096, while
  // UnknownExtension drops "2a" for the model but shows it for the preview reader.
  const Case cases[] = {
      // The GIF model reader and the model, German.
      {From(O::Model, E::BadSignature), "Ungültige GIF-Signatur", "Invalid GIF signature"},
      {From(O::Model, E::PrematureEnd), "Vorzeitiges Datenende", "Premature end of data"},
      {From(O::Model, E::UnknownExtension, {"2a"}), "Unbekannter Erweiterungstyp", "Unknown extension type"},
      {From(O::Model, E::BadData), "Ungültige GIF-Daten", "Invalid GIF data"},
      {From(O::Model, E::AppBlockSize), "Nicht unterstützte Blockgröße für Anwendungserweiterung",
       "Unsupported Application Extension block size"},
      {From(O::Model, E::UnknownBlockType), "Unbekannter GIF-Blocktyp", "Unknown GIF block type"},
      {From(O::Model, E::BadTrailer), "Ungültiger Bild-Trailer", "Invalid image trailer"},
      {From(O::Model, E::BadImageSize), "Ungültige Bildgröße", "Invalid image size"},
      {From(O::Model, E::ImageExceedsScreen), "Bild überschreitet logische Bildschirmgröße", "Image exceeds Logical Screen size"},
      {From(O::Model, E::NoColorTable), "Keine globale oder lokale Farbtabelle definiert", "No global or local color table defined"},
      {From(O::Model, E::BadPixelCoordinates), "Ungültige Pixel-Koordinaten", "Invalid pixel coordinates"},
      {From(O::Model, E::ImageEmpty), "Bild ist leer", "Image is empty"},
      {From(O::Model, E::BadColorIndex), "Ungültiger Farbindex", "Invalid color index"},
      {From(O::Model, E::ColorIndexExtended), "Ungültiger Farbindex - Farbzuordnung erweitert",
       "Invalid color index - color map extended"},
      {From(O::Model, E::BadBitmap), "Bitmap ist ungültig", "Invalid bitmap"},
      {From(O::Model, E::FrameTooLarge, {"100", "90", "4096"}), "Bild ist zu groß: 100 x 90 Pixel, höchstens 4096 Pixel",
       "Image too large: 100 x 90 pixels, at most 4096 pixels"},
      {From(O::Model, E::InvalidArgument, {"frame index"}), "Ungültiges Argument: frame index", "Invalid argument: frame index"},
      // The preview reader: English, its own words for two problems, and the platform's stream error.
      {From(O::Preview, E::UnknownVersion), "Unknown GIF version", "Unknown GIF version"},
      {From(O::Preview, E::UnknownExtension, {"2a"}), "Unrecognized extension block: 2a", "Unrecognized extension block: 2a"},
      {From(O::Preview, E::PrematureEnd), "Stream-Lesefehler", "Stream read error"},
      // The picture loader: English, but its registry's German for an unknown extension.
      {From(O::PictureLoader, E::UnknownFileExtension, {"xyz"}), "Unbekannte Bilddateierweiterung (.xyz)",
       "Unknown picture file extension (.xyz)"},
      {From(O::PictureLoader, E::BadSignature), "Invalid GIF signature", "Invalid GIF signature"},
      {From(O::PictureLoader, E::UnknownBlockType), "Unknown GIF block type", "Unknown GIF block type"},
      {From(O::PictureLoader, E::BadData), "Invalid GIF data", "Invalid GIF data"},
      {From(O::PictureLoader, E::PrematureEnd), "Premature end of data", "Premature end of data"},
      {From(O::PictureLoader, E::UnknownExtension, {"2a"}), "Unknown extension type", "Unknown extension type"},
      {From(O::PictureLoader, E::BadBitmap, {"no BMP signature"}), "Invalid bitmap: no BMP signature",
       "Invalid bitmap: no BMP signature"},
      {From(O::PictureLoader, E::NoMetafileDecoder, {"wmf"}),
       "Cannot load the Windows metafile picture (.wmf): no metafile decoder is available",
       "Cannot load the Windows metafile picture (.wmf): no metafile decoder is available"},
      {From(O::PictureLoader, E::DamagedFile, {"WebP"}), "Unrecognized picture format: damaged WebP file",
       "Unrecognized picture format: damaged WebP file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(to_string(c.error.code()));
    // The window text must be the same for both interface languages, and the shell form is the
    // English text.
    for (const Language language : {Language::English, Language::German})
      EXPECT_EQ(ErrorText(c.error, language), QString::fromUtf8(c.window));
    EXPECT_EQ(ErrorText(c.error, Wording::Shell()), QString::fromUtf8(c.shell));
  }
}

// Files and encoders are the program's own sentences: in the interface language, naming the
// file once, with the system's reason when there is one.
TEST(Messages, FilesAndEncodersFollowTheInterfaceLanguage) {
  // The "%2" in the path appears unchanged in the text, and the system's reason follows the
  // sentence after ". ".
  const CodecFileError open(ErrorCode::FileOpen, "/a/b %2.gif", "No such file or directory");
  EXPECT_EQ(ErrorText(open, Language::English), "Cannot open file \"/a/b %2.gif\". No such file or directory");
  EXPECT_EQ(ErrorText(open, Language::German),
            QString::fromUtf8("Datei \"/a/b %2.gif\" kann nicht geöffnet werden. No such file or directory"));
  // Naming the same file that the error already holds gives the same text, so the file is not
  // named twice.
  EXPECT_EQ(ErrorTextNaming(open, "/a/b %2.gif", Language::English), ErrorText(open, Language::English));
  // With an empty reason, the sentence ends at the period with nothing after it.
  const CodecFileError refused(ErrorCode::NotRegularFile, "/dev/zero", "");
  EXPECT_EQ(ErrorText(refused, Language::German), QString::fromUtf8("\"/dev/zero\" ist keine reguläre Datei."));
  const CodecError missing(ErrorCode::EncoderMissing, {"WEBP", "libwebp_anim", "libavcodec-extra59"});
  EXPECT_EQ(ErrorText(missing, Wording::Shell()),
            "Cannot write WEBP files: this FFmpeg has no \"libwebp_anim\"; install the Debian package libavcodec-extra59");
  EXPECT_TRUE(ErrorText(missing, Language::German).startsWith(QStringLiteral("WEBP-Dateien k")));

  const CodecError picture = [] {
    CodecError e(ErrorCode::InvalidPng, {"CRC error"});
    e.setOrigin(ErrorOrigin::PictureLoader);
    return e;
  }();
  // A picture loader error gets the given path and ": " in front of its own English text, even
  // under German.
  EXPECT_EQ(ErrorTextNaming(picture, "/x.png", Language::German), "/x.png: Invalid PNG file: CRC error");
  // A FileError carries both language forms and the German one is picked; a plain
  // std::runtime_error shows its what() text as it is.
  EXPECT_EQ(ErrorText(FileError("english", "deutsch"), Language::German), "deutsch");
  EXPECT_EQ(ErrorText(std::runtime_error("plain"), Language::German), "plain");
}

} // namespace
} // namespace framora
