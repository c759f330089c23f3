/*
 * Reads one shaping option of the build command into an Edits value, checking the form and range
 * of its value with anchored regular expressions. Checks that involve several options are left to
 * Edits' own check. Flag options stand alone, --dedupe takes an optional =value, and each of the
 * others consumes the next argument.
 */
#include "cli/EditOptions.h"

#include <QRegularExpression>

namespace framora::cli {

namespace {

std::optional<int> number(const QString& text, int lowest, int highest) {
  // At most nine digits keeps the value within int before toInt; signs, spaces and empty text are
  // refused, and so is any value outside lowest..highest.
  static const QRegularExpression digits(QStringLiteral("^[0-9]{1,9}$"));
  if (!digits.match(text).hasMatch()) return std::nullopt;
  const int n = text.toInt();
  if (n < lowest || n > highest) return std::nullopt;
  return n;
}

QString refused(const QString& option, const QString& wanted, const QString& value) {
  return QStringLiteral("%1 needs %2, not \"%3\"").arg(option, wanted, value);
}

} // namespace

bool parseEditOption(const QStringList& in, int& i, Edits& e, QString& err) {
  const QString& arg = in.at(i);
  static const QStringList withValue{
      QStringLiteral("--crop"),         QStringLiteral("--resize"),         QStringLiteral("--resampler"),
      QStringLiteral("--rotate"),       QStringLiteral("--flip"),           QStringLiteral("--trim"),
      QStringLiteral("--speed"),        QStringLiteral("--max-fps"),        QStringLiteral("--caption"),
      QStringLiteral("--caption-size"), QStringLiteral("--caption-colour"), QStringLiteral("--caption-position")};
  if (arg == QLatin1String("--reverse")) {
    e.reverse = true;
    return true;
  }
  if (arg == QLatin1String("--yoyo")) {
    e.yoyo = true;
    return true;
  }
  // A bare --dedupe means threshold 0; "--dedupe=12" sets 12.
  if (arg == QLatin1String("--dedupe") || arg.startsWith(QLatin1String("--dedupe="))) {
    e.dedupeThreshold = 0;
    // Only "--dedupe=" with text after it is longer than eight characters; mid(9) takes what
    // follows the equals sign, and an empty value there is refused by number.
    if (arg.size() > 8) {
      const QString t = arg.mid(9);
      const auto n = number(t, 0, 255);
      if (!n) err = refused(QStringLiteral("--dedupe"), QStringLiteral("a threshold from 0 to 255"), t);
      else e.dedupeThreshold = *n;
    }
    return true;
  }
  if (!withValue.contains(arg)) return false;
  // An option that needs a value but comes last sets err and still returns true, as it was
  // recognised.
  if (i + 1 >= in.size()) {
    err = arg + QStringLiteral(" needs a value");
    return true;
  }
  // i now points at the value, so the caller's loop goes on after it.
  const QString v = in.at(++i);
  if (arg == QLatin1String("--crop")) {
    static const QRegularExpression crop(QStringLiteral("^([0-9]{1,9})x([0-9]{1,9})\\+([0-9]{1,9})\\+([0-9]{1,9})$"));
    const auto m = crop.match(v);
    // "320x240+10+20" is stored in the order x 10, y 20, width 320, height 240; a width or height
    // of 0 is refused.
    if (!m.hasMatch() || m.captured(1).toInt() == 0 || m.captured(2).toInt() == 0)
      err = refused(arg, QStringLiteral("WIDTHxHEIGHT+X+Y with a width and height of at least 1, for example 320x240+10+20"), v);
    else e.crop = {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(), m.captured(2).toInt()};
  } else if (arg == QLatin1String("--resize")) {
    // "50%" fills group 1, "640" group 2, "640x360" groups 2 and 3, and "x360" group 4; the height
    // therefore comes from group 3, or else from group 4.
    static const QRegularExpression form(QStringLiteral("^(?:([0-9]{1,9})%|([0-9]{1,9})(?:x([0-9]{1,9}))?|x([0-9]{1,9}))$"));
    const auto m = form.match(v);
    ResizeTo r;
    // The resampler set by an earlier --resampler is kept, since r replaces the whole resize.
    r.resampler = e.resize.resampler;
    r.percent = m.captured(1).toInt();
    r.width = m.captured(2).toInt();
    r.height = m.captured(3).isEmpty() ? m.captured(4).toInt() : m.captured(3).toInt();
    bool given = false;  // every number given is at least 1
    for (int c = 1; c <= 4; ++c) given = given || !m.captured(c).isEmpty();
    bool zero = false;
    for (int c = 1; c <= 4; ++c) zero = zero || (!m.captured(c).isEmpty() && m.captured(c).toInt() == 0);
    // Text that does not match captures nothing, so the given check covers it too; any 0 given (as
    // in "0x100"), a side above 65535 or a percent above 1000 is refused.
    if (!m.hasMatch() || !given || zero || r.width > 65535 || r.height > 65535 || r.percent > 1000)
      err = refused(arg, QStringLiteral("WxH, W, xH (1 to 65535) or P% (1 to 1000), for example 640x360"), v);
    else e.resize = r;
  } else if (arg == QLatin1String("--resampler")) {
    // Written straight into e.resize, so a --resampler given after --resize still applies to it.
    if (!ResamplerFromName(v, e.resize.resampler))
      err = refused(arg, QStringLiteral("lanczos3, bicubic, bilinear, area or nearest"), v);
  } else if (arg == QLatin1String("--rotate")) {
    const auto n = number(v, 0, 360);
    // number accepts 0 to 360, and only 90, 180 and 270 are kept from that range.
    if (!n || (*n != 90 && *n != 180 && *n != 270)) err = refused(arg, QStringLiteral("a right angle: 90, 180 or 270"), v);
    else e.rotate = *n;
  } else if (arg == QLatin1String("--flip")) {
    if (v == QLatin1String("h")) e.flip = Flip::Horizontal;
    else if (v == QLatin1String("v")) e.flip = Flip::Vertical;
    else err = refused(arg, QStringLiteral("h or v"), v);
  } else if (arg == QLatin1String("--trim")) {
    static const QRegularExpression range(QStringLiteral("^([0-9]{1,9}):([0-9]{1,9})$"));
    const auto m = range.match(v);
    // Without a match both captures are empty and read as 0, so a < 1 refuses the value; "3:3"
    // selects a single frame.
    const int a = m.captured(1).toInt(), b = m.captured(2).toInt();
    if (!m.hasMatch() || a < 1 || b < a) err = refused(arg, QStringLiteral("A:B, frames A to B counted from 1, A <= B"), v);
    else {
      e.trimFirst = a;
      e.trimLast = b;
    }
  } else if (arg == QLatin1String("--speed")) {
    static const QRegularExpression factor(QStringLiteral("^[0-9]{1,3}(\\.[0-9]{1,6})?$"));
    // The pattern allows up to three whole digits and up to six decimals after a dot, with no sign
    // or exponent; "0.5" passes, while "0.2" fails the range.
    const double f = v.toDouble();
    if (!factor.match(v).hasMatch() || f < 0.25 || f > 4) err = refused(arg, QStringLiteral("a factor from 0.25 to 4"), v);
    else e.speed = f;
  } else if (arg == QLatin1String("--max-fps")) {
    const auto n = number(v, 1, 1000);
    if (!n) err = refused(arg, QStringLiteral("frames per second from 1 to 1000"), v);
    else e.maxFps = *n;
  } else if (arg == QLatin1String("--caption")) {
    if (v.isEmpty()) err = refused(arg, QStringLiteral("a text"), v);
    e.caption.text = v;
  } else if (arg == QLatin1String("--caption-size")) {
    const auto n = number(v, 1, 1000);
    if (!n) err = refused(arg, QStringLiteral("a size in pixels from 1 to 1000"), v);
    else e.caption.size = *n;
  } else if (arg == QLatin1String("--caption-colour")) {
    static const QRegularExpression hex(QStringLiteral("^[0-9A-Fa-f]{6}$"));
    if (!hex.match(v).hasMatch()) err = refused(arg, QStringLiteral("a colour as six hex digits RRGGBB"), v);
    else {
      const uint rgb = v.toUInt(nullptr, 16);
      // "FF8000" reads as 0xFF8000 and gives red 255, green 128 and blue 0, each cast to uint8
      // keeping only the low byte of the shifted value.
      e.caption.colour = Rgb{std::uint8_t(rgb >> 16), std::uint8_t(rgb >> 8), std::uint8_t(rgb)};
    }
  } else if (arg == QLatin1String("--caption-position")) {
    if (v == QLatin1String("top")) e.caption.position = CaptionPosition::Top;
    else if (v == QLatin1String("bottom")) e.caption.position = CaptionPosition::Bottom;
    else err = refused(arg, QStringLiteral("top or bottom"), v);
  }
  // True for every recognised option, whether or not err was set.
  return true;
}

} // namespace framora::cli
