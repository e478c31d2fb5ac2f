#include "downloads/bytecount.h"

#include <charconv>

namespace quorvel {

namespace {

// Fixed-point text of a double, rounded as printf's "%.Nf" rounds the binary
// value (an exact 1.25 gives 1.2), whatever the C locale's decimal point.
// QString::number rounds such ties away from zero, hence std::to_chars.
QString fixed(double value, int digits)
{
    char text[64];
    const std::to_chars_result result =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, digits);
    return QString::fromLatin1(text, int(result.ptr - text));
}

} // namespace

QString format_byte_count(qint64 bytes)
{
    if (bytes < 1024)
        return QString::number(bytes) + QStringLiteral(" B");
    // The unit is chosen before rounding: just below a limit shows 1024.0.
    if (bytes < 1048576)
        return fixed(double(bytes) / 1024.0, 1) + QStringLiteral(" KB");
    if (bytes < 1073741824)
        return fixed(double(bytes) / 1048576.0, 1) + QStringLiteral(" MB");
    return fixed(double(bytes) / 1073741824.0, 2) + QStringLiteral(" GB");
}

} // namespace quorvel
