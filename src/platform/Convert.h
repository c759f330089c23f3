#pragma once
// Text conversions with the rules the program's files and edits have always had.
#include <QString>

#include <cstdint>
#include <optional>

namespace framora {

// Removes leading and trailing blanks and control characters (everything up to U+0020).
QString trimBlanks(const QString& s);

// A whole text as a 32-bit integer: optional leading blanks, an optional sign, then decimal
// digits or "$"/"0x" followed by hex digits, nothing after. Trailing blanks do not convert.
std::optional<int> toInt(const QString& s);

// A text quoted in a message, cut to `max` characters with an ellipsis: a name or a line read
// from a file may be megabytes long.
QString quoted(const QString& s, int max = 200);

// The message a failed integer conversion shows.
QString invalidIntegerMessage(const QString& s);

// A file size above 0: whole bytes, or K / KB (1000 bytes) or M / MB (1000000), any case.
std::optional<std::uint64_t> parseByteSize(const QString& s);
// The shortest text parseByteSize reads back as `bytes` ("2MB", "750KB", "1234").
QString byteSizeText(std::uint64_t bytes);

} // namespace framora
