/*
 * Converts between text and numbers by the program's fixed rules. It trims blanks, reads whole
 * texts as 32-bit integers in decimal or hex, shortens texts quoted in messages, and reads and
 * writes byte sizes whose K and M mean powers of 1000. The functions keep no state.
 */
#include "platform/Convert.h"

#include <QRegularExpression>

namespace framora {

QString trimBlanks(const QString& s) {
  // Both ends move inward until they meet, so a text of nothing but blanks gives an empty text.
  qsizetype b = 0, e = s.size();
  while (b < e && s.at(b).unicode() <= 0x20) ++b;
  while (e > b && s.at(e - 1).unicode() <= 0x20) --e;
  return s.mid(b, e - b);
}

std::optional<int> toInt(const QString& s) {
  qsizetype i = 0;
  const qsizetype n = s.size();
  while (i < n && s.at(i) == u' ') ++i;
  bool negative = false;
  if (i < n && (s.at(i) == u'-' || s.at(i) == u'+')) negative = s.at(i++) == u'-';
  int base = 10;
  if (i < n && s.at(i) == u'$') {
    base = 16;
    ++i;
  } else if (i + 1 < n && s.at(i) == u'0' && (s.at(i + 1) == u'x' || s.at(i + 1) == u'X')) {
    base = 16;
    i += 2;
  }
  // A text with no digits after its sign or prefix fails, e.g. "", "-", "$" and "0x".
  if (i >= n) return std::nullopt;
  qint64 value = 0;
  for (; i < n; ++i) {
    const char16_t c = s.at(i).unicode();
    int digit = -1;
    if (c >= u'0' && c <= u'9') digit = c - u'0';
    else if (base == 16 && c >= u'a' && c <= u'f') digit = c - u'a' + 10;
    else if (base == 16 && c >= u'A' && c <= u'F') digit = c - u'A' + 10;
    if (digit < 0) return std::nullopt;
    value = value * base + digit;
    // The bound is checked after each digit, so a long run of digits cannot overflow the 64-bit
    // value. 2147483648 passes so that "-2147483648" converts; without the sign, the range check
    // below rejects it.
    if (value > qint64(0x80000000)) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > 0x7FFFFFFF || value < -qint64(0x80000000)) return std::nullopt;
  return static_cast<int>(value);
}

QString quoted(const QString& s, int max) {
  return s.size() <= max ? s : s.left(max) + QStringLiteral("\u2026");
}

QString invalidIntegerMessage(const QString& s) {
  return QStringLiteral("'%1' is not a valid integer value").arg(quoted(s));
}

std::optional<std::uint64_t> parseByteSize(const QString& s) {
  static const QRegularExpression size(QStringLiteral("^([0-9]{1,12})(K|KB|M|MB)?$"),
                                       QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = size.match(s);
  if (!m.hasMatch()) return std::nullopt;
  const QString unit = m.captured(2).toUpper();
  // At most 12 digits times 1000000 fits easily in 64 bits; e.g. "5k" gives 5000.
  const std::uint64_t n = m.captured(1).toULongLong() * (unit.isEmpty() ? 1 : unit.startsWith(u'K') ? 1000 : 1000000);
  if (n == 0) return std::nullopt;
  return n;
}

QString byteSizeText(std::uint64_t bytes) {
  // Millions are tried before thousands, so 2000000 gives "2MB", 750000 gives "750KB" and 1234
  // stays "1234".
  if (bytes % 1000000 == 0) return QString::number(bytes / 1000000) + QStringLiteral("MB");
  if (bytes % 1000 == 0) return QString::number(bytes / 1000) + QStringLiteral("KB");
  return QString::number(bytes);
}

} // namespace framora
