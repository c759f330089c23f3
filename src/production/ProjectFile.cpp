/*
 * Turns a Project into indented JSON and back, and saves or loads it as a file. Writing maps the
 * rows, options, encoder settings and edits to nested objects, with colours as six hex digits and
 * enums as fixed names. Reading goes through a Reader that records only the first field of the
 * wrong type in one shared error string. Missing fields keep the defaults of a fresh Project. The
 * caller's Project is replaced only when no error was recorded and the edits pass EditsError.
 */
#include "production/ProjectFile.h"

#include "codec/BestGifEncoding.h"
#include "production/FrameEncoder.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>

#include <cmath>

namespace framora {

namespace {

// Upper-case, two zero-padded hex digits per channel: Rgb{255, 8, 0} gives "FF0800".
QString colourText(Rgb c) { return QStringLiteral("%1%2%3").arg(c.r, 2, 16, QChar(u'0')).arg(c.g, 2, 16, QChar(u'0')).arg(c.b, 2, 16, QChar(u'0')).toUpper(); }

// Reads RRGGBB from exactly six hex digits; a non-string value turns into empty text and fails the
// length test.
bool colourFrom(const QJsonValue& v, Rgb& c) {
  const QString t = v.toString();
  bool ok = false;
  const uint rgb = t.toUInt(&ok, 16);
  if (t.size() != 6 || !ok) return false;
  c = Rgb{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
  return true;
}

// The position of each name is its enum value: editsJson indexes these arrays by int(enum) and
// enumFrom casts the position back, so the order must match the enums.
const char* const kFlips[] = {"none", "h", "v"};
const char* const kPositions[] = {"top", "bottom", "custom"};

// Searches the names in order; with no match, `out` keeps its value and false is returned.
template <typename Enum, std::size_t N>
bool enumFrom(const QJsonValue& v, const char* const (&names)[N], Enum& out) {
  for (std::size_t i = 0; i < N; ++i)
    if (v.toString() == QLatin1String(names[i])) {
      out = Enum(i);
      return true;
    }
  return false;
}

// readEdits reads back exactly these keys, so renaming a key here needs the same change there.
QJsonObject editsJson(const Edits& e) {
  const Caption& c = e.caption;
  return {{"trimFirst", e.trimFirst},
          {"trimLast", e.trimLast},
          {"dedupeThreshold", e.dedupeThreshold},
          {"maxFps", e.maxFps},
          {"reverse", e.reverse},
          {"yoyo", e.yoyo},
          {"speed", e.speed},
          {"crop", QJsonObject{{"x", e.crop.x}, {"y", e.crop.y}, {"width", e.crop.width}, {"height", e.crop.height}}},
          {"rotate", e.rotate},
          {"flip", kFlips[int(e.flip)]},
          {"resize", QJsonObject{{"width", e.resize.width},
                                 {"height", e.resize.height},
                                 {"percent", e.resize.percent},
                                 {"resampler", ResamplerName(e.resize.resampler)}}},
          {"caption", QJsonObject{{"text", c.text},
                                  {"font", c.font},
                                  {"size", c.size},
                                  {"colour", colourText(c.colour)},
                                  {"outlineWidth", c.outlineWidth},
                                  {"outlineColour", colourText(c.outlineColour)},
                                  {"position", kPositions[int(c.position)]},
                                  {"x", c.x},
                                  {"y", c.y},
                                  {"firstFrame", c.firstFrame},
                                  {"lastFrame", c.lastFrame}}}};
}

// Reads what a JSON object holds into fields, naming the first one of the wrong type; a field
// that is missing keeps its default.
class Reader {
public:
  // Every read checks the shared error string first, so after the first bad field the remaining
  // reads are skipped.
  explicit Reader(QString& error) : error_(error) {}
  // Takes only a number that equals its own toInt() value, so 3.5 is rejected; `out` is assigned
  // inside the test even when it then fails, and a failed read discards the whole Project.
  void integer(const QJsonObject& o, const char* key, int& out) {
    take(o, key, [&](const QJsonValue& v) { return v.isDouble() && v.toDouble() == double(out = v.toInt()); });
  }
  void real(const QJsonObject& o, const char* key, double& out) {
    take(o, key, [&](const QJsonValue& v) { return v.isDouble() && ((out = v.toDouble()), true); });
  }
  void boolean(const QJsonObject& o, const char* key, bool& out) {
    take(o, key, [&](const QJsonValue& v) { return v.isBool() && ((out = v.toBool()), true); });
  }
  void text(const QJsonObject& o, const char* key, QString& out) {
    take(o, key, [&](const QJsonValue& v) { return v.isString() && ((out = v.toString()), true); });
  }
  void colour(const QJsonObject& o, const char* key, Rgb& out) {
    take(o, key, [&](const QJsonValue& v) { return colourFrom(v, out); });
  }
  template <typename Enum, std::size_t N>
  void choice(const QJsonObject& o, const char* key, const char* const (&names)[N], Enum& out) {
    take(o, key, [&](const QJsonValue& v) { return enumFrom(v, names, out); });
  }
  // A missing or non-object key gives an empty object, so the reads of its fields that follow find
  // nothing and keep their defaults.
  QJsonObject object(const QJsonObject& o, const char* key) {
    QJsonObject out;
    take(o, key, [&](const QJsonValue& v) { return v.isObject() && ((out = v.toObject()), true); });
    return out;
  }
  // Only the first wrong field is named; later calls leave the message as it is.
  void wrong(const char* key) {
    if (error_.isEmpty()) error_ = QStringLiteral("The project's field \"%1\" has a wrong value.").arg(QLatin1String(key));
  }

private:
  template <typename Take>
  void take(const QJsonObject& o, const char* key, Take&& read) {
    // A missing key is not an error; a present key is read only while no error is recorded.
    const QJsonValue v = o.value(QLatin1String(key));
    if (!v.isUndefined() && error_.isEmpty() && !read(v)) wrong(key);
  }
  QString& error_;
};

void readEdits(Reader& r, const QJsonObject& o, Edits& e) {
  r.integer(o, "trimFirst", e.trimFirst);
  r.integer(o, "trimLast", e.trimLast);
  r.integer(o, "dedupeThreshold", e.dedupeThreshold);
  r.integer(o, "maxFps", e.maxFps);
  r.boolean(o, "reverse", e.reverse);
  r.boolean(o, "yoyo", e.yoyo);
  r.real(o, "speed", e.speed);
  const QJsonObject crop = r.object(o, "crop");
  r.integer(crop, "x", e.crop.x);
  r.integer(crop, "y", e.crop.y);
  r.integer(crop, "width", e.crop.width);
  r.integer(crop, "height", e.crop.height);
  r.integer(o, "rotate", e.rotate);
  r.choice(o, "flip", kFlips, e.flip);
  const QJsonObject resize = r.object(o, "resize");
  r.integer(resize, "width", e.resize.width);
  r.integer(resize, "height", e.resize.height);
  r.integer(resize, "percent", e.resize.percent);
  // The resampler is checked by hand against ResamplerFromName rather than a names array; wrong()
  // still keeps whichever message came first.
  if (const QJsonValue v = resize.value(QLatin1String("resampler")); !v.isUndefined())
    if (!ResamplerFromName(v.toString(), e.resize.resampler)) r.wrong("resampler");
  const QJsonObject c = r.object(o, "caption");
  r.text(c, "text", e.caption.text);
  r.text(c, "font", e.caption.font);
  r.integer(c, "size", e.caption.size);
  r.colour(c, "colour", e.caption.colour);
  r.integer(c, "outlineWidth", e.caption.outlineWidth);
  r.colour(c, "outlineColour", e.caption.outlineColour);
  r.choice(c, "position", kPositions, e.caption.position);
  r.integer(c, "x", e.caption.x);
  r.integer(c, "y", e.caption.y);
  r.integer(c, "firstFrame", e.caption.firstFrame);
  r.integer(c, "lastFrame", e.caption.lastFrame);
}

QString formatOf(const QString& outputName) { return QFileInfo(outputName).suffix().toLower(); }

} // namespace

// outputName is compared by extension only, as the file stores just the format; bestGif options
// match when both are absent or all four settings agree.
bool Project::operator==(const Project& o) const {
  const BuildInputs &a = inputs, &b = o.inputs;
  const auto sameBest = [](const std::optional<BestGifOptions>& x, const std::optional<BestGifOptions>& y) {
    return x.has_value() == y.has_value() &&
           (!x || (x->palette == y->palette && x->shrink == y->shrink && x->quality == y->quality &&
                   x->maxBytes == y->maxBytes));
  };
  return rows == o.rows && a.EditPfad == b.EditPfad && a.EditWidth == b.EditWidth && a.EditHeight == b.EditHeight &&
         a.loop == b.loop && a.loopCount == b.loopCount && a.transparent == b.transparent &&
         a.optimize == b.optimize && a.transparentColour == b.transparentColour &&
         formatOf(a.outputName) == formatOf(b.outputName) && sameBest(a.bestGif, b.bestGif) &&
         a.quality == b.quality && a.lossless == b.lossless && a.edits == b.edits;
}

// Rows keep delay and disposal as the texts the frame list holds.
QByteArray ProjectJson(const Project& p) {
  const BuildInputs& in = p.inputs;
  QJsonArray rows;
  for (const FrameRow& r : p.rows)
    rows.append(QJsonObject{{"file", r.fileName}, {"delay", r.delay}, {"disposal", r.disposal}});
  // The extra writer settings go in only with bestGif set; on reading, writer "best" is what
  // brings them back.
  QJsonObject encoder{{"format", formatOf(in.outputName)},
                      {"writer", in.bestGif ? "best" : "classic"},
                      {"quality", in.quality},
                      {"lossless", in.lossless}};
  if (in.bestGif) {
    encoder.insert(QStringLiteral("palette"), in.bestGif->palette == PaletteKind::Best ? "best" : "octree");
    encoder.insert(QStringLiteral("shrink"), in.bestGif->shrink);
    encoder.insert(QStringLiteral("bestQuality"), in.bestGif->quality);
    // JSON numbers are doubles, so the reader refuses any maxBytes beyond 2^53.
    encoder.insert(QStringLiteral("maxBytes"), static_cast<double>(in.bestGif->maxBytes));  // exact below 2^53
  }
  const QJsonObject root{{"version", kProjectVersion},
                         {"folder", in.EditPfad},
                         {"width", in.EditWidth},
                         {"height", in.EditHeight},
                         {"rows", rows},
                         {"options", QJsonObject{{"loop", in.loop},
                                                 {"loopCount", in.loopCount},
                                                 {"transparent", in.transparent},
                                                 {"transparentColour", colourText(in.transparentColour)},
                                                 {"optimize", in.optimize}}},
                         {"encoder", encoder},
                         {"edits", editsJson(in.edits)}};
  // QJsonObject keeps its keys sorted, so the bytes do not depend on insertion order.
  return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

QString ReadProjectJson(const QByteArray& json, Project& p) {
  QJsonParseError parse;
  const QJsonDocument doc = QJsonDocument::fromJson(json, &parse);
  // A parse failure, or JSON whose top level is not an object, is reported with Qt's error text
  // and byte offset.
  if (doc.isNull() || !doc.isObject())
    return QStringLiteral("This is no project file (JSON: %1 at byte %2).").arg(parse.errorString()).arg(parse.offset);
  const QJsonObject root = doc.object();
  const QJsonValue version = root.value(QLatin1String("version"));
  if (!version.isDouble()) return QStringLiteral("This is no project file: it has no \"version\".");
  // Version 0, negative versions and versions newer than kProjectVersion are refused before any
  // field is read.
  if (version.toInt() < 1 || version.toInt() > kProjectVersion)
    return QStringLiteral("The project's version %1 is not one this program reads (up to %2).").arg(version.toDouble()).arg(kProjectVersion);
  // Reads into a fresh Project so that `p` is untouched unless every check passes.
  Project out;
  QString error;
  Reader r(error);
  BuildInputs& in = out.inputs;
  r.text(root, "folder", in.EditPfad);
  r.text(root, "width", in.EditWidth);
  r.text(root, "height", in.EditHeight);
  const QJsonValue rows = root.value(QLatin1String("rows"));
  // Unlike the other fields, rows must be present: a missing key is not an array and is reported.
  if (!rows.isArray()) r.wrong("rows");
  for (const QJsonValue& v : rows.toArray()) {
    // A non-object entry is reported; its row is still appended, but the result is discarded
    // because the error is set.
    if (!v.isObject()) r.wrong("rows");
    FrameRow row;
    r.text(v.toObject(), "file", row.fileName);
    r.text(v.toObject(), "delay", row.delay);
    r.text(v.toObject(), "disposal", row.disposal);
    out.rows.append(row);
  }
  const QJsonObject options = r.object(root, "options");
  r.boolean(options, "loop", in.loop);
  r.integer(options, "loopCount", in.loopCount);
  r.boolean(options, "transparent", in.transparent);
  r.colour(options, "transparentColour", in.transparentColour);
  r.boolean(options, "optimize", in.optimize);
  const QJsonObject encoder = r.object(root, "encoder");
  // Defaults when the encoder object or these keys are absent: GIF output, the classic writer, the
  // Best palette.
  QString format = QStringLiteral("gif"), writer = QStringLiteral("classic"), palette = QStringLiteral("best");
  r.text(encoder, "format", format);
  // The format is checked by asking OutputFormatFor about a name with that extension; an empty
  // format is taken as gif.
  if (!format.isEmpty() && !OutputFormatFor(QStringLiteral("x.") + format)) r.wrong("format");
  // Only the extension of outputName matters, since operator== and ProjectJson look at its suffix
  // alone.
  in.outputName = QStringLiteral("animation.") + (format.isEmpty() ? QStringLiteral("gif") : format);
  r.text(encoder, "writer", writer);
  if (writer == QLatin1String("best")) {
    BestGifOptions best;
    r.text(encoder, "palette", palette);
    if (palette != QLatin1String("best") && palette != QLatin1String("octree")) r.wrong("palette");
    best.palette = palette == QLatin1String("octree") ? PaletteKind::Octree : PaletteKind::Best;
    r.boolean(encoder, "shrink", best.shrink);
    r.integer(encoder, "bestQuality", best.quality);
    if (best.quality < 0 || best.quality > kLosslessQuality) r.wrong("bestQuality");
    double maxBytes = 0;
    r.real(encoder, "maxBytes", maxBytes);
    // maxBytes must be a whole number from 0 to 2^53, the range a double holds exactly; 1.5 or -1
    // is named as wrong and keeps the default.
    if (maxBytes < 0 || maxBytes > 9007199254740992.0 || maxBytes != std::floor(maxBytes)) r.wrong("maxBytes");
    else best.maxBytes = static_cast<std::uint64_t>(maxBytes);
    in.bestGif = best;
  } else if (writer != QLatin1String("classic")) {
    r.wrong("writer");
  }
  r.integer(encoder, "quality", in.quality);
  r.boolean(encoder, "lossless", in.lossless);
  readEdits(r, r.object(root, "edits"), in.edits);
  // Field errors are returned before the edits' range check, so a badly typed field is the one
  // named.
  if (!error.isEmpty()) return error;
  if (QString bad = EditsError(in.edits); !bad.isEmpty()) return QStringLiteral("The project's edits: ") + bad;
  // The only place the caller's project is replaced.
  p = std::move(out);
  return {};
}

QString SaveProjectFile(const QString& path, const Project& project) {
  QSaveFile file(path);
  // A failure in open, write or commit is reported with the file's errorString and the path.
  if (!file.open(QIODevice::WriteOnly) || file.write(ProjectJson(project)) < 0 || !file.commit())
    return QStringLiteral("Cannot write the project \"%1\": %2").arg(path, file.errorString());
  return {};
}

QString LoadProjectFile(const QString& path, Project& project) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return QStringLiteral("Cannot open the project \"%1\": %2").arg(path, file.errorString());
  // Errors are prefixed with the path; `project` keeps its old value because ReadProjectJson
  // assigns only on success.
  if (QString err = ReadProjectJson(file.readAll(), project); !err.isEmpty())
    return QStringLiteral("%1: %2").arg(path, err);
  return {};
}

} // namespace framora
