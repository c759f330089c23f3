/*
 * Turns the command line into an Args record and checks which options fit the chosen command.
 * parseArgs walks the arguments once: it reads each option's value, checks numeric and colour
 * values against their ranges, lets parseEditOption claim the shaping options, and collects
 * everything else as positional names. It stops at the first error and returns that message, or an
 * empty string on success. foreignOption runs afterwards with the command name and refuses options
 * that belong to another command, or, for build, options the output format cannot take.
 */
#include "cli/Arguments.h"

#include "cli/EditOptions.h"
#include "platform/Convert.h"
#include "production/FrameEncoder.h"

#include <QFileInfo>
#include <QRegularExpression>

#include <limits>

namespace framora::cli {

namespace {

constexpr int kMaxBuildFps = 50;   // a GIF delay of 2 hundredths
constexpr int kMaxRecordFps = 60;
constexpr long long kMaxDelayOption = 0x7FFFFFFF;  // the frame list's delays are 32-bit

// A whole number in decimal, nothing else (no sign, hex or blanks).
std::optional<long long> decimal(const QString& text) {
  // At most twelve digits keeps toLongLong below 10^12, so the conversion cannot overflow before
  // the range checks that follow.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,12}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  return text.toLongLong();
}

} // namespace

// Returns the first error found, leaving the Args partly filled; later arguments are not read
// after a failure.
QString parseArgs(const QStringList& in, Args& a) {
  for (int i = 0; i < in.size(); ++i) {
    const QString& arg = in.at(i);
    // Takes the next argument as this option's value by advancing i, so the loop skips it; when
    // nothing follows, the target is left unchanged and the message is returned.
    auto value = [&](QString& target) -> QString {
      if (i + 1 >= in.size()) return arg + QStringLiteral(" needs a value");
      target = in.at(++i);
      return {};
    };
    QString err;
    // After "--" every argument is a name, even one that starts with a dash.
    if (arg == QLatin1String("--")) {
      a.positional += in.mid(i + 1);  // names only from here on
      break;
    }
    if (arg == QLatin1String("-o") || arg == QLatin1String("--output")) err = value(a.output);
    else if (arg == QLatin1String("--template")) err = value(a.templateFile);
    else if (arg == QLatin1String("--delay")) {
      err = value(a.delay);
      a.delaySet = true;
      // Delays out of the format's range are clamped with the build's warnings; what is no
      // delay at all is refused.
      if (err.isEmpty() && decimal(a.delay).value_or(std::numeric_limits<long long>::max()) > kMaxDelayOption)
        err = QStringLiteral("--delay needs a whole number of milliseconds up to %1, not \"%2\"")
                  .arg(kMaxDelayOption)
                  .arg(a.delay);
    } else if (arg == QLatin1String("--disposal")) {
      err = value(a.disposal);
      a.disposalSet = true;
      if (err.isEmpty() && !decimal(a.disposal))
        err = QStringLiteral("--disposal needs a whole number (1, 2 or 3; others mean 0), not \"%1\"").arg(a.disposal);
    } else if (arg == QLatin1String("--size")) {
      err = value(a.size);
      // "640x480" splits into 640 and 480; "640x" or "640" gives a zero side through value_or and
      // is refused. The sides are stored even then, but the error returns before they are used.
      const QStringList wh = a.size.split(u'x');
      const long long w = wh.size() == 2 ? decimal(wh.at(0)).value_or(0) : 0;
      const long long h = wh.size() == 2 ? decimal(wh.at(1)).value_or(0) : 0;
      if (err.isEmpty() && (w < 1 || h < 1 || w > 65535 || h > 65535))
        err = QStringLiteral("--size needs WIDTHxHEIGHT, each 1 to 65535, for example 640x480, not \"%1\"").arg(a.size);
      a.width = int(w);
      a.height = int(h);
    } else if (arg == QLatin1String("--max")) err = value(a.max);
    else if (arg == QLatin1String("--region")) err = value(a.region);
    else if (arg == QLatin1String("--seconds")) err = value(a.seconds);
    else if (arg == QLatin1String("--format")) err = value(a.format);
    else if (arg == QLatin1String("--backend")) err = value(a.backend);
    else if (arg == QLatin1String("--cursor")) a.cursor = true;
    else if (arg == QLatin1String("--no-loop")) a.loop = false;
    else if (arg == QLatin1String("--loops")) {
      QString t;
      err = value(t);
      // "0" is accepted and means forever; whether --loops clashes with --no-loop is checked in
      // foreignOption.
      const auto n = decimal(t);
      if (err.isEmpty() && (!n || *n > 65535))
        err = QStringLiteral("--loops needs a count from 0 (forever) to 65535, not \"%1\"").arg(t);
      else if (n) a.loops = int(*n);
      a.loopsSet = true;
    }
    else if (arg == QLatin1String("--no-optimize")) a.optimize = false;
    else if (arg == QLatin1String("--json")) a.json = true;
    else if (arg == QLatin1String("--best")) a.best = true;
    else if (arg == QLatin1String("--shrink")) a.shrink = true;
    else if (arg == QLatin1String("--palette")) {
      err = value(a.palette);
      if (err.isEmpty() && a.palette != QLatin1String("octree") && a.palette != QLatin1String("best"))
        err = QStringLiteral("--palette needs octree or best, not \"%1\"").arg(a.palette);
    } else if (arg == QLatin1String("--fps")) {
      QString t;
      err = value(t);
      const auto n = decimal(t);
      // The upper bound is the command's (foreignOption).
      if (err.isEmpty() && (!n || *n < 1 || *n > 1000))
        err = QStringLiteral("--fps needs a whole number of frames per second, not \"%1\"").arg(t);
      else if (n) a.fps = int(*n);
    }
    else if (arg == QLatin1String("--raw")) a.raw = true;
    else if (arg == QLatin1String("--threads")) {
      QString t;
      err = value(t);
      const auto n = decimal(t);
      if (err.isEmpty() && (!n || *n < 1 || *n > 256))
        err = QStringLiteral("--threads needs a number of threads from 1 to 256, not \"%1\"").arg(t);
      else if (n) a.threads = int(*n);
    } else if (arg == QLatin1String("--quality")) {
      QString q;
      err = value(q);
      const auto n = decimal(q);
      if (err.isEmpty() && (!n || *n > 100))
        err = QStringLiteral("--quality needs a whole number from 0 to 100, not \"%1\"").arg(q);
      else if (n) a.quality = int(*n);
    } else if (arg == QLatin1String("--max-size")) {
      QString t;
      err = value(t);
      // parseByteSize gives no value for malformed sizes or zero, and either case produces the
      // error message.
      const auto n = parseByteSize(t);
      if (err.isEmpty() && !n)
        err = QStringLiteral("--max-size needs a size above 0 in bytes, K, KB, M or MB (2MB: 2000000 bytes), not \"%1\"").arg(t);
      else if (n) a.maxBytes = *n;
    } else if (arg == QLatin1String("--lossless")) a.lossless = true;
    else if (arg == QLatin1String("--transparent")) {
      QString c;
      err = value(c);
      static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
      if (err.isEmpty() && !hex.match(c).hasMatch())
        err = QStringLiteral("--transparent needs a colour as six hex digits RRGGBB, not \"%1\"").arg(c);
      else if (err.isEmpty()) {
        // Six hex digits fit in 24 bits, and each cast keeps the low byte: "FF8000" gives red 255,
        // green 128 and blue 0.
        const uint rgb = c.toUInt(nullptr, 16);
        a.transparent = Rgb{static_cast<std::uint8_t>(rgb >> 16), static_cast<std::uint8_t>(rgb >> 8),
                            static_cast<std::uint8_t>(rgb)};
      }
    } else if (arg == QLatin1String("--project")) err = value(a.project);
    else if (arg == QLatin1String("--save-project")) err = value(a.saveProject);
    else if (parseEditOption(in, i, a.edits, err)) {
    } else if (arg.startsWith(u'-') && arg.size() > 1) err = QStringLiteral("unknown option %1").arg(arg);
    else a.positional.append(arg);
    if (!err.isEmpty()) return err;
  }
  return {};
}

// Runs the checks in a fixed order and returns the first message that applies, or an empty string
// when every option fits the command.
QString foreignOption(const Args& a, const QString& command) {
  if (a.raw && command != QLatin1String("split")) return QStringLiteral("--raw belongs to split");
  if (a.json && command != QLatin1String("info")) return QStringLiteral("--json belongs to info");
  const int maxFps = command == QLatin1String("build") ? kMaxBuildFps : kMaxRecordFps;
  // With --fps 55, record passes because 55 is within 60, while build is refused because 55 is
  // above 50.
  if (a.fps > maxFps && (command == QLatin1String("build") || command == QLatin1String("record")))
    return QStringLiteral("--fps needs frames per second from 1 to %1, not \"%2\"").arg(maxFps).arg(a.fps);
  const bool recordOption =
      !a.region.isEmpty() || !a.seconds.isEmpty() || !a.format.isEmpty() || !a.backend.isEmpty() || a.cursor;
  if (recordOption && command != QLatin1String("record"))
    return QStringLiteral("--region, --seconds, --format, --backend and --cursor belong to record");
  if ((a.best || a.shrink || !a.palette.isEmpty()) && command != QLatin1String("build"))
    return QStringLiteral("--best, --shrink and --palette belong to build");
  // a.fps stays 0 when --fps is not given, so this test only fires for an explicit value.
  if (a.fps && command != QLatin1String("build") && command != QLatin1String("record"))
    return QStringLiteral("--fps belongs to build and record");
  if (a.loopsSet && command != QLatin1String("build")) return QStringLiteral("--loops belongs to build");
  if (a.loopsSet && !a.loop) return QStringLiteral("give either --loops or --no-loop, not both");
  if (command != QLatin1String("build") && (!a.edits.isNone() || !a.project.isEmpty() || !a.saveProject.isEmpty()))
    return QStringLiteral("the shaping options, --project and --save-project belong to build");
  // A quality of 0 or more means --quality was given, because the check treats negative values as
  // unset.
  if (command != QLatin1String("build") && (a.quality >= 0 || a.lossless || a.maxBytes))
    return QStringLiteral("--quality, --lossless and --max-size belong to build");
  if (command == QLatin1String("build")) {
    // Which outputs take them, from the format table.
    const OutputFormat* format = OutputFormatFor(a.output);
    // Lists the dotted first extension of every format with the given flag: one name stands alone,
    // none gives an empty string, and three give "a, b and c".
    const auto outputsThat = [](bool OutputFormat::*takes) {
      QStringList names;
      for (const OutputFormat& f : OutputFormats())
        if (f.*takes) names << QStringLiteral(".") + f.extensions.front();
      if (names.size() < 2) return names.join(QString());
      return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + names.back();
    };
    // True when --best is given and the output is a GIF or of no known format.
    const bool bestGif = a.best && !(format && !format->gif);
    if (a.quality >= 0 && !(format && format->takesQuality) && !bestGif)
      return QStringLiteral("--quality is for %1 outputs and for .gif with --best")
          .arg(outputsThat(&OutputFormat::takesQuality));
    if (a.maxBytes && !bestGif) return QStringLiteral("--max-size is for .gif outputs with --best");
    if (a.lossless && !(format && format->takesLossless))
      return QStringLiteral("--lossless is for %1 outputs").arg(outputsThat(&OutputFormat::takesLossless));
    // A known non-GIF output refuses the GIF-only build options, even though those options already
    // passed the command check above.
    if ((a.best || a.shrink || !a.palette.isEmpty()) && format && !format->gif)
      return QStringLiteral("--best, --palette and --shrink are for .gif outputs");
  }
  return {};
}

} // namespace framora::cli
