#include "downloads/downloadname.h"

#include <QStringList>

namespace quorvel {

namespace {

// A longer part after the last dot is no extension worth keeping whole
// (and keeping it could leave no room for the name itself).
constexpr int MAX_EXTENSION_BYTES = 32;

int utf8_bytes(char32_t code_point)
{
    if (code_point < 0x80)
        return 1;
    if (code_point < 0x800)
        return 2;
    if (code_point < 0x10000)
        return 3;
    return 4;
}

int utf8_bytes(const QString &text)
{
    int bytes = 0;
    for (const char32_t code_point : text.toUcs4())
        bytes += utf8_bytes(code_point);
    return bytes;
}

bool is_bidi_control(char16_t unit)
{
    return unit == 0x061C || unit == 0x200E || unit == 0x200F
        || (unit >= 0x202A && unit <= 0x202E) || (unit >= 0x2066 && unit <= 0x2069);
}

bool is_unsafe(QChar unit)
{
    const QChar::Category category = unit.category();
    return category == QChar::Other_Control || category == QChar::Separator_Line
        || category == QChar::Separator_Paragraph || is_bidi_control(unit.unicode());
}

// Step 2: unsafe characters and halves of broken surrogate pairs become "_".
QString replace_unsafe(const QString &text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype at = 0; at < text.size(); ++at) {
        const QChar unit = text.at(at);
        if (unit.isHighSurrogate() && at + 1 < text.size() && text.at(at + 1).isLowSurrogate()) {
            out += unit;
            out += text.at(++at);
        } else if (unit.isSurrogate() || is_unsafe(unit)) {
            out += QLatin1Char('_');
        } else {
            out += unit;
        }
    }
    return out;
}

// The extension with its dot, or empty: the part from the last dot, when
// that dot is not the first character and the part is short.
QString extension_of(const QString &name)
{
    const qsizetype dot = name.lastIndexOf(QLatin1Char('.'));
    if (dot <= 0)
        return QString();
    const QString extension = name.mid(dot);
    return utf8_bytes(extension) <= MAX_EXTENSION_BYTES ? extension : QString();
}

// `stem` cut at whole characters so that it takes at most `max_bytes`.
QString cut_to_bytes(const QString &stem, int max_bytes)
{
    QString kept;
    int bytes = 0;
    for (const char32_t code_point : stem.toUcs4()) {
        bytes += utf8_bytes(code_point);
        if (bytes > max_bytes)
            break;
        kept += QString::fromUcs4(&code_point, 1);
    }
    return kept;
}

// stem + tag + extension within the limit, the stem giving way.
QString fit(const QString &stem, const QString &tag, const QString &extension)
{
    const int room = MAX_DOWNLOAD_NAME_BYTES - utf8_bytes(tag) - utf8_bytes(extension);
    return cut_to_bytes(stem, room) + tag + extension;
}

QString fit_with_tag(const QString &name, const QString &tag)
{
    const QString extension = extension_of(name);
    return fit(name.left(name.size() - extension.size()), tag, extension);
}

} // namespace

QString safe_download_name(const QString &proposed)
{
    // 1. One component: no folder, up or down, survives.
    QString unified = proposed;
    unified.replace(QLatin1Char('\\'), QLatin1Char('/'));
    QStringList parts;
    for (const QString &part : unified.split(QLatin1Char('/'))) {
        if (!part.isEmpty() && part != QLatin1String(".") && part != QLatin1String(".."))
            parts.append(part);
    }
    // 2.
    QString name = replace_unsafe(parts.join(QLatin1Char('_')));
    // 3.
    name = name.trimmed();
    for (qsizetype at = 0; at < name.size() && name.at(at) == QLatin1Char('.'); ++at)
        name[at] = QLatin1Char('_');
    // 4.
    if (name.isEmpty())
        return QString::fromLatin1(NEUTRAL_DOWNLOAD_NAME);
    // 5.
    if (utf8_bytes(name) <= MAX_DOWNLOAD_NAME_BYTES)
        return name;
    return fit_with_tag(name, QString());
}

QString numbered_download_name(const QString &name, int number)
{
    return fit_with_tag(name, QStringLiteral(" (%1)").arg(number));
}

QString free_download_name(const QString &name,
                           const std::function<bool(const QString &candidate)> &is_taken)
{
    if (!is_taken(name))
        return name;
    // A folder holds finitely many names, so this ends.
    for (int number = 1;; ++number) {
        const QString candidate = numbered_download_name(name, number);
        if (!is_taken(candidate))
            return candidate;
    }
}

} // namespace quorvel
