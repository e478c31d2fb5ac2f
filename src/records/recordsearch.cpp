#include "records/recordsearch.h"

#include <QHash>

#include <unordered_map>

namespace quorvel {

namespace {

// One character as the search sees it: decomposed, without its marks,
// case-folded. Cached, since the same few accented letters come back; one
// cache per thread, as an index may be built away from the GUI thread.
QString fold_character(QChar ch)
{
    thread_local QHash<char16_t, QString> folded;
    const auto found = folded.constFind(ch.unicode());
    if (found != folded.cend())
        return *found;
    QString kept;
    for (const QChar part : QString(ch).normalized(QString::NormalizationForm_KD)) {
        const QChar::Category category = part.category();
        if (category != QChar::Mark_NonSpacing && category != QChar::Mark_SpacingCombining
            && category != QChar::Mark_Enclosing)
            kept += part;
    }
    kept = kept.toCaseFolded();
    folded.insert(ch.unicode(), kept);
    return kept;
}

// fold_character() as UTF-8 bytes.
const std::string &fold_character_utf8(char16_t code)
{
    thread_local std::unordered_map<char16_t, std::string> folded;
    const auto found = folded.find(code);
    if (found != folded.end())
        return found->second;
    return folded.emplace(code, fold_character(QChar(code)).toUtf8().toStdString()).first->second;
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
        out += fold_character_utf8(code);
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
        const QString replacement = ch.isSurrogate() ? QString(ch) : fold_character(ch);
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
