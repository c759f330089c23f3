/*
 * Prints what an animation file holds, as aligned text or indented JSON on stdout. runInfo first
 * tries the WebP and APNG reader, which declines other files, and otherwise loads the file as a
 * GIF. For each frame it gathers position, size, delay, disposal, transparency and colour count,
 * and it takes the first loop count found. The logical screen is read from the header bytes and
 * compared with the loaded image's size, which may have grown to hold the frames. A damage warning
 * from the reader still gives full output, but with exit code 3.
 */
#include "cli/Arguments.h"
#include "cli/Commands.h"
#include "cli/Console.h"
#include "codec/AnimationInfo.h"
#include "codec/GIFImage.h"
#include "production/GifSplitter.h"
#include "production/ProductionTexts.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>
#include <optional>
#include <utility>

namespace framora::cli {

namespace {

// The logical screen as the file stores it (the model grows its screen to hold the frames).
// The signature may come 4 bytes late, as the reader allows.
std::optional<std::pair<int, int>> storedScreen(const QString& path) {
  QFile file(path);
  if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
  const QByteArray head = file.read(14);
  for (const int at : {0, 4}) {
    // Each candidate offset needs ten bytes (signature, version, then width and height), and the
    // signature is compared ignoring case.
    if (head.size() < at + 10 || head.mid(at, 3).toUpper() != "GIF") continue;
    // The values are 16-bit little-endian: the bytes 0x40 0x01 read as 320.
    auto u16 = [&](int i) { return int(std::uint8_t(head[at + i])) | (int(std::uint8_t(head[at + i + 1])) << 8); };
    // Offsets 6 and 8 from the signature hold the screen width and height.
    return std::make_pair(u16(6), u16(8));
  }
  // A file that cannot be opened or is too short gives nullopt, and the caller then uses the
  // loaded image's size.
  return std::nullopt;
}

// WebP and APNG (and still PNG): format, canvas, loop and delays in ms; nullopt for other files.
std::optional<int> runAnimationInfo(const QString& path, bool json) {
  std::optional<AnimationInfo> info;
  try {
    // A read error is reported with the file named and ends the command with ExitUnreadable; a
    // nullopt result means the file is not such an animation, and the GIF reader is tried next.
    info = ReadAnimationInfoFile(QFile::encodeName(path).toStdString());
  } catch (const std::exception& e) {
    printErr(QStringLiteral("framora-cli: error: ") + ErrorTextNaming(e, path, Wording::Shell()));
    return ExitUnreadable;
  }
  if (!info) return std::nullopt;
  const QString format = QString::fromStdString(info->format);
  if (json) {
    QJsonArray frames;
    for (int d : info->delaysMs) frames.append(QJsonObject{{QStringLiteral("delay_ms"), d}});
    const QJsonObject o{{QStringLiteral("file"), path},
                        {QStringLiteral("format"), format},
                        {QStringLiteral("width"), info->width},
                        {QStringLiteral("height"), info->height},
                        {QStringLiteral("loop"), info->loops ? QJsonValue(qint64(*info->loops)) : QJsonValue()},
                        {QStringLiteral("frames"), frames}};
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    return ExitOk;
  }
  QString out;
  out += QStringLiteral("File:    %1\n").arg(path);
  out += QStringLiteral("Format:  %1\n").arg(format);
  out += QStringLiteral("Size:    %1 x %2\n").arg(info->width).arg(info->height);
  const std::optional<std::uint32_t> loops = info->loops;
  out += QStringLiteral("Loop:    %1\n")
             .arg(!loops        ? QStringLiteral("none (still picture)")
                  : *loops == 0 ? QStringLiteral("0 (forever)")
                  : *loops == 1 ? QStringLiteral("1 (plays once)")
                                : QStringLiteral("%1 (plays %1 times)").arg(*loops));
  out += QStringLiteral("Frames:  %1\n").arg(info->delaysMs.size());
  out += QStringLiteral("  #  delay ms\n");
  // Frame numbers start at 0 and are right-aligned to 3 columns, with the delays aligned to 9.
  for (std::size_t i = 0; i < info->delaysMs.size(); ++i)
    out += QStringLiteral("%1 %2\n").arg(int(i), 3).arg(info->delaysMs[i], 9);
  std::fputs(out.toLocal8Bit().constData(), stdout);
  return ExitOk;
}

} // namespace

int runInfo(const QStringList& argv) {
  Args a;
  if (const QString err = parseArgs(argv, a); !err.isEmpty()) return usageError(err);
  if (a.positional.size() != 1) return usageError(QStringLiteral("info needs one GIF, WebP or APNG file"));
  if (const QString err = foreignOption(a, QStringLiteral("info")); !err.isEmpty()) return usageError(err);
  const std::optional<QString> input = inputFile(a.positional.first());
  // A missing file or a folder ends the command before either reader runs.
  if (!input) return ExitUnreadable;
  const QString path = a.positional.first();
  if (const std::optional<int> done = runAnimationInfo(path, a.json)) return *done;
  GIFImage image;
  QString damage;
  // Only the first warning is turned into the damage text; later warnings do not replace it.
  image.OnWarning = [&damage](Severity, const CodecError& message) {
    if (damage.isEmpty()) damage = GifSplitter::DamageOf(message);
  };
  try {
    image.LoadFromFile(QFile::encodeName(path).toStdString());
  } catch (const std::exception& e) {
    printErr(QStringLiteral("framora-cli: error: ") + ErrorTextNaming(e, path, Wording::Shell()));
    return ExitUnreadable;
  }
  std::optional<int> loop;
  // The loop count comes from the first frame, in order, that carries the looping extension;
  // without one, loop stays empty.
  for (const auto& frame : image.Images()) {
    for (const auto& ext : frame->Extensions())
      if (const auto* ns = dynamic_cast<const GIFAppExtNSLoop*>(ext.get())) {
        loop = ns->Loops();
        break;
      }
    if (loop) break;
  }
  QJsonArray frames;
  for (const auto& frame : image.Images()) {
    // A frame without a graphic control extension reports delay 0, disposal 0 and a null
    // transparent index.
    const GIFGraphicControlExtension* gce = frame->GraphicControlExtension();
    QJsonObject f{{QStringLiteral("left"), frame->Left()},
                  {QStringLiteral("top"), frame->Top()},
                  {QStringLiteral("width"), frame->Width()},
                  {QStringLiteral("height"), frame->Height()},
                  {QStringLiteral("delay"), gce ? gce->Delay() : 0},
                  {QStringLiteral("disposal"), gce ? gce->Disposal() : 0},
                  {QStringLiteral("transparent_index"),
                   gce && gce->Transparent() ? QJsonValue(gce->TransparentColorIndex()) : QJsonValue()},
                  {QStringLiteral("colors"), frame->ActiveColorMap().Count()}};
    frames.append(f);
  }
  const QString version = QString::fromStdString(image.Header().Version);
  // When the header cannot be read, the image's size is used instead, so grown is false and no
  // canvas fields appear.
  const auto screen = storedScreen(path).value_or(std::make_pair(image.Width(), image.Height()));
  const bool grown = screen != std::make_pair(image.Width(), image.Height());
  // Damage changes only the exit code; the full information is still printed after the warning.
  const int exitCode = damage.isEmpty() ? ExitOk : ExitDamaged;
  if (!damage.isEmpty()) {
    // A local prompter is enough here, since warnDamaged only prints through it.
    ConsolePrompter prompter;
    warnDamaged(prompter, path, damage);
  }
  if (a.json) {
    QJsonObject o{{QStringLiteral("file"), path},
                  {QStringLiteral("version"), version},
                  {QStringLiteral("screen_width"), screen.first},
                  {QStringLiteral("screen_height"), screen.second},
                  {QStringLiteral("loop"), loop ? QJsonValue(*loop) : QJsonValue()},
                  {QStringLiteral("frames"), frames}};
    // The canvas fields appear only when the loaded image's size differs from the screen stored in
    // the file.
    if (grown) {
      o.insert(QStringLiteral("canvas_width"), image.Width());
      o.insert(QStringLiteral("canvas_height"), image.Height());
    }
    std::fputs(QJsonDocument(o).toJson(QJsonDocument::Indented).constData(), stdout);
    return exitCode;
  }
  QString out;
  out += QStringLiteral("File:    %1\n").arg(path);
  out += QStringLiteral("Version: GIF%1\n").arg(version);
  out += QStringLiteral("Screen:  %1 x %2\n").arg(screen.first).arg(screen.second);
  if (grown)
    out += QStringLiteral("Canvas:  %1 x %2 (grown to hold the frames)\n").arg(image.Width()).arg(image.Height());
  out += QStringLiteral("Loop:    %1\n")
             .arg(!loop ? QStringLiteral("none (plays once)")
                        : *loop == 0 ? QStringLiteral("0 (forever)") : QString::number(*loop));
  out += QStringLiteral("Frames:  %1\n").arg(frames.size());
  out += QStringLiteral("  #   left   top  width height  delay disposal transparent colors\n");
  for (int i = 0; i < frames.size(); ++i) {
    // The text table reads its values back from the JSON objects built above, so both outputs show
    // the same numbers.
    const QJsonObject f = frames.at(i).toObject();
    const QJsonValue t = f.value(QStringLiteral("transparent_index"));
    out += QStringLiteral("%1 %2 %3 %4 %5 %6 %7 %8 %9\n")
               .arg(i, 3)
               .arg(f.value(QStringLiteral("left")).toInt(), 6)
               .arg(f.value(QStringLiteral("top")).toInt(), 5)
               .arg(f.value(QStringLiteral("width")).toInt(), 6)
               .arg(f.value(QStringLiteral("height")).toInt(), 6)
               .arg(f.value(QStringLiteral("delay")).toInt(), 6)
               .arg(f.value(QStringLiteral("disposal")).toInt(), 8)
               .arg(t.isNull() ? QStringLiteral("none") : QString::number(t.toInt()), 11)
               .arg(f.value(QStringLiteral("colors")).toInt(), 6);
  }
  std::fputs(out.toLocal8Bit().constData(), stdout);
  return exitCode;
}

} // namespace framora::cli
