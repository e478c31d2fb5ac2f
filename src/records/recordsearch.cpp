#include "records/recordsearch.h"

#include <QStringView>

#include <cstdint>

namespace quorvel {

namespace {

bool is_mark(QChar ch)
{
    const QChar::Category category = ch.category();
    return category == QChar::Mark_NonSpacing || category == QChar::Mark_SpacingCombining
        || category == QChar::Mark_Enclosing;
}

// One character as the search sees it: decomposed, without its marks,
// case-folded.
QString fold_character(QChar ch)
{
    QString kept;
    for (const QChar part : QString(ch).normalized(QString::NormalizationForm_KD)) {
        if (!is_mark(part))
            kept += part;
    }
    return kept.toCaseFolded();
}

void append_utf8(std::string &out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        char32_t code = text[i].unicode();
        if (QChar::isHighSurrogate(code) && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            code = QChar::surrogateToUcs4(char16_t(code), text[++i].unicode());
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xc0 | (code >> 6));
            out += char(0x80 | (code & 0x3f));
        } else if (code < 0x10000) {
            out += char(0xe0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        } else {
            out += char(0xf0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3f));
            out += char(0x80 | ((code >> 6) & 0x3f));
            out += char(0x80 | (code & 0x3f));
        }
    }
}

// fold_character() of every character of the basic plane, worked out once
// for the whole program (a few milliseconds) rather than per search: an
// index of a long history folds the same few accented letters again and
// again. Both encodings are kept, packed, as the two folding functions
// want them.
class FoldTable final
{
public:
    FoldTable()
    {
        _utf16_start.resize(PLANE + 1);
        _utf8_start.resize(PLANE + 1);
        _utf16.reserve(PLANE + PLANE / 8);
        _utf8.reserve(3 * PLANE);
        for (std::uint32_t code = 0; code < PLANE; ++code) {
            _utf16_start[code] = std::uint32_t(_utf16.size());
            _utf8_start[code] = std::uint32_t(_utf8.size());
            const QChar ch{char16_t(code)};
            const qsizetype from = _utf16.size();
            // Most characters have no decomposition: normalising them would
            // only give them back, at the cost of a string each.
            if (ch.isSurrogate())
                _utf16 += ch;
            else if (ch.decompositionTag() != QChar::NoDecomposition)
                _utf16 += fold_character(ch);
            else if (!is_mark(ch))
                _utf16 += ch.toCaseFolded();
            append_utf8(_utf8, QStringView(_utf16).sliced(from));
        }
        _utf16_start[PLANE] = std::uint32_t(_utf16.size());
        _utf8_start[PLANE] = std::uint32_t(_utf8.size());
    }

    QStringView utf16(char16_t code) const
    {
        return QStringView(_utf16).sliced(_utf16_start[code], _utf16_start[code + 1] - _utf16_start[code]);
    }
    std::string_view utf8(char16_t code) const
    {
        return std::string_view(_utf8).substr(_utf8_start[code], _utf8_start[code + 1] - _utf8_start[code]);
    }

private:
    static constexpr std::uint32_t PLANE = 0x10000;
    std::vector<std::uint32_t> _utf16_start;
    std::vector<std::uint32_t> _utf8_start;
    QString _utf16;
    std::string _utf8;
};

const FoldTable &fold_table()
{
    static const FoldTable table;
    return table;
}

} // namespace

void fold_utf8_for_search(std::string_view text, std::string &out)
{
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        if (lead < 0x80) {
            out += lead >= 'A' && lead <= 'Z' ? char(lead + ('a' - 'A')) : char(lead);
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
        if (length == 4 || i + length > text.size()) {
            // Outside the basic plane: kept as it is, as fold_for_search does.
            out.append(text.substr(i, length));
            i += length;
            continue;
        }
        char16_t code = length == 2 ? char16_t(lead & 0x1f) : char16_t(lead & 0x0f);
        for (std::size_t k = 1; k < length; ++k)
            code = char16_t((code << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3f));
        out += fold_table().utf8(code);
        i += length;
    }
}

std::vector<std::string> search_words_utf8(const QString &typed)
{
    std::vector<std::string> words;
    for (const QString &word : search_words(typed))
        words.push_back(word.toUtf8().toStdString());
    return words;
}

QString fold_for_search(const QString &text)
{
    // Written straight into the buffer: this runs for every row of a long
    // history.
    QString folded(text.size(), Qt::Uninitialized);
    char16_t *out = reinterpret_cast<char16_t *>(folded.data());
    qsizetype length = 0;
    for (const QChar ch : text) {
        const char16_t code = ch.unicode();
        if (code < 0x80) {
            out[length++] = code >= 'A' && code <= 'Z' ? char16_t(code + ('a' - 'A')) : code;
            continue;
        }
        // Characters outside the basic plane (emoji, rare scripts) stay as
        // they are.
        const QStringView replacement = fold_table().utf16(code);
        if (replacement.size() != 1) {
            folded.resize(length);
            folded += replacement;
            folded.resize(folded.size() + text.size()); // room for the rest
            out = reinterpret_cast<char16_t *>(folded.data());
            length += replacement.size();
            continue;
        }
        out[length++] = replacement[0].unicode();
    }
    folded.resize(length);
    return folded;
}

QStringList search_words(const QString &typed)
{
    return fold_for_search(typed.simplified()).split(QLatin1Char(' '), Qt::SkipEmptyParts);
}

bool matches_words(const QString &folded_text, const QStringList &words)
{
    for (const QString &word : words) {
        if (!folded_text.contains(word))
            return false;
    }
    return true;
}

} // namespace quorvel
