/*
 * Reads and writes the program's small text files as lists of lines. On reading, decode chooses
 * the encoding from a byte-order mark, or else tries UTF-8 and falls back to Windows-1252;
 * splitLines then breaks the text into lines. load keeps the chosen encoding in encoding_, and
 * save passes it to encode and writeFileReplacing, so a file is written back the way it was read.
 * Failures throw FileError with English and German texts.
 */
#include "platform/TextFile.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStringDecoder>
#include <QStringEncoder>

namespace framora {

namespace {

// 0x80..0x9F of Windows-1252; the five unassigned bytes keep their C1 code points.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

// An array shorter than the mark never matches, so a one-byte file cannot be taken for a two-byte
// mark.
bool startsWith(const QByteArray& b, std::initializer_list<unsigned char> mark) {
  if (b.size() < qsizetype(mark.size())) return false;
  qsizetype i = 0;
  for (unsigned char c : mark)
    if (static_cast<unsigned char>(b[i++]) != c) return false;
  return true;
}

QString decodeWith(QStringConverter::Encoding enc, const QByteArray& bytes, bool* ok = nullptr) {
  // ConvertInitialBom keeps a mark at the start of the given bytes as a character instead of
  // dropping it; decode has already cut off any mark it recognised.
  QStringDecoder decoder(enc, QStringConverter::Flag::Stateless | QStringConverter::Flag::ConvertInitialBom);
  QString text = decoder.decode(bytes);
  // hasError is how decode learns that the bytes are not valid UTF-8.
  if (ok) *ok = !decoder.hasError();
  return text;
}

} // namespace

QString decodeWindows1252(const QByteArray& bytes) {
  QString out;
  out.reserve(bytes.size());
  for (char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    // Bytes below 0x80 and from 0xA0 up keep their own code point; only 0x80..0x9F are looked up,
    // at c - 0x80.
    out.append(c >= 0x80 && c <= 0x9F ? QChar(kCp1252High[c - 0x80]) : QChar(c));
  }
  return out;
}

QString TextBuffer::decode(const QByteArray& bytes, TextEncoding* encoding) {
  TextEncoding enc = TextEncoding::Plain;
  QString text;
  // The UTF-8 mark is tested first. Bytes with no mark are read as UTF-8 or Windows-1252, never as
  // UTF-16.
  if (startsWith(bytes, {0xEF, 0xBB, 0xBF})) {
    enc = TextEncoding::Utf8Bom;
    text = decodeWith(QStringConverter::Utf8, bytes.mid(3));
  } else if (startsWith(bytes, {0xFF, 0xFE})) {
    enc = TextEncoding::Utf16LeBom;
    text = decodeWith(QStringConverter::Utf16LE, bytes.mid(2));
  } else if (startsWith(bytes, {0xFE, 0xFF})) {
    enc = TextEncoding::Utf16BeBom;
    text = decodeWith(QStringConverter::Utf16BE, bytes.mid(2));
  } else {
    bool ok = false;
    // Pure ASCII is valid UTF-8 and takes this path. The Windows-1252 fallback also leaves the
    // encoding Plain, so such a file is saved back as UTF-8.
    text = decodeWith(QStringConverter::Utf8, bytes, &ok);
    if (!ok) text = decodeWindows1252(bytes);
  }
  if (encoding) *encoding = enc;
  return text;
}

QByteArray TextBuffer::encode(const QString& text, TextEncoding encoding) {
  switch (encoding) {
  case TextEncoding::Plain:
    return text.toUtf8();
  case TextEncoding::Utf8Bom:
    return QByteArray("\xEF\xBB\xBF", 3) + text.toUtf8();
  case TextEncoding::Utf16LeBom: {
    QStringEncoder e(QStringConverter::Utf16LE, QStringConverter::Flag::Stateless);
    // The encoder is made without WriteBom, so the mark is written once, by hand.
    return QByteArray("\xFF\xFE", 2) + QByteArray(e.encode(text));
  }
  case TextEncoding::Utf16BeBom: {
    QStringEncoder e(QStringConverter::Utf16BE, QStringConverter::Flag::Stateless);
    return QByteArray("\xFE\xFF", 2) + QByteArray(e.encode(text));
  }
  }
  // Reached only for a value outside the enum.
  return text.toUtf8();
}

QStringList TextBuffer::splitLines(const QString& text) {
  QStringList out;
  qsizetype start = 0;
  const qsizetype n = text.size();
  qsizetype i = 0;
  while (i < n) {
    const QChar c = text.at(i);
    if (c == u'\r' || c == u'\n') {
      out.append(text.mid(start, i - start));
      // CR LF counts as one break. E.g. "a\r\nb" gives [a, b], "a\n\nb" gives [a, "", b], "a\n"
      // gives [a], and "" gives no lines.
      if (c == u'\r' && i + 1 < n && text.at(i + 1) == u'\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  // A last line with no break after it is kept.
  if (start < n) out.append(text.mid(start));
  return out;
}

QString TextBuffer::text() const {
  QString out;
  for (const QString& l : lines) {
    out += l;
    // The last line also gets CR LF; splitLines starts no line after a final break, so
    // splitLines(text()) gives the lines back.
    out += QStringLiteral("\r\n");
  }
  return out;
}

void TextBuffer::load(const QString& path) {
  const QFileInfo info(path);
  // A missing file passes this check and then fails at open, with the system's message.
  if (info.exists() && !info.isFile())
    throw FileError(QStringLiteral("Cannot read \"%1\": it is not a regular file.").arg(path),
                    QStringLiteral("\"%1\" kann nicht gelesen werden: keine regul\u00e4re Datei.").arg(path));
  if (info.size() > MaxFileBytes)
    throw FileError(QStringLiteral("Cannot read \"%1\": it has %2 bytes, more than the %3 a text file of the program may have.")
                        .arg(path).arg(info.size()).arg(MaxFileBytes),
                    QStringLiteral("\"%1\" kann nicht gelesen werden: %2 Bytes, mehr als die %3, die eine Textdatei des Programms haben darf.")
                        .arg(path).arg(info.size()).arg(MaxFileBytes));
  QFile f(path);
  if (!f.open(QIODevice::ReadOnly))
    throw FileError(QStringLiteral("Cannot open file \"%1\". %2").arg(path, f.errorString()),
                    QStringLiteral("Datei \"%1\" kann nicht ge\u00f6ffnet werden. %2").arg(path, f.errorString()));
  // The size was checked by name; what is opened may have grown since.
  const QByteArray bytes = f.read(MaxFileBytes + 1);
  // One byte more than the limit was read, so a file that grew after the size check is still
  // caught.
  if (bytes.size() > MaxFileBytes)
    throw FileError(QStringLiteral("Cannot read \"%1\": it is larger than the %2 bytes a text file of the program may have.")
                        .arg(path).arg(MaxFileBytes),
                    QStringLiteral("\"%1\" kann nicht gelesen werden: gr\u00f6\u00dfer als die %2 Bytes, die eine Textdatei des Programms haben darf.")
                        .arg(path).arg(MaxFileBytes));
  if (f.error() != QFileDevice::NoError)
    throw FileError(QStringLiteral("Cannot read file \"%1\". %2").arg(path, f.errorString()),
                    QStringLiteral("Datei \"%1\" kann nicht gelesen werden. %2").arg(path, f.errorString()));
  // lines and encoding_ change only here, after every check has passed; a throw leaves the buffer
  // as it was.
  lines = splitLines(decode(bytes, &encoding_));
}

// Uses the encoding of the last load, or the one set by setEncoding.
void TextBuffer::save(const QString& path) const { writeFileReplacing(path, encode(text(), encoding_)); }

void writeFileReplacing(const QString& path, const QByteArray& bytes) {
  if (path.isEmpty())
    throw FileError(QStringLiteral("Cannot create file \"\". No file name given."),
                    QStringLiteral("Datei \"\" kann nicht erstellt werden. Kein Dateiname angegeben."));
  // QSaveFile writes to a temporary file, and commit renames it over path; a QSaveFile destroyed
  // without commit discards the temporary file and leaves the old one.
  QSaveFile f(path);
  if (!f.open(QIODevice::WriteOnly))
    throw FileError(QStringLiteral("Cannot create file \"%1\". %2").arg(path, f.errorString()),
                    QStringLiteral("Datei \"%1\" kann nicht erstellt werden. %2").arg(path, f.errorString()));
  // A short write is treated as a failure, just like a failed commit.
  if (f.write(bytes) != bytes.size() || !f.commit())
    throw FileError(QStringLiteral("Cannot write file \"%1\". %2").arg(path, f.errorString()),
                    QStringLiteral("Datei \"%1\" kann nicht geschrieben werden. %2").arg(path, f.errorString()));
}

} // namespace framora
